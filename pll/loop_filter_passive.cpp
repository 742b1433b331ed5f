/*
 * Implements the passive third-order filter. In components mode the typed parts are checked, and
 * the pole, last pole and zero are measured from them. Otherwise lf::SynthesisePassive designs the
 * parts from the loop bandwidth and the zero and pole placement. Impedance, noise and Step read
 * only the cached coefficients and r1Step, so UpdateCoefficients must follow every change of the
 * parts. It also clears the step-coefficient cache.
 */
#include "pll/loop_filter_passive.h"

#include "framework/message_texts.h"
#include "framework/recalc_manager.h"
#include "platform/archive.h"
#include "pll/integration_context.h"

#include <cmath>

ELO_LoopFilterP3C::ELO_LoopFilterP3C(YAWorkbookDocObject* document, DesignContext& context)
    : ELO_ThreeNodeLoopFilter("LF_CPP_3C", document, context) {
    hasLastPole = 1;
    DeclareParameter(c1, "C1", kC1);
    DeclareParameter(c2, "C2", kC2);
    DeclareParameter(c3, "C3", kC3);
    DeclareParameter(r1, "R1", kR1);
    DeclareParameter(r2, "R2", kR2);
}

lf::P3CParts ELO_LoopFilterP3C::Parts() const {
    return {c1.value, c2.value, c3.value, r1.value, r2.value};
}

void ELO_LoopFilterP3C::UpdateCoefficients() {
    // C3 is counted together with the VCO's input capacitance, and a switched-off resistor
    // contributes no noise.
    coefficients =
        lf::PassiveCoefficients(Parts(), VcoInputCapacitance(), IsSwitchedOff(r1), IsSwitchedOff(r2));
    r1Step = r1.value;
    // The cached step coefficients were built from the old parts, so they are dropped here.
    stepCoefficients.Clear();
}

std::complex<double> ELO_LoopFilterP3C::GetImpedance(double f) const {
    return lf::PassiveImpedance(coefficients, f);
}

double ELO_LoopFilterP3C::GetNoiseDensity(double f) const {
    return lf::PassiveNoise(coefficients, f);
}

void ELO_LoopFilterP3C::UpdateComponentStates() {
    const bool components = Mode() == kModeComponents;
    SetPartStates({&c1, &c2, &c3, &r1}, components, false);
    SetPartStates({&r2}, true, !components);
}

void ELO_LoopFilterP3C::AttachSchematicLabels(YASubSchematic* cell, int attach) {
    BindLabels(cell, attach, {{"R1", &r1}, {"R2", &r2}, {"C1", &c1}, {"C2", &c2}, {"C3", &c3}});
}

void ELO_LoopFilterP3C::ComputeComponents(YARecalcManager* manager) {
    if (Mode() == kModeComponents) {
        // Zero or negative parts are refused before the coefficients divide by them.
        RequirePositive(
            {{"C1", c1.value}, {"C2", c2.value}, {"C3", c3.value}, {"R1", r1.value}, {"R2", r2.value}});
        UpdateCoefficients();
        const lf::P3CLoop loop = lf::PassiveLoopFromParts(coefficients, Parts());
        const std::string why = kMeasuredFromParts;
        // The typed pole, last pole and zero are replaced by the values the parts actually give.
        poleLoc.ReplaceUserValue(loop.pole, why);
        lastPole.ReplaceUserValue(loop.lastPole, why);
        zeroLoc.ReplaceUserValue(loop.zero, why);
        MeasureLoop(manager);
        return;
    }

    const double lbw = loopBandwidth.value;
    // The magnitude of the forward gain at the loop bandwidth sets the total capacitance in the
    // synthesis.
    const double k = std::abs(ForwardGain(lbw));
    const lf::P3CDesign design = lf::SynthesisePassive(k, lbw, zeroLoc.value, poleLoc.value, lastPole.value,
                                                       VcoInputCapacitance(), UserValueOf(r2));
    // UserKept means the typed R2 is above the minimum R2. Default is used when there is no typed
    // R2 or the discriminant cubic has no positive root.
    switch (design.r2Source) {
    case lf::R2Source::UserKept:
        r2.RestoreUserValue();
        break;
    case lf::R2Source::Minimum:
        // The user's R2 is below the smallest the loop can be built with: it
        // is kept aside (and comes back once the loop allows it).
        if (r2.Has(ELDouble::Linkable) && r2.Has(ELDouble::UserValue)) {
            r2.SetCalculatedValue(design.parts.r2);
            r2.replacedNote = "The loop needs an R2 of at least " + r2.FormatTypedNumber(design.parts.r2) +
                              "; the R2 typed (" + r2.FormatTypedNumber(r2.referenceValue) +
                              ") is kept aside";
        } else {
            r2.SetValue(design.parts.r2, 1);
        }
        break;
    case lf::R2Source::Default:
        if (r2.Has(ELDouble::Linkable))
            r2.SetCalculatedValue(design.parts.r2);
        else
            r2.SetValue(design.parts.r2, 1);
        break;
    }
    c1.SetValue(design.parts.c1, 1);
    c2.SetValue(design.parts.c2, 1);
    c3.SetValue(design.parts.c3, 1);
    r1.SetValue(design.parts.r1, 1);
    // The coefficients are rebuilt from the new parts.
    UpdateCoefficients();
    // The parts stand as designed except C3; the analyses see the real loop.
    if (design.cinTooHigh) WarnCinTooHigh(manager);
}

void ELO_LoopFilterP3C::SerializeFilter(qw::Archive& ar) {
    StartFilterRecord(ar);
    for (ELDouble* p : {&c1, &c2, &c3, &r1, &r2}) p->Serialize(ar);
    // The coefficients are not stored in the file, so they are rebuilt after loading.
    if (ar.IsLoading()) UpdateCoefficients();
}

int ELO_LoopFilterP3C::UpdateFromView(int parameterId) {
    return PartsUpdateFromView(parameterId, kC1, kR2);
}

int ELO_LoopFilterP3C::OnTreeNotify(int event, int value) {
    if (event == kBuildEvent) SnapParts({&r1, &r2}, {&c1, &c2, &c3});
    return ELO_LoopFilter::OnTreeNotify(event, value);
}

// ---- Transient simulation

double ELO_LoopFilterP3C::InitStates(IntegrationContext&, Vector<double>& states, double tuningVoltage) {
    // In the steady state no current flows through R1 or R2: every node sits
    // at the tuning voltage.
    stepCoefficients.Clear();
    // V0 and V1 both start at the tuning voltage, so no current flows at the start of the run.
    return StartStates(states, tuningVoltage, tuningVoltage, r1.value);
}

// Backward Euler on C1' dV0/dt = I - (V0 - V1)/R1 - (V0 - V2)/R2,
// C2 dV1/dt = (V0 - V1)/R1, C3' dV2/dt = (V0 - V2)/R2; while the pump output
// is clamped, V0 is held at the clamp voltage.
int ELO_LoopFilterP3C::Step(IntegrationContext& context, Vector<double>& next, const Vector<double>& old) {
    const double h = context.dt;
    const double current = context.pumpCurrent;
    const double c1e = coefficients.c1Eff, c2v = c2.value, c3e = coefficients.c3Eff, r2v = r2.value;
    // The lambda runs only for a step length that is not cached, so the divisions are not repeated
    // at each step.
    const auto& k = stepCoefficients.Get(h, [&](double hh, auto& out) {
        const double hA = hh / (c2v * r1Step), m = hh / (r1Step * c1e), o = hh / (c1e * r2v),
                     r = hh / (r2v * c3e);
        const double l = 1.0 / (hA + 1.0), t = 1.0 / (r + 1.0);
        // The V1 and V2 equations are substituted into the V0 equation to give kDet. For a very
        // small h, hA, m, o and r tend to 0 and l and t tend to 1, so kDet tends to 1 and V0
        // simply gains h I / C1'.
        out = {hA, m, o, r, l, t, o + m + 1.0 - hA * m * l - r * o * t, o * t, m * l};
    });
    if (context.rangeState != IntegrationContext::kInRange) {
        const double vc = context.clampValue;
        // This is the net current that would flow into V0 if it were held at the clamp voltage;
        // CheckLeaveClamp uses it to decide whether the clamp releases.
        context.CheckLeaveClamp(current - (vc - old[s1]) / r1Step - (vc - old[s2]) / r2v);
    }
    if (context.rangeState == IntegrationContext::kInRange) {
        // A zero determinant would make V0 infinite, so it is raised as an error instead.
        if (k[kDet] == 0.0) throw XRecalc(msg::kInternalError, std::string("P3C BE Timestep"));
        next[s0] = (k[kOT] * old[s2] + k[kML] * old[s1] + old[s0] + h * current / c1e) / k[kDet];
        // V1 and V2 come from the new V0, so V0 must be computed first.
        next[s1] = (k[kHA] * next[s0] + old[s1]) * k[kL];
        next[s2] = k[kT] * (k[kR] * next[s0] + old[s2]);
        context.tuningVoltage = next[s2];
        // CheckRange decides on the unclamped V0 whether the next step is clamped.
        return context.CheckRange(next[s0]);
    }
    // While clamped, C3' charges through R2 from the clamp voltage, and the clamp voltage also
    // drives C2 through R1.
    HoldClampedNode(context, next, old, k[kHA], k[kR], context.clampValue);
    context.tuningVoltage = next[s2];
    return 1;
}
