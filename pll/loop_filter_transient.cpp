// The transient steps of the passive third-order filter: backward Euler on its
// three node equations, with the charge-pump node held at the clamp voltage
// while the pump output is clamped.
//
//   C1' dV0/dt = I - (V0 - V1)/R1 - (V0 - V2)/R2
//   C2  dV1/dt = (V0 - V1)/R1
//   C3' dV2/dt = (V0 - V2)/R2,   C3' = C3 + the VCO's input capacitance.

#include "framework/recalc_manager.h"
#include "pll/integration_context.h"
#include "pll/loop_filter_passive.h"

void ELO_LoopFilterP3C::AllocateStates(int& nextIndex) {
    s0 = nextIndex++;
    s1 = nextIndex++;
    s2 = nextIndex++;
}

double ELO_LoopFilterP3C::InitStates(IntegrationContext& context, Vector<double>& states, double v) {
    states[s0] = v;
    states[s1] = v;
    states[s2] = v;
    r1Step = r1.value;
    stepC1 = c1.value;
    stepC2 = c2.value;
    stepC3 = c3.value + VcoInputCapacitance();
    stepR2 = r2.value;
    if (!(r1Step > 0) || !(stepR2 > 0) || !(stepC1 > 0) || !(stepC2 > 0) || !(stepC3 > 0))
        throw XRecalc(kMsgTransientFailure, "the loop filter has a part of zero value");
    context.tuningVoltage = v;
    return v;
}

void ELO_LoopFilterP3C::GetStateRecord(IntegrationContext& context, const Vector<double>& states) {
    context.tuningVoltage = states[s2];
}

double ELO_LoopFilterP3C::GetOutputVoltage(const Vector<double>& states) const {
    return states[s2];
}

int ELO_LoopFilterP3C::Step(IntegrationContext& context, Vector<double>& out, const Vector<double>& in) {
    const double h = context.dt;
    const double i = context.pumpCurrent;
    const bool clamped = context.rangeState != IntegrationContext::kInRange;
    if (clamped) {
        const double vc = context.clampValue;
        const double drive = i - (vc - in[s1]) / r1Step - (vc - in[s2]) / stepR2;
        context.CheckLeaveClamp(drive);
    }
    if (context.rangeState != IntegrationContext::kInRange) {
        const double vc = context.clampValue;
        const double m1 = h / (r1Step * stepC2);
        const double b = h / (stepC3 * stepR2);
        out[s0] = vc;
        out[s1] = (m1 * vc + in[s1]) / (m1 + 1);
        out[s2] = (b * vc + in[s2]) / (b + 1);
        context.tuningVoltage = out[s2];
        return 1;
    }
    const double hA = h / (stepC2 * r1Step);
    const double m = h / (r1Step * stepC1);
    const double o = h / (stepC1 * stepR2);
    const double r = h / (stepR2 * stepC3);
    const double l = 1 / (hA + 1);
    const double t = 1 / (r + 1);
    const double big = o + m + 1 - hA * m * l - r * o * t;
    if (big == 0) throw XRecalc(kMsgInternalError, "P3C BE Timestep");
    out[s0] = (o * t * in[s2] + m * l * in[s1] + in[s0] + h * i / stepC1) / big;
    out[s1] = (hA * out[s0] + in[s1]) * l;
    out[s2] = t * (r * out[s0] + in[s2]);
    context.tuningVoltage = out[s2];
    return context.CheckRange(out[s0]);
}
