#pragma once
// The loop filter and reference of a synthetic design for the frequency-domain
// benchmark and review pictures: a third-order passive filter, C1 || (R1 +
// C2), then R2 into C3 at the VCO, sized for a loop bandwidth of about
// 100 kHz, and a crystal reference with a 1 kHz flicker corner. The VCO noise
// is each user's own.

#include "pll/loop_kernels.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace qwtest {

class PassiveThirdOrderLoop : public ::LoopParts {
public:
    bool HasFilter() const override { return true; }
    ComplexD FilterImpedance(double f) const override {
        const ComplexD s(0.0, 2 * std::numbers::pi * f);
        const ComplexD z2 = r2 + 1.0 / (s * c3);
        const ComplexD y0 = s * c1 + 1.0 / (r1 + 1.0 / (s * c2)) + 1.0 / z2;
        return (1.0 / y0) * (1.0 / (s * c3)) / z2;
    }
    // R2's thermal noise (4kT R at 290 K) through the C3 divider; R1 is left
    // out.
    double FilterNoiseDensity(double f) const override {
        const ComplexD s(0.0, 2 * std::numbers::pi * f);
        return 1.6008e-20 * r2 * std::norm(1.0 / (1.0 + s * r2 * c3));
    }
    bool VcoNoiseOff() const override { return false; }
    double ReferenceNoiseAt(double f) const override { return -150.0 + 10 * std::log10(1 + 1e3 / f); }

    double c1 = 150e-12, c2 = 2.2e-9, c3 = 47e-12, r1 = 3.3e3, r2 = 10e3;
};

} // namespace qwtest
