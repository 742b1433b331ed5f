/*
 * Models the lock-detect output. Free functions map choice ids, size the default network, step the
 * node by backward Euler and give its starting voltage. ELO_LockDetect holds the type and network
 * parameters and registers with the design context. In Recompute it reloads the type from the
 * design and sizes R20, C20 and R21 for the open-drain type, while StepNode and InitialNodeVoltage
 * pass its network to the free functions for the simulation.
 */
#include "pll/lock_detect.h"

#include "framework/param_list.h"
#include "platform/archive.h"
#include "platform/record_version.h"
#include "pll/chip_record.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"

// Only choice ids 0, 2 and 4 map to a type; any other id gives -1, and ApplyType then keeps the
// previous type.
int LockTypeFromChoiceId(int id) {
    switch (id) {
    case 0:
        return kLockDetectNone;
    case 2:
        return kLockDetectOpenDrain;
    case 4:
        return kLockDetectDigital;
    default:
        return -1;
    }
}

int ChoiceIdFromLockType(int lockType) {
    switch (lockType) {
    case kLockDetectNone:
        return 0;
    case kLockDetectOpenDrain:
        return 2;
    case kLockDetectDigital:
        return 4;
    default:
        return -1;
    }
}

// For example, fPD = 1 MHz and R20 = 10 kΩ give C20 = 25 pF and R21 = 1.6 MΩ. A non-positive or
// NaN input returns the defaults untouched.
LockDetectDefaults ComputeLockDetectDefaults(double fPD, double r20) {
    LockDetectDefaults d;
    if (!(fPD > 0.0) || !(r20 > 0.0)) return d;
    d.r20 = r20;
    d.c20 = 1.0 / (4.0 * fPD * r20);
    d.r21 = 40.0 / (fPD * d.c20);
    return d;
}

double StepLockDetectNode(int lockType, const LockDetectNetwork& net, double h, double oldV, double level,
                          int detectorState) {
    // Backward Euler: C (V - V0) / h = (Vcc - V) / R21 + (drive - V) / R20,
    // solved for V with a = h / (R20 C) and c = h / (R21 C).
    const double a = h / (net.r20 * net.c20);
    const double c = h / (net.r21 * net.c20);
    switch (lockType) {
    case kLockDetectAnalogue:
        // While the drive plus the diode drop is at or above the node, the diode is off and only
        // the pull-up acts.
        if (level + net.vd >= oldV) return (oldV + c * net.vcc) / (c + 1.0);
        return (oldV + c * net.vcc + a * (level + net.vd)) / (a + c + 1.0);
    case kLockDetectOpenDrain:
        // An idle detector leaves the open-drain transistor off, so only the pull-up drives the
        // node.
        if (detectorState == 0) return (oldV + c * net.vcc) / (c + 1.0);
        return (oldV + c * net.vcc + a * level) / (a + c + 1.0);
    case kLockDetectDigital:
        // A digital output carries the level straight through, with no network dynamics.
        return level;
    default:
        return oldV;
    }
}

double LockDetectInitialVoltage(int lockType, const LockDetectNetwork& net, double idleLevel) {
    switch (lockType) {
    case kLockDetectAnalogue:
        // The diode conducts while the drive is below the node.
        if (idleLevel + net.vd >= net.vcc) return net.vcc;
        // With the diode on, the node settles at the conductance-weighted mean of Vcc through R21
        // and drive-plus-Vd through R20.
        return (net.vcc / net.r21 + (idleLevel + net.vd) / net.r20) / (1.0 / net.r21 + 1.0 / net.r20);
    case kLockDetectOpenDrain:
        return net.vcc; // the transistor is off: the pull-up holds the node at Vcc
    case kLockDetectDigital:
        return idleLevel;
    default:
        return 0.0;
    }
}

// ---------------------------------------------------------------------------

ELO_LockDetect::ELO_LockDetect(YAWorkbookDocObject* document, DesignContext& ctx)
    : ELObject("LOCK_DETECT", document), context(ctx) {
    DeclareParameter(type, "Type", kType);
    DeclareParameter(r20, "R20", kR20);
    DeclareParameter(r21, "R21", kR21);
    DeclareParameter(c20, "C20", kC20);
    DeclareParameter(vd, "Vd", kVd);
    DeclareParameter(vcc, "Vcc", kVcc);
    DesignContext::ModelLinks links;
    links.node = this;
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    ctx.Register(this, std::move(links));
}

ELO_LockDetect::~ELO_LockDetect() {
    context.Unregister(this);
}

void ELO_LockDetect::UpdateParameterStates() {
    for (ELDouble* p : {&c20, &r20, &r21}) {
        p->flags |= ELDouble::Linkable;
        p->RefreshState();
    }
}

int ELO_LockDetect::UpdateFromView(int id) {
    if (id == kType) {
        ApplyType();
        return 1;
    }
    // Any network value, or an id above 65536, triggers a change notification; every id reports
    // success.
    if ((id >= kR20 && id <= kVcc) || id > 65536) NotifyChanged(1);
    return 1;
}

void ELO_LockDetect::ApplyType() {
    const int mapped = LockTypeFromChoiceId(type.GetSelectedId());
    // The type is pushed to the context even when the choice did not map and lockType is
    // unchanged.
    if (mapped >= 0) lockType = mapped;
    context.SetLockDetectType(lockType);
}

void ELO_LockDetect::RefreshFromDesign() {
    const DesignSpecification& spec = context.Spec();
    // Only the lock-detect types the chip's mask allows are offered as choices.
    if (spec.chipRecord) type.SetOptionFilter(static_cast<std::uint32_t>(spec.chipRecord->lockDetectMask));
    lockType = spec.lockDetectType;
    const int id = ChoiceIdFromLockType(lockType);
    // The design record holds the user's choice: read again, it stays theirs.
    const ELModel::UserState chosen = type.SaveUser();
    if (id >= 0) type.SelectId(id);
    // The user's saved state is restored only if the selection text did not change.
    if (type.text == chosen.text) type.RestoreUser(chosen);
    if (lockType == kLockDetectOpenDrain && bindSchematicLabels)
        bindSchematicLabels({{"R20", &r20}, {"R21", &r21}, {"C20", &c20}});
}

void ELO_LockDetect::Recompute(YARecalcManager*, int forced) {
    if (forced || context.Spec().HasChangeFlag(DesignSpecification::kReloadMask)) RefreshFromDesign();
    // Only the open-drain network is sized automatically.
    if (type.GetSelectedId() != ChoiceIdFromLockType(kLockDetectOpenDrain)) return;
    const DesignSpecification& spec = context.Spec();
    const double fPD = spec.HasDesignFlag(DesignSpecification::DividerRecordPath)
                           ? context.Divider().pdFrequency
                           : context.Plan().pdFrequency;
    if (!(fPD > 0.0)) return;
    auto settable = [](const ELDouble& p) {
        // A value is recalculated only while it is linkable and holds no user value.
        return p.Has(ELDouble::Linkable) && !p.Has(ELDouble::UserValue);
    };
    if (settable(r20)) r20.SetCalculatedValue(kDefaultR20);
    const LockDetectDefaults d = ComputeLockDetectDefaults(fPD, r20.value);
    if (!(d.c20 > 0.0)) return; // R20 of 0 ohm (a user value): no network to size
    if (settable(c20)) c20.SetCalculatedValue(d.c20);
    // R21 follows the computed C20 even when the user set C20.
    if (settable(r21)) r21.SetCalculatedValue(d.r21);
}

LockDetectNetwork ELO_LockDetect::Network() const {
    LockDetectNetwork n;
    n.r20 = r20.value;
    n.r21 = r21.value;
    n.c20 = c20.value;
    n.vd = vd.value;
    n.vcc = vcc.value;
    return n;
}

int ELO_LockDetect::StepNode(double h, double level, int detectorState, Vector<double>& newStates,
                             const Vector<double>& oldStates) const {
    if (lockType == kLockDetectNone) return 1;
    // With no valid state slot, the node is not stepped, but the step still reports success.
    if (ldStateIndex < 0 || ldStateIndex >= newStates.size || ldStateIndex >= oldStates.size) return 1;
    newStates[ldStateIndex] =
        StepLockDetectNode(lockType, Network(), h, oldStates[ldStateIndex], level, detectorState);
    return 1;
}

double ELO_LockDetect::InitialNodeVoltage(double idleLevel) const {
    return LockDetectInitialVoltage(lockType, Network(), idleLevel);
}

void ELO_LockDetect::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
        ar.WriteInt32(lockType);
    } else {
        // Load rejects any record whose version is not 1. The parameters that follow are read in
        // the same order they are stored.
        qw::ReadRecordVersion(ar, 1, "lock-detect record");
        lockType = ar.ReadInt32();
    }
    type.Serialize(ar);
    r20.Serialize(ar);
    r21.Serialize(ar);
    c20.Serialize(ar);
    vcc.Serialize(ar);
    vd.Serialize(ar);
}

int ELO_LockDetect::Notify(int, int kind) {
    // Kind 1 re-lays the list view; the call always returns 0.
    if (kind == 1 && listView) listView->UpdateLayout();
    return 0;
}
