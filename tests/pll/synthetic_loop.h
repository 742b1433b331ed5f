#pragma once
// A charge-pump PLL with closed-form parts for the tests of the analysis: a
// series RC loop filter, and VCO, reference and filter noise given as
// functions of the offset.
//
// The reference loop is the textbook second-order type-2 loop: filter
// Z(s) = R + 1/(sC) (s = j 2 pi f), pump Kpd = Icp/2pi A/rad, VCO
// Ko = 2 pi Kv rad/s/V, divider N, with the closed-loop response
// (Gardner, "Phaselock Techniques", 3rd ed., ch. 2; Best, "Phase-Locked Loops")
//   H(s) = (2 zeta wn s + wn^2) / (s^2 + 2 zeta wn s + wn^2),
//   wn^2 = Kpd Ko / (N C) = Icp Kv / (N C),   zeta = wn R C / 2,
// and the error response 1 - H(s) = s^2 / (s^2 + 2 zeta wn s + wn^2).

#include "pll/loop_kernels.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace synthloop {

constexpr double kPi = std::numbers::pi;

// A loop with closed-form parts: a series RC filter (optionally with the
// thermal noise of R), and VCO and reference noise given as functions.
class SyntheticLoop : public LoopParts {
public:
    bool HasFilter() const override { return filter; }
    ComplexD FilterImpedance(double f) const override {
        return ComplexD(r, 0.0) + 1.0 / ComplexD(0.0, 2.0 * kPi * f * c);
    }
    double FilterNoiseDensity(double f) const override { return filterNoise(f); }
    double OpAmpOffset() const override { return opAmpOffset; }
    bool VcoNoiseOff() const override { return vcoOff; }
    double VcoNoiseAt(double f) const override { return vco(f); }
    double VcoFloor() const override { return vcoFloor; }
    double ReferenceNoiseAt(double f) const override { return ref(f); }

    bool filter = true;
    double r = 0.0;
    double c = 0.0;
    double opAmpOffset = 0.0;
    bool vcoOff = false;
    double vcoFloor = -300.0;
    std::function<double(double)> vco = [](double) { return -300.0; };
    std::function<double(double)> ref = [](double) { return -300.0; };
    std::function<double(double)> filterNoise = [](double) { return 0.0; };
};

// The reference loop: Icp 1 mA, Kv 10 MHz/V, N 1000 (fPD 1 MHz, R 10),
// C 10 nF, zeta 1/sqrt(2). By the formulas above wn^2 = 1e-3 * 1e7 / (1e3 *
// 1e-8) = 1e9 rad^2/s^2, wn = 31622.8 rad/s (fn = 5032.9 Hz), and
// R = 2 zeta / (wn C) = 4472.1 ohm.
struct ReferenceLoop {
    ReferenceLoop() {
        values.pdFrequency = 1e6;
        values.totalRatio = 1000.0;
        values.vcoFrequency = 1e9;
        values.referenceDivision = 10.0;
        values.outputScale = 1.0;
        values.kv = 1e7;
        values.icp = 1e-3;
        values.fom = -300.0;
        parts.c = 10e-9;
        parts.r = 2.0 * zeta / (wn * parts.c);
    }
    // |H(j w)|^2 and |1 - H(j w)|^2 of the textbook formulas.
    double ClosedSquared(double f) const {
        const double w = 2 * kPi * f;
        const double d = 2 * zeta * wn * w;
        return (wn * wn * wn * wn + d * d) / ((wn * wn - w * w) * (wn * wn - w * w) + d * d);
    }
    double ErrorSquared(double f) const {
        const double w = 2 * kPi * f;
        const double d = 2 * zeta * wn * w;
        return w * w * w * w / ((wn * wn - w * w) * (wn * wn - w * w) + d * d);
    }
    double zeta = 1.0 / std::sqrt(2.0);
    double wn = std::sqrt(1e9);
    double fn = std::sqrt(1e9) / (2 * kPi);
    LoopValues values;
    SyntheticLoop parts;
};

} // namespace synthloop
