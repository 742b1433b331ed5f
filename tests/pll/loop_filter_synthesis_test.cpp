// The loop-filter mathematics against the circuit itself: every impedance and
// noise figure here is recomputed by nodal analysis of the schematic (Kirchhoff's
// current law solved in complex arithmetic), independently of the coefficient
// forms the program uses, and the synthesised loops are checked against the
// textbook charge-pump PLL (Gardner, "Phaselock Techniques", ch. 4; Banerjee,
// "PLL Performance, Simulation and Design", ch. 10): open-loop gain
// A(f) = Kpd Kv Z(f) / (j f N) with Kpd = Icp / (2 pi) A/rad and Kv in Hz/V,
// |A(LBW)| = 1, margin = 180 + arg A(LBW).

#include "pll/loop_filter_synthesis.h"

#include "framework/eng_numbers.h"
#include "framework/recalc_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

using cd = std::complex<double>;
using lf::kTwoPi;
const cd j(0.0, 1.0);

// A loop of Icp 1 mA, Kv 20 MHz/V, N 868 (an 868 MHz channel at a 1 MHz
// comparison frequency): forward gain G(f) = (Icp / 2 pi) Kv / (j f N), A/V.
constexpr double kIcp = 1e-3, kKv = 20e6, kN = 868.0;
cd ForwardGain(double f) {
    return kIcp / kTwoPi * kKv / (j * f * kN);
}

cd Cap(double c, double f) {
    return 1.0 / (j * kTwoPi * f * c);
}

// Passive filter by nodal analysis: V0 has C1, R1 + C2 and R2 + C3' to
// ground; V2 is the voltage across C3'.
cd PassiveNodalZ(const lf::P3CParts& p, double cin, double f) {
    const cd zc3 = Cap(p.c3 + cin, f);
    const cd y0 = 1.0 / Cap(p.c1, f) + 1.0 / (p.r1 + Cap(p.c2, f)) + 1.0 / (p.r2 + zc3);
    return (1.0 / y0) * zc3 / (p.r2 + zc3);
}

// Noise at V2 of R1 and R2 (4kT R in series with each), by nodal analysis.
double PassiveNodalNoise(const lf::P3CParts& p, double cin, double f, bool r1On, bool r2On) {
    const cd zc3 = Cap(p.c3 + cin, f);
    const cd yc1 = 1.0 / Cap(p.c1, f);
    const cd yb1 = 1.0 / (p.r1 + Cap(p.c2, f));
    const cd yb2 = 1.0 / (p.r2 + zc3);
    const cd ysum = yc1 + yb1 + yb2;
    // Unit source in the R1 branch: KCL at V0 gives V0 = yb1 / ysum.
    const cd v2FromR1 = (yb1 / ysum) * zc3 / (p.r2 + zc3);
    // Unit source in the R2 branch: V0 = yb2 / ysum, branch current
    // (V0 - 1) yb2 flows into C3'.
    const cd v2FromR2 = ((yb2 / ysum) - 1.0) * yb2 * zc3;
    double s = 0.0;
    if (r1On) s += std::norm(v2FromR1) * lf::kFourKT * p.r1;
    if (r2On) s += std::norm(v2FromR2) * lf::kFourKT * p.r2;
    return s;
}

double MarginAt(const std::function<cd(double)>& z, double f) {
    return std::arg(ForwardGain(f) * z(f)) * 180.0 / lf::kPi + 180.0;
}

int ThrownId(const std::function<void()>& body, std::string* detail = nullptr) {
    try {
        body();
    } catch (const XRecalc& e) {
        if (detail) *detail = e.message;
        return e.messageId;
    }
    return 0;
}

} // namespace

TEST(LoopFilterSynthesis, ZeroAndPoleFromMarginAndBack) {
    // PM 45, no extra phase, no last pole: g = tan(67.5 deg) = 1 + sqrt(2).
    const auto zp = lf::ZeroPoleFromMargin(100e3, 45.0, 1e6, false, 0.0);
    EXPECT_NEAR(zp.zero, 100e3 / (1.0 + std::sqrt(2.0)), 1e-6);
    EXPECT_NEAR(zp.pole, 100e3 * (1.0 + std::sqrt(2.0)), 1e-6);
    // With a last pole at 10 LBW the zero/pole spread widens by its phase
    // atan(0.1) = 5.7106 deg; mode 2 gives the margin back.
    struct Case {
        double pm, lastPole, phi;
    } cases[] = {{45.0, 1e6, 0.0}, {30.0, 5e5, 0.0}, {60.0, 2e6, 0.0}, {50.0, 1e6, 3.0}};
    for (const auto& c : cases) {
        const auto r = lf::ZeroPoleFromMargin(100e3, c.pm, c.lastPole, true, c.phi);
        const double theta = std::atan(100e3 / c.lastPole) * 180.0 / lf::kPi;
        // atan(g) - atan(1/g) = 2 atan(g) - 90 = PM - phi + thetaLP.
        EXPECT_NEAR(std::atan(100e3 / r.zero) - std::atan(100e3 / r.pole),
                    (c.pm - c.phi + theta) * qw::kDegToRad, 1e-12);
        EXPECT_NEAR(lf::MarginFromZeroPole(100e3, r.zero, r.pole, c.lastPole, true, c.phi), c.pm, 1e-9);
    }
    EXPECT_NEAR(lf::ForwardGainPhase(ForwardGain(1e5), 1), 0.0, 1e-12);
}

TEST(LoopFilterSynthesis, ZeroPoleErrors) {
    std::string detail;
    // PM + thetaLP reaches 90 degrees: no positive g.
    EXPECT_EQ(ThrownId([] { lf::ZeroPoleFromMargin(100e3, 85.0, 1e6, true, 0.0); }, &detail), 210);
    EXPECT_EQ(detail, " Frequency of 'Last Pole' is too low, unable to synthesise loop filter");
    EXPECT_EQ(ThrownId([] { lf::ZeroPoleFromMargin(100e3, 90.0, 1e6, false, 0.0); }, &detail), 212);
    EXPECT_EQ(detail, " Loop Filter - 001");
    EXPECT_EQ(ThrownId([] { lf::MarginFromZeroPole(100e3, 50e3, 50e3, 1e6, true, 0.0); }, &detail), 210);
    EXPECT_EQ(detail, " Zero Frequency must be less than pole frequencies");
    EXPECT_EQ(ThrownId([] { lf::MarginFromZeroPole(100e3, 2e6, 3e6, 1e6, true, 0.0); }), 210);
}

TEST(LoopFilterSynthesis, CubicRoots) {
    struct Case {
        double a, b, c, d;
        int count;
        double r0, r1, r2;       // roots, or (real root, re, im) for one real root
        double smallestPositive; // 0: none
    } cases[] = {
        // (x - 1)(x - 2)(x - 3)
        {1, -6, 11, -6, 3, 3, 1, 2, 1},
        // (x - 2)(x^2 + 1): complex pair 0 +- j
        {1, -2, 1, -2, 1, 2, 0, 1, 2},
        // (x + 1)(x^2 - x + 2): pair 0.5 +- j sqrt(7)/2, no positive root
        {1, 0, 1, 2, 1, -1, 0.5, std::sqrt(7.0) / 2.0, 0},
        // (x - 1)^3: p = q = 0
        {1, -3, 3, -1, 3, 1, 1, 1, 1},
        // 2 (x + 0.5)(x - 0.25)(x - 4), scaled leading coefficient
        {2, -7.5, -2.25, 1, 3, 4, -0.5, 0.25, 0.25},
    };
    for (const auto& c : cases) {
        lf::CubicPolynomial cubic(c.a, c.b, c.c, c.d);
        ASSERT_EQ(cubic.RealRootCount(), c.count) << c.b;
        EXPECT_NEAR(cubic.Root(0), c.r0, 1e-6);
        EXPECT_NEAR(cubic.Root(1), c.r1, 1e-6);
        // The sign of the imaginary part of a complex pair is arbitrary.
        EXPECT_NEAR(c.count == 1 ? std::abs(cubic.Root(2)) : cubic.Root(2), c.r2, 1e-6);
        const auto s = cubic.SmallestPositiveRoot();
        if (c.smallestPositive > 0) {
            ASSERT_TRUE(s.has_value());
            EXPECT_NEAR(*s, c.smallestPositive, 1e-6);
        } else {
            EXPECT_FALSE(s.has_value());
        }
    }
    // Not a cubic: no roots rather than a division by zero.
    lf::CubicPolynomial flat(0, 1, 2, 3);
    EXPECT_EQ(flat.RealRootCount(), 0);
    EXPECT_FALSE(flat.SmallestPositiveRoot().has_value());
}

TEST(LoopFilterSynthesis, PassiveImpedanceAndNoiseMatchTheCircuit) {
    const lf::P3CParts p{10e-12, 150e-12, 5e-12, 30e3, 60e3};
    const double cin = 2e-12;
    const auto k = lf::PassiveCoefficients(p, cin);
    const auto kOff1 = lf::PassiveCoefficients(p, cin, true, false);
    const auto kOff2 = lf::PassiveCoefficients(p, cin, false, true);
    for (double f : {10.0, 1e3, 3.3e4, 1e5, 4.7e5, 2e6, 5e7}) {
        const cd z = lf::PassiveImpedance(k, f);
        const cd ref = PassiveNodalZ(p, cin, f);
        EXPECT_NEAR(std::abs(z - ref) / std::abs(ref), 0.0, 1e-12) << f;
        EXPECT_NEAR(lf::PassiveNoise(k, f) / PassiveNodalNoise(p, cin, f, true, true), 1.0, 1e-9) << f;
        // Each resistor on its own, the other switched off.
        EXPECT_NEAR(lf::PassiveNoise(kOff2, f) / PassiveNodalNoise(p, cin, f, true, false), 1.0, 1e-9) << f;
        EXPECT_NEAR(lf::PassiveNoise(kOff1, f) / PassiveNodalNoise(p, cin, f, false, true), 1.0, 1e-9) << f;
    }
    // Well below every corner the capacitors divide: R1's source reaches the
    // output by C2 / Ctot, R2's by (C1 + C2) / Ctot (Ctot = 167 pF):
    // 1.6008e-20 (30e3 (150/167)^2 + 60e3 (160/167)^2) = 1.269085e-15 V^2/Hz.
    EXPECT_NEAR(lf::PassiveNoise(k, 1e-3) / 1.269085e-15, 1.0, 1e-5);
    const auto both = lf::PassiveCoefficients(p, cin, true, true);
    EXPECT_EQ(lf::PassiveNoise(both, 1e5), 0.0);
}

namespace {

// The design of the examples: LBW 100 kHz, PM 45 deg, last pole 1 MHz.
struct LoopCase {
    double lbw = 100e3, pm = 45.0, lastPole = 1e6, cin = 0.0;
};

lf::ZeroPole Place(const LoopCase& c) {
    return lf::ZeroPoleFromMargin(c.lbw, c.pm, c.lastPole, true, 0.0);
}

} // namespace

TEST(LoopFilterSynthesis, PassiveDesignMeetsBandwidthAndMargin) {
    for (const LoopCase c : {LoopCase{}, LoopCase{100e3, 45.0, 1e6, 2e-12},
                             LoopCase{20e3, 55.0, 300e3, 1e-12}, LoopCase{250e3, 35.0, 2e6, 0.0}}) {
        const auto zp = Place(c);
        const double k = std::abs(ForwardGain(c.lbw));
        const auto d = lf::SynthesisePassive(k, c.lbw, zp.zero, zp.pole, c.lastPole, c.cin, std::nullopt);
        ASSERT_FALSE(d.cinTooHigh);
        auto z = [&](double f) { return PassiveNodalZ(d.parts, c.cin, f); };
        // Exactly at the requested crossing and margin (the circuit is exact).
        EXPECT_NEAR(std::abs(ForwardGain(c.lbw) * z(c.lbw)), 1.0, 1e-9);
        EXPECT_NEAR(MarginAt(z, c.lbw), c.pm, 1e-6);
        // The program's own search finds it within 1 % and 0.5 degree.
        const auto cross = lf::FindCrossing([&](double f) { return ForwardGain(f) * z(f); });
        ASSERT_TRUE(cross.converged);
        EXPECT_NEAR(cross.frequency / c.lbw, 1.0, 0.01);
        EXPECT_NEAR(cross.phaseMargin, c.pm, 0.5);
        // Component mode recovers the zero and the two poles.
        const auto loop = lf::PassiveLoopFromParts(lf::PassiveCoefficients(d.parts, c.cin), d.parts);
        EXPECT_NEAR(loop.zero / zp.zero, 1.0, 1e-9);
        EXPECT_NEAR(loop.pole / zp.pole, 1.0, 1e-9);
        EXPECT_NEAR(loop.lastPole / c.lastPole, 1.0, 1e-9);
    }
    // The first case by hand (a separate throwaway calculation of the same
    // equations): C1 10.80 pF, C2 147.0 pF, C3 4.928 pF, R1 30.34 k, R2 61.96 k;
    // the cubic's root gives R2 Ctot = 55.94 k Ctot, kept 0.1 % above.
    const auto zp = Place(LoopCase{});
    const auto d =
        lf::SynthesisePassive(std::abs(ForwardGain(100e3)), 100e3, zp.zero, zp.pole, 1e6, 0.0, std::nullopt);
    EXPECT_NEAR(d.parts.c1, 10.80e-12, 0.01e-12);
    EXPECT_NEAR(d.parts.c2, 147.0e-12, 0.1e-12);
    EXPECT_NEAR(d.parts.c3, 4.928e-12, 0.001e-12);
    EXPECT_NEAR(d.parts.r1, 30.34e3, 10.0);
    EXPECT_NEAR(d.parts.r2, 61.96e3, 10.0);
    EXPECT_NEAR(d.r2Minimum, 1.001 * 55.94e3, 10.0);
}

TEST(LoopFilterSynthesis, PassiveUserR2AgainstTheMinimum) {
    const auto zp = Place(LoopCase{});
    const double k = std::abs(ForwardGain(100e3));
    const auto free = lf::SynthesisePassive(k, 100e3, zp.zero, zp.pole, 1e6, 0.0, std::nullopt);
    ASSERT_GT(free.r2Minimum, 0.0);
    const auto above = lf::SynthesisePassive(k, 100e3, zp.zero, zp.pole, 1e6, 0.0, 2.0 * free.r2Minimum);
    EXPECT_EQ(above.r2Source, lf::R2Source::UserKept);
    EXPECT_EQ(above.parts.r2, 2.0 * free.r2Minimum);
    const auto below = lf::SynthesisePassive(k, 100e3, zp.zero, zp.pole, 1e6, 0.0, 0.5 * free.r2Minimum);
    EXPECT_EQ(below.r2Source, lf::R2Source::Minimum);
    EXPECT_DOUBLE_EQ(below.parts.r2, free.r2Minimum);
    // Any usable R2 still gives the requested loop.
    for (const auto* d : {&above, &below}) {
        auto z = [&](double f) { return PassiveNodalZ(d->parts, 0.0, f); };
        EXPECT_NEAR(std::abs(ForwardGain(100e3) * z(100e3)), 1.0, 1e-9);
        EXPECT_NEAR(MarginAt(z, 100e3), 45.0, 1e-6);
    }
}

TEST(LoopFilterSynthesis, PassiveFailures) {
    const auto zp = Place(LoopCase{});
    const double k = std::abs(ForwardGain(100e3));
    std::string detail;
    EXPECT_EQ(ThrownId([&] { lf::SynthesisePassive(0.0, 100e3, zp.zero, zp.pole, 1e6, 0.0, std::nullopt); }),
              211);
    // The pole at the last pole: the closed-form R2 would be hugely negative.
    EXPECT_EQ(ThrownId([&] { lf::SynthesisePassive(k, 100e3, 30e3, 1e6, 1e6, 0.0, std::nullopt); }, &detail),
              210);
    EXPECT_NE(detail.find("R2"), std::string::npos) << detail;
    // A margin near the limit puts the pole next to the last pole and asks
    // for hundreds of megohms.
    const auto near = lf::ZeroPoleFromMargin(100e3, 73.0, 1e6, true, 0.0);
    EXPECT_EQ(ThrownId([&] { lf::SynthesisePassive(k, 100e3, near.zero, near.pole, 1e6, 0.0, std::nullopt); },
                       &detail),
              210);
    EXPECT_NE(detail.find("cannot be built"), std::string::npos) << detail;
    // Cin above the C3' the design needs (4.928 pF): the smallest part stands
    // in and the caller warns; the other parts are still the design's.
    const auto d = lf::SynthesisePassive(k, 100e3, zp.zero, zp.pole, 1e6, 5e-12, std::nullopt);
    EXPECT_TRUE(d.cinTooHigh);
    EXPECT_EQ(d.parts.c3, 1e-15);
    EXPECT_NEAR(d.parts.c1, 10.80e-12, 0.01e-12);
}

TEST(LoopFilterSynthesis, PartsBelowAPicofaradOrAboveAFaradAreRefused) {
    // With this loop's gain a crossing at 20 MHz needs a total capacitance of
    // about |G(20 MHz)| / (2 pi 20 MHz) = 1.5 fF, and one at 0.1 Hz tens of
    // farads: neither is a circuit. C3 beside the VCO's input capacitance
    // only has to make the tuning node buildable.
    struct Case {
        const char* what;
        LoopCase loop;
        bool refused;
        const char* part; // named in the detail
    };
    const Case cases[] = {
        {"20 MHz", {20e6, 45.0, 200e6, 0.0}, true, " C1 of 2.7e-16F cannot be built"},
        {"0.1 Hz", {0.1, 45.0, 1.0, 0.0}, true, "F cannot"},
        {"C3 of 0.43 pF beside 4.5 pF", {100e3, 45.0, 1e6, 4.5e-12}, false, ""},
    };
    for (const Case& c : cases) {
        const auto zp = Place(c.loop);
        const double k = std::abs(ForwardGain(c.loop.lbw));
        std::string detail;
        const int passive = ThrownId(
            [&] {
                const auto d =
                    lf::SynthesisePassive(k, c.loop.lbw, zp.zero, zp.pole, c.loop.lastPole, c.loop.cin, {});
                EXPECT_NEAR(d.parts.c3 + c.loop.cin, 4.928e-12, 0.001e-12) << c.what;
            },
            &detail);
        EXPECT_EQ(passive, c.refused ? 210 : 0) << c.what;
        EXPECT_NE(detail.find(c.part), std::string::npos) << c.what << ": " << detail;
        const int active = ThrownId(
            [&] {
                lf::SynthesiseActive(k, c.loop.lbw, zp.zero, zp.pole, c.loop.lastPole, c.loop.cin, 1e3, 220,
                                     {});
            },
            &detail);
        EXPECT_EQ(active, c.refused ? 210 : 0) << c.what << ": " << detail;
    }
}

namespace {

// Active filter by nodal analysis: V0 has C1 and R1 + C2 to ground and feeds
// the op-amp input (no current); output G V0 drives R2 into C3'.
cd ActiveNodalZ(const lf::ActiveParts& p, double cin, double f) {
    const cd y0 = 1.0 / Cap(p.c1, f) + 1.0 / (p.r1 + Cap(p.c2, f));
    const double g = 1.0 + p.r4 / p.r3;
    const cd zc3 = Cap(p.c3 + cin, f);
    return g * (1.0 / y0) * zc3 / (p.r2 + zc3);
}

} // namespace

TEST(LoopFilterSynthesis, ActiveImpedanceAndNoiseMatchTheCircuit) {
    const lf::ActiveParts p{7e-12, 190e-12, 550e-12, 23e3, 1e3, 1e3, 220.0};
    const double cin = 5e-12;
    const lf::OpAmpNoise amp{8e-9, 1e-12, 100.0, 1e3};
    const auto k = lf::ActiveCoefficientsFrom(p, cin);
    const double g = 1.22;
    for (double f : {50.0, 1e3, 2e4, 1e5, 6e5, 3e6}) {
        const cd ref = ActiveNodalZ(p, cin, f);
        EXPECT_NEAR(std::abs(lf::ActiveImpedance(k, f) - ref) / std::abs(ref), 0.0, 1e-12) << f;
        // Noise sources one by one through the circuit.
        const double w = kTwoPi * f;
        const cd yc1 = 1.0 / Cap(p.c1, f), yb1 = 1.0 / (p.r1 + Cap(p.c2, f));
        const cd zp = 1.0 / (yc1 + yb1);
        const cd v0FromR1 = yb1 / (yc1 + yb1); // unit source in the R1 branch
        const double en2 = amp.voltageNoise * amp.voltageNoise * (1.0 + amp.voltageCorner / f);
        const double in2 = amp.currentNoise * amp.currentNoise * (1.0 + amp.currentCorner / f);
        const double atOutput = g * g * std::norm(v0FromR1) * lf::kFourKT * p.r1 // R1
                                + lf::kFourKT * p.r2                             // R2 in series
                                + std::pow(p.r4 / p.r3, 2) * lf::kFourKT * p.r3  // R3 at the inverting input
                                + lf::kFourKT * p.r4                             // R4 at the output
                                + g * g * en2                                    // input voltage noise
                                + in2 * std::norm(p.r4 + g * zp);                // input current noise
        const double rc = 1.0 + std::pow(w * p.r2 * (p.c3 + cin), 2);
        EXPECT_NEAR(lf::ActiveNoise(k, amp, f) / (atOutput / rc), 1.0, 1e-9) << f;
    }
    // The op-amp noise model alone (resistors off): at the voltage-noise
    // corner the density is twice the flat en^2, G^2 2 en^2 / (1 + (w t3)^2);
    // an ideal op-amp adds nothing.
    const bool off[4] = {true, true, true, true};
    const auto quiet = lf::ActiveCoefficientsFrom(p, cin, off);
    const lf::OpAmpNoise voltageOnly{8e-9, 0.0, 100.0, 0.0};
    const double rc100 = 1.0 + std::pow(kTwoPi * 100.0 * p.r2 * (p.c3 + cin), 2);
    EXPECT_NEAR(lf::ActiveNoise(quiet, voltageOnly, 100.0) / (g * g * 2.0 * 64e-18 / rc100), 1.0, 1e-12);
    EXPECT_EQ(lf::ActiveNoise(quiet, lf::OpAmpNoise{}, 100.0), 0.0);
    // Without a corner the voltage noise is flat.
    const lf::OpAmpNoise flat{8e-9, 0.0, 0.0, 0.0};
    EXPECT_NEAR(lf::ActiveNoise(quiet, flat, 1.0) * (1.0 + std::pow(kTwoPi * p.r2 * (p.c3 + cin), 2)),
                g * g * 64e-18, 1e-24);
}

TEST(LoopFilterSynthesis, ActiveDesignMeetsBandwidthAndMargin) {
    for (const LoopCase c : {LoopCase{100e3, 45.0, 1e6, 5e-12}, LoopCase{100e3, 45.0, 1e6, 0.0},
                             LoopCase{30e3, 60.0, 400e3, 10e-12}}) {
        const auto zp = Place(c);
        const double k = std::abs(ForwardGain(c.lbw));
        const auto d =
            lf::SynthesiseActive(k, c.lbw, zp.zero, zp.pole, c.lastPole, c.cin, 1000.0, 220.0, std::nullopt);
        ASSERT_FALSE(d.cinTooHigh);
        auto z = [&](double f) { return ActiveNodalZ(d.parts, c.cin, f); };
        EXPECT_NEAR(std::abs(ForwardGain(c.lbw) * z(c.lbw)), 1.0, 1e-9);
        EXPECT_NEAR(MarginAt(z, c.lbw), c.pm, 1e-6);
        const auto cross = lf::FindCrossing([&](double f) { return ForwardGain(f) * z(f); });
        ASSERT_TRUE(cross.converged);
        EXPECT_NEAR(cross.frequency / c.lbw, 1.0, 0.01);
        EXPECT_NEAR(cross.phaseMargin, c.pm, 0.5);
    }
    // Hand calculation of the first case: R2 = E12(min(1/(8 pi 241421 Hz 5 pF),
    // 1000)) = 1 k, C3' = 1/(2 pi 1 k 241421 Hz) = 659.2 pF, C3 = 654.2 pF;
    // Cs = G Q = C1 + C2 = 7.085 pF + 191.4 pF.
    const auto zp = Place(LoopCase{});
    const auto d = lf::SynthesiseActive(std::abs(ForwardGain(100e3)), 100e3, zp.zero, zp.pole, 1e6, 5e-12,
                                        1000.0, 220.0, {});
    EXPECT_EQ(d.parts.r2, 1000.0);
    EXPECT_NEAR(d.parts.c3, 1.0 / (kTwoPi * 1000.0 * zp.pole) - 5e-12, 1e-18);
    EXPECT_NEAR(d.parts.c1, 7.085e-12, 0.005e-12);
    EXPECT_NEAR(d.parts.c2, 191.4e-12, 0.1e-12);
    EXPECT_NEAR(d.parts.r1, 23.29e3, 10.0);
    // No VCO input capacitance: R2 is 1 kohm.
    const auto noCin = lf::SynthesiseActive(std::abs(ForwardGain(100e3)), 100e3, zp.zero, zp.pole, 1e6, 0.0,
                                            1000.0, 220.0, {});
    EXPECT_EQ(noCin.parts.r2, 1000.0);
    EXPECT_TRUE(noCin.r2Calculated);
}

TEST(LoopFilterSynthesis, ActiveFailuresAndGain) {
    const auto zp = Place(LoopCase{});
    const double k = std::abs(ForwardGain(100e3));
    EXPECT_EQ(ThrownId([&] { lf::SynthesiseActive(0.0, 100e3, zp.zero, zp.pole, 1e6, 0.0, 1e3, 220, {}); }),
              211);
    // No gain resistor to ground: the stage gain is undefined.
    EXPECT_EQ(ThrownId([&] { lf::SynthesiseActive(k, 100e3, zp.zero, zp.pole, 1e6, 0.0, 0.0, 220, {}); }),
              215);
    // A user R2 so large that C3' is below Cin: warned, C3 = 1e-18 F.
    const auto d = lf::SynthesiseActive(k, 100e3, zp.zero, zp.pole, 1e6, 5e-12, 1e3, 220, 1e6);
    EXPECT_TRUE(d.cinTooHigh);
    EXPECT_EQ(d.parts.c3, 1e-18);
    // A zero above the last pole would need a negative C2.
    std::string detail;
    EXPECT_EQ(ThrownId([&] { lf::SynthesiseActive(k, 100e3, 2e6, 3e6, 1e6, 0.0, 1e3, 220, {}); }, &detail),
              210);
    EXPECT_NE(detail.find("C2"), std::string::npos) << detail;
    // Stage gain: |Vt / (0.7 Vcp)|, at least 1.2.
    struct Case {
        double vt, vcp, gain, r4;
    } cases[] = {
        {2.5, 3.3, 1.2, 220.0},            // 1.08 -> minimum 1.2, R4 = E12(200) = 220
        {12.0, 3.3, 12.0 / 2.31, 3900.0},  // 5.195, R4 = E12(4195) = 3.9 k
        {-12.0, 3.3, 12.0 / 2.31, 3900.0}, // the magnitude counts
        {5.0, 0.0, 1.2, 220.0},            // no pump voltage known
    };
    for (const auto& c : cases) {
        const double g = lf::RequiredStageGain(c.vt, c.vcp);
        EXPECT_NEAR(g, c.gain, 1e-9);
        EXPECT_NEAR(lf::GainResistor(g, 1000.0), c.r4, 1e-9);
    }
}

namespace {

// The integrated filter by nodal analysis of each path (2 x 2 complex
// systems solved by Cramer's rule). Integrating path: I into node A with Cz;
// R2pi from A to B; C2pi at B. Proportional path: I into A with R1p || C1p;
// R2pl from A to B; C2pl at B. Returns V_B / I.
cd Solve2(cd a11, cd a12, cd a21, cd a22, cd b1, cd b2) {
    const cd det = a11 * a22 - a12 * a21;
    return (a11 * b2 - a21 * b1) / det; // the second unknown
}

cd IntegratingPath(const lf::IntegratedParts& p, double f, cd current, cd sourceInR2) {
    const cd ya = 1.0 / Cap(p.cz, f), yb = 1.0 / Cap(p.c2pi, f), g = 1.0 / p.r2pi;
    // A: ya Va + g (Va - Vb - e) = I ; B: g (Va - Vb - e) = yb Vb
    return Solve2(ya + g, -g, g, -(g + yb), current + g * sourceInR2, g * sourceInR2);
}

cd ProportionalPath(const lf::IntegratedParts& p, double f, cd current, cd sourceInR2) {
    const cd ya = 1.0 / p.r1p + 1.0 / Cap(p.c1p, f), yb = 1.0 / Cap(p.c2pl, f), g = 1.0 / p.r2pl;
    return Solve2(ya + g, -g, g, -(g + yb), current + g * sourceInR2, g * sourceInR2);
}

} // namespace

TEST(LoopFilterSynthesis, IntegratedImpedanceAndNoiseMatchTheCircuit) {
    const lf::IntegratedParts p{100e-6, 400e-12, 20e3, 20e-12, 10e-12, 40e3, 30e3, 8e-12};
    const double kvRatio = 0.3, icpRatio = 0.5;
    const auto k = lf::IntegratedCoefficientsFrom(p, kvRatio, icpRatio);
    for (double f : {100.0, 1e4, 1e5, 7e5, 1e7}) {
        const cd ref =
            IntegratingPath(p, f, 1.0, 0.0) + kvRatio * icpRatio * ProportionalPath(p, f, 1.0, 0.0);
        EXPECT_NEAR(std::abs(lf::IntegratedImpedance(k, f) - ref) / std::abs(ref), 0.0, 1e-12) << f;
        // Noise: R2pi's and R2pl's sources in series with them, R1p's as a
        // current 4kT / R1p into node A; the proportional path's voltage acts
        // on the VCO scaled by its Kv ratio.
        const double noise = std::norm(IntegratingPath(p, f, 0.0, 1.0)) * lf::kFourKT * p.r2pi +
                             kvRatio * kvRatio *
                                 (std::norm(ProportionalPath(p, f, 0.0, 1.0)) * lf::kFourKT * p.r2pl +
                                  std::norm(ProportionalPath(p, f, 1.0, 0.0)) * lf::kFourKT / p.r1p);
        EXPECT_NEAR(lf::IntegratedNoise(k, f) / noise, 1.0, 1e-9) << f;
    }
    // Switching R1p off removes exactly its share.
    const auto off = lf::IntegratedCoefficientsFrom(p, kvRatio, icpRatio, true);
    const double f = 3e4;
    const double r1pShare =
        kvRatio * kvRatio * std::norm(ProportionalPath(p, f, 1.0, 0.0)) * lf::kFourKT / p.r1p;
    EXPECT_NEAR((lf::IntegratedNoise(k, f) - lf::IntegratedNoise(off, f)) / r1pShare, 1.0, 1e-9);
}

TEST(LoopFilterSynthesis, ModeRowByDataRate) {
    const std::vector<double> drMax{10e3, 50e3, 200e3};
    struct Case {
        double rate;
        int row;
    } cases[] = {{1e3, 0}, {10e3, 0}, {10.001e3, 1}, {200e3, 2}, {1e6, 2}};
    for (const auto& c : cases) EXPECT_EQ(lf::SelectModeRow(drMax, c.rate), c.row) << c.rate;
    EXPECT_EQ(lf::SelectModeRow({}, 1e3), -1);
}

TEST(LoopFilterSynthesis, CrossingSearch) {
    // Ideal type-2 loop with a zero: A(f) = K (1 + j f/fz) / (j f)^2 ... in
    // closed form |A| = K sqrt(1 + (f/fz)^2) / f^2. For fz << fc,
    // |A| ~ K / (fz f), so fc ~ K / fz; solved exactly below by bisection of
    // the closed form (independent of the program's search).
    struct Case {
        double k, fz;
        // The last one crosses near 20 Hz, below where the search starts.
    } cases[] = {{1e9, 1e3}, {4e4, 10.0}, {5e13, 1e6}, {20.0, 1.0}};
    for (const auto& c : cases) {
        auto a = [&](double f) { return c.k * cd(1.0, f / c.fz) / (j * f * j * f); };
        double lo = 1e-3, hi = 1e10;
        for (int i = 0; i < 200; ++i) {
            const double mid = std::sqrt(lo * hi);
            (std::abs(a(mid)) > 1.0 ? lo : hi) = mid;
        }
        const auto cross = lf::FindCrossing(a);
        ASSERT_TRUE(cross.converged) << c.k;
        EXPECT_NEAR(cross.frequency / lo, 1.0, 0.01) << c.k;
        EXPECT_NEAR(cross.phaseMargin, std::atan(lo / c.fz) * 180.0 / lf::kPi, 0.5) << c.k;
    }
    // Still above 0 dB at 1 GHz: no crossing (the caller warns), not an error.
    EXPECT_FALSE(lf::FindCrossing([](double f) { return cd(1e30 / f, 0.0); }).converged);
    // Exactly zero gain: error 211.
    EXPECT_EQ(ThrownId([] { lf::FindCrossing([](double) { return cd(0.0, 0.0); }); }), 211);
    // Not a number: no crossing instead of a NaN bandwidth.
    EXPECT_FALSE(lf::FindCrossing([](double) { return cd(std::nan(""), 0.0); }).converged);
}

TEST(LoopFilterSynthesis, SnappedDesignStaysNearTheTarget) {
    // Build snaps resistors to E24 (steps of 10^(1/24), so within +-4.9 %) and
    // capacitors to E12 (within +-10 %). The crossing of a -20..-40 dB/decade
    // loop moves by at most that much in frequency, and the margin by a few
    // degrees: we allow 10 % and 3 degrees and check both filters.
    const auto zp = Place(LoopCase{});
    const double k = std::abs(ForwardGain(100e3));
    auto p = lf::SynthesisePassive(k, 100e3, zp.zero, zp.pole, 1e6, 0.0, std::nullopt).parts;
    p = {RoundToPreferred(2, p.c1), RoundToPreferred(2, p.c2), RoundToPreferred(2, p.c3),
         RoundToPreferred(3, p.r1), RoundToPreferred(3, p.r2)};
    auto cross = lf::FindCrossing([&](double f) { return ForwardGain(f) * PassiveNodalZ(p, 0.0, f); });
    EXPECT_NEAR(cross.frequency / 100e3, 1.0, 0.10);
    EXPECT_NEAR(cross.phaseMargin, 45.0, 3.0);

    auto a = lf::SynthesiseActive(k, 100e3, zp.zero, zp.pole, 1e6, 5e-12, 1e3, 220, {}).parts;
    a = {RoundToPreferred(2, a.c1), RoundToPreferred(2, a.c2), RoundToPreferred(2, a.c3),
         RoundToPreferred(3, a.r1), RoundToPreferred(3, a.r2), RoundToPreferred(3, a.r3),
         RoundToPreferred(3, a.r4)};
    cross = lf::FindCrossing([&](double f) { return ForwardGain(f) * ActiveNodalZ(a, 5e-12, f); });
    EXPECT_NEAR(cross.frequency / 100e3, 1.0, 0.10);
    EXPECT_NEAR(cross.phaseMargin, 45.0, 3.0);
}
