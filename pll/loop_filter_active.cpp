/*
 * Models an active charge-pump loop filter: a pump-side network, a non-inverting op-amp stage and
 * an output RC section. The seven parts are reduced by lf::ActiveCoefficientsFrom to a cached
 * coefficient set, which impedance, noise and transient stepping all read. UpdateCoefficients must
 * therefore run after any change to the parts, as ComputeComponents and loading do. In component
 * mode the zero and poles are measured from the parts; otherwise the parts are synthesised from
 * the loop targets. Transient runs call InitStates once and then Step for each time step, and the
 * op-amp object rules on linear or saturated output.
 */
#include "pll/loop_filter_active.h"

#include "framework/data_flow.h"
#include "framework/message_texts.h"
#include "framework/recalc_manager.h"
#include "platform/archive.h"
#include "pll/chip_record.h"
#include "pll/design_context.h"
#include "pll/design_spec.h"
#include "pll/integration_context.h"

#include <cmath>
#include <cstdio>

ELO_LoopFilterA_CP::ELO_LoopFilterA_CP(YAWorkbookDocObject* document, DesignContext& context)
    : ELO_ThreeNodeLoopFilter("LF_AMP_P2C", document, context), opAmp(document, context) {
    // ComputeComponents reports this third pole as lastPole, measured from R1 and C1 in series
    // with C2.
    hasLastPole = 1;
    DeclareParameter(c1, "C1", kC1);
    DeclareParameter(c2, "C2", kC2);
    DeclareParameter(c3, "C3", kC3);
    DeclareParameter(r1, "R1", kR1);
    DeclareParameter(r2, "R2", kR2);
    DeclareParameter(r3, "R3", kR3);
    DeclareParameter(r4, "R4", kR4);
    opAmp.BindTemplate();
}

lf::ActiveParts ELO_LoopFilterA_CP::Parts() const {
    return {c1.value, c2.value, c3.value, r1.value, r2.value, r3.value, r4.value};
}

void ELO_LoopFilterA_CP::UpdateCoefficients() {
    // The flags follow R1..R4 in order, so switched-off resistors drop out of the coefficients.
    const bool off[4] = {IsSwitchedOff(r1), IsSwitchedOff(r2), IsSwitchedOff(r3), IsSwitchedOff(r4)};
    coefficients = lf::ActiveCoefficientsFrom(Parts(), VcoInputCapacitance(), off);
    // Step reads R1 from r1Step, not from r1. The cached step coefficients depend on R1, C1', C2,
    // C3' and R2, so they are cleared here; stale entries would step with the old parts.
    r1Step = r1.value;
    stepCoefficients.Clear();
}

std::complex<double> ELO_LoopFilterA_CP::GetImpedance(double f) const {
    return lf::ActiveImpedance(coefficients, f);
}

double ELO_LoopFilterA_CP::GetNoiseDensity(double f) const {
    return lf::ActiveNoise(coefficients, opAmp.Noise(), f);
}

double ELO_LoopFilterA_CP::GetOpAmpOffset() const {
    return opAmp.OffsetCurrent();
}

double ELO_LoopFilterA_CP::AddOpAmpOffset(double leakage) const {
    // The offset adds to the leakage in its own direction: a sinking leakage
    // sinks more.
    const double offset = GetOpAmpOffset();
    // Example with a 0.2 nA offset: a leakage of -1 nA becomes -1.2 nA, and +1 nA becomes +1.2 nA.
    // A zero leakage counts as sourcing and becomes +0.2 nA.
    return leakage < 0.0 ? leakage - offset : leakage + offset;
}

void ELO_LoopFilterA_CP::UpdateComponentStates() {
    const bool components = Mode() == kModeComponents;
    SetPartStates({&c1, &c2, &c3, &r1}, components, false);
    SetPartStates({&r2, &r4}, true, !components);
    SetPartStates({&r3}, true, false);
}

void ELO_LoopFilterA_CP::ConnectSources() {
    ELO_LoopFilter::ConnectSources();
    YADataLink::Connect(this, &opAmp, 0xFFFFFFFFu, kDesignChanged);
}

void ELO_LoopFilterA_CP::AttachSchematicLabels(YASubSchematic* cell, int attach) {
    BindLabels(cell, attach,
               {{"R1", &r1}, {"R2", &r2}, {"R3", &r3}, {"R4", &r4}, {"C1", &c1}, {"C2", &c2}, {"C3", &c3}});
}

void ELO_LoopFilterA_CP::OnListViewAttached(EdListModel* view) {
    opAmp.AttachListView(rowIndex, view);
}

void ELO_LoopFilterA_CP::SettleParameterStates() {
    if (listView) return;
    ELO_ThreeNodeLoopFilter::SettleParameterStates();
    opAmp.SettleParameterStates();
}

double ELO_LoopFilterA_CP::PumpVoltageMax() const {
    const DesignSpecification& spec = context.Spec();
    // Without a chip record the limit is 0.
    return spec.chipRecord ? spec.chipRecord->cpOutMax.value : 0.0;
}

bool ELO_LoopFilterA_CP::UpdateGainResistors() {
    const double before3 = r3.value, before4 = r4.value;
    // User-set values of R3 and R4 are kept. Otherwise R3 takes its 1000 ohm default, and R4 is
    // derived from the gain g and the R3 now in place, so R3 has to be set first.
    const double g = lf::RequiredStageGain(context.TuningVoltageAtMaxFrequency(), PumpVoltageMax());
    if (!r3.Has(ELDouble::UserValue)) r3.SetValue(kDefaultR3, 1);
    if (!r4.Has(ELDouble::UserValue)) r4.SetValue(lf::GainResistor(g, r3.value), 1);
    // Exact comparison: any change of value counts.
    return r3.value != before3 || r4.value != before4;
}

void ELO_LoopFilterA_CP::ComputeComponents(YARecalcManager* manager) {
    const double cin = VcoInputCapacitance();
    // R4 is left out of the positivity check, since the measured zero and poles do not use it.
    if (Mode() == kModeComponents) {
        RequirePositive({{"C1", c1.value},
                         {"C2", c2.value},
                         {"C3", c3.value},
                         {"R1", r1.value},
                         {"R2", r2.value},
                         {"R3", r3.value}});
        UpdateCoefficients();
        const std::string why = kMeasuredFromParts;
        // Example: R1 = 1 kohm and C2 = 100 nF give 1/(2π·1e-4) ≈ 1591.5 Hz. The pole includes the
        // VCO's input capacitance with C3, and the last pole uses C1 in series with C2.
        zeroLoc.ReplaceUserValue(1.0 / (lf::kTwoPi * r1.value * c2.value), why);
        poleLoc.ReplaceUserValue(1.0 / (lf::kTwoPi * r2.value * (c3.value + cin)), why);
        lastPole.ReplaceUserValue(1.0 / (lf::kTwoPi * r1.value * c1.value * c2.value / (c1.value + c2.value)),
                                  why);
        MeasureLoop(manager);
        return;
    }

    const double lbw = loopBandwidth.value;
    const lf::ActiveDesign design =
        lf::SynthesiseActive(std::abs(ForwardGain(lbw)), lbw, zeroLoc.value, poleLoc.value, lastPole.value,
                             cin, r3.value, r4.value, UserValueOf(r2));
    if (design.r2Calculated) r2.SetValue(design.parts.r2, 1);
    c3.SetValue(design.parts.c3, 1);
    c1.SetValue(design.parts.c1, 1);
    c2.SetValue(design.parts.c2, 1);
    r1.SetValue(design.parts.r1, 1);
    // Rebuilt after the new parts are written, so impedance and noise describe them.
    UpdateCoefficients();
    // The synthesised parts are kept even when the input capacitance is too high; only a warning
    // is issued.
    if (design.cinTooHigh) WarnCinTooHigh(manager);
}

void ELO_LoopFilterA_CP::SerializeFilter(qw::Archive& ar) {
    StartFilterRecord(ar);
    // Stores and loads use this same part order.
    for (ELDouble* p : {&c1, &c2, &c3, &r1, &r2, &r3, &r4}) p->Serialize(ar);
    opAmp.Serialize(ar);
    // Coefficients are not stored, so they are rebuilt from the loaded parts.
    if (ar.IsLoading()) UpdateCoefficients();
}

int ELO_LoopFilterA_CP::UpdateFromView(int parameterId) {
    return PartsUpdateFromView(parameterId, kC1, kR4);
}

int ELO_LoopFilterA_CP::OnTreeNotify(int event, int value) {
    opAmp.VisitTree(event, value);
    // Only the build event snaps the part values, resistors and capacitors as separate groups,
    // before the base class sees the event.
    if (event == kBuildEvent) SnapParts({&r1, &r2, &r3, &r4}, {&c1, &c2, &c3});
    return ELO_LoopFilter::OnTreeNotify(event, value);
}

// ---- Transient simulation

double ELO_LoopFilterA_CP::InitStates(IntegrationContext&, Vector<double>& states, double tuningVoltage) {
    // A starting voltage that the op-amp cannot deliver stops the recalculation with the voltage
    // in the message.
    if (!opAmp.StartTransient(tuningVoltage)) {
        char detail[80];
        std::snprintf(detail, sizeof detail, "starting %12.6f Volts is out of OpAmp Range", tuningVoltage);
        throw XRecalc(msg::kTransientFailure, std::string(detail));
    }
    stepCoefficients.Clear();
    // The pump node starts at Vt/G. Example: Vt = 10 V and G = 5 start it at 2 V.
    return StartStates(states, tuningVoltage / coefficients.gain, tuningVoltage, r1.value);
}

// Backward Euler on the pump network (C1', R1 + C2) and on the output RC
// section (R2, C3') driven by the op-amp, whose output is G V0 while linear
// and its rail while saturated; a clamped pump holds V0 at the clamp voltage.
int ELO_LoopFilterA_CP::Step(IntegrationContext& context, Vector<double>& next, const Vector<double>& old) {
    const double h = context.dt;
    const double current = context.pumpCurrent;
    const double g = coefficients.gain;
    const double c1e = coefficients.c1Eff, c2v = c2.value, c3e = coefficients.c3Eff, r2v = r2.value;
    // Coefficients are cached per step size. Example: h = 1 µs, R1 = 1 kohm, C1' = 1 nF and C2 =
    // 10 nF give v = 1 and a = 0.1, so the divisor is 1 + 1 - 0.1/1.1 ≈ 1.909.
    const auto& k = stepCoefficients.Get(h, [&](double hh, auto& out) {
        const double v = hh / (r1Step * c1e), a = hh / (r1Step * c2v), j = hh / (c3e * r2v);
        out = {v, a, j, v + 1.0 - v * a / (a + 1.0)};
    });
    if (context.rangeState != IntegrationContext::kInRange)
        context.CheckLeaveClamp(current - (context.clampValue - old[s1]) / r1Step);
    // Read after the check above, which may have released the clamp.
    const bool pumpLinear = context.rangeState == IntegrationContext::kInRange;
    const double vc = context.clampValue;
    const double v = k[kV], a = k[kA], j = k[kJ];
    // The op-amp's previous output: G times the old pump node, or G times the clamp voltage while
    // clamped.
    opAmp.lastOutput = g * (pumpLinear ? old[s0] : vc);

    // The op-amp's verdict on the output; a rejection hands the shorter step
    // to the context.
    ELO_OpAmp::StepControl control{h, context.retries, 0, 0.0};
    // A rejected step passes the op-amp's shorter retry step to the context; an unaccepted verdict
    // without rejection only returns 0.
    auto verdict = [&](int accepted) {
        if (!accepted && control.reject) {
            context.reject = 1;
            context.retryStep = control.retryStep;
        }
        return accepted;
    };
    const bool opAmpLinear = opAmp.outputState == ELO_OpAmp::kLinear;
    if (pumpLinear) {
        // Backward Euler for the pump node, with the R1–C2 branch folded in through a/(a+1).
        next[s0] = (v * old[s1] / (a + 1.0) + old[s0] + r1Step * current * v) / k[kPumpDivisor];
        // A pump node outside range fails the step before any other node is written.
        if (!context.CheckRange(next[s0])) return 0;
        next[s1] = RcStep(old[s1], next[s0], a);
        if (opAmpLinear) {
            next[s2] = RcStep(old[s2], g * next[s0], j);
            if (!verdict(opAmp.CheckLinear(g * next[s0], &control))) return 0;
        } else {
            const double rail = opAmp.railVoltage;
            // The saturation verdict comes first. Only an accepted step drives the output section
            // from the rail.
            if (!verdict(opAmp.CheckLeaveSaturation(g * next[s0], &control))) return 0;
            next[s2] = RcStep(old[s2], rail, j);
        }
    } else if (opAmpLinear) {
        // The op-amp follows the clamped node: its output is G Vc.
        HoldClampedNode(context, next, old, a, j, g * vc);
        if (!verdict(opAmp.CheckLinear(g * vc, &control))) return 0;
    } else {
        HoldClampedNode(context, next, old, a, j, opAmp.railVoltage);
        if (!verdict(opAmp.CheckLeaveSaturation(g * vc, &control))) return 0;
    }
    // The tuning voltage is the output node s2.
    context.tuningVoltage = next[s2];
    return 1;
}
