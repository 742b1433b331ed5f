#pragma once
// Analytic stand-ins for the parts of a charge-pump PLL that the transient
// simulation steps: used by its tests and its benchmark.

#include "framework/containers.h"
#include "pll/integration_context.h"
#include "pll/transient_sim.h"

#include <algorithm>
#include <cmath>

namespace qwtest {

// A linear VCO f = f0 + Kv V and a charge-pump filter: either the series R-C
// (second order loop) or R-C1 with C2 across the pump output (third order).
// The third-order filter is stepped by backward Euler like the program's
// filters; the VCO phase with the trapezoid rule (V moves linearly within a
// second-order step).
class LoopParts : public TransientParticipants {
public:
    double r = 888, c1 = 25.33e-9, c2 = 0; // c2 0: second-order loop
    double f0 = 80e6, kv = 10e6;          // Hz, Hz/V
    double ldTau = 5e-6;                  // lock detector RC, s
    double vClampMax = 1e300;             // rail of an idealised amplifier stage
    int filterBase = 0;

    int AllocateFilterStates(int next) override {
        filterBase = next;
        return next + 3;
    }
    double InitFilterStates(IntegrationContext& ctx, Vector<double>& s, double v) override {
        s[filterBase] = v;     // C1 voltage
        s[filterBase + 1] = v; // output (tuning) voltage
        s[filterBase + 2] = v; // pump node voltage
        ctx.tuningVoltage = v;
        return v;
    }
    double Output(double vc1, double node, double i) const { return c2 > 0 ? node : vc1 + i * r; }
    void FilterStateRecord(IntegrationContext& ctx, const Vector<double>& s) override {
        ctx.tuningVoltage = std::min(vClampMax, Output(s[filterBase], s[filterBase + 2], ctx.pumpCurrent));
    }
    bool FilterStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in) override {
        const double i = ctx.pumpCurrent;
        double v1 = in[filterBase], v2 = in[filterBase + 2];
        if (c2 <= 0) {
            v1 += i * ctx.dt / c1;
            v2 = v1 + i * r;
        } else {
            // Backward Euler on the pump node v2 and the R-C1 node v1, as the
            // program's passive filter steps them.
            const double h = ctx.dt;
            const double a = h / (r * c1), b = h / (r * c2);
            const double l = 1 / (a + 1);
            v2 = (in[filterBase + 2] + i * h / c2 + b * l * v1) / (1 + b - b * a * l);
            v1 = (v1 + a * v2) * l;
        }
        if (!ctx.CheckRange(v2)) return false;
        out[filterBase] = v1;
        out[filterBase + 2] = v2;
        out[filterBase + 1] = std::min(vClampMax, Output(v1, v2, i));
        ctx.tuningVoltage = out[filterBase + 1];
        return true;
    }
    double InitVco(Vector<double>& s, int index, double f) override {
        const double v = (f - f0) / kv;
        s[index] = 0;
        s[index + 1] = v;
        s[index + 2] = f;
        return v;
    }
    bool VcoStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in, int index) override {
        const double v = ctx.tuningVoltage;
        const double f = f0 + kv * v;
        out[index] = in[index] + 2 * std::acos(-1.0) * ctx.dt * (in[index + 2] + f) / 2;
        out[index + 1] = v;
        out[index + 2] = f;
        return true;
    }
    void VcoUpdateFrequency(IntegrationContext& ctx, Vector<double>& s, int index) override {
        s[index + 1] = ctx.tuningVoltage;
        s[index + 2] = f0 + kv * ctx.tuningVoltage;
    }
    void InitLockDetect(Vector<double>& s, int index) override { s[index] = 0; }
    void LockDetectStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in,
                        int index) override {
        out[index] = in[index] + (ctx.lockDetectLevel - in[index]) * (1 - std::exp(-ctx.dt / ldTau));
    }
};

} // namespace qwtest
