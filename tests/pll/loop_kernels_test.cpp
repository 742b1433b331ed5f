// The loop transfer and noise kernels against closed forms of PLL theory.
//
// The reference loop of most tests is the textbook second-order type-2
// charge-pump loop: filter Z(s) = R + 1/(sC) (s = j 2 pi f), pump Kpd = Icp/2pi
// A/rad, VCO Ko = 2 pi Kv rad/s/V, divider N. Its closed-loop response is
// (Gardner, "Phaselock Techniques", 3rd ed., ch. 2; Best, "Phase-Locked Loops")
//   H(s) = (2 zeta wn s + wn^2) / (s^2 + 2 zeta wn s + wn^2),
//   wn^2 = Kpd Ko / (N C) = Icp Kv / (N C),   zeta = wn R C / 2,
// and its error response 1 - H(s) = s^2 / (s^2 + 2 zeta wn s + wn^2).

#include "pll/loop_kernels.h"

#include "synthetic_loop.h"

#include "framework/recalc_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using synthloop::kPi;
using synthloop::ReferenceLoop;

double Db(double x) {
    return 10.0 * std::log10(x);
}

// Runs PhaseNoiseAt at f: {total, VCO, Ref, Chip, Loop Filter} in dBc/Hz.
std::array<double, 5> NoiseAt(const LoopValues& v, const LoopParts& p, double f) {
    double rec[6] = {f, 0, 0, 0, 0, 0};
    PhaseNoiseAt(v, p, rec);
    return {rec[1], rec[2], rec[3], rec[4], rec[5]};
}

TEST(LoopKernels, ClosedLoopOfASecondOrderTypeTwoLoopMatchesTheTextbookResponse) {
    ReferenceLoop loop;
    // A flat reference density S makes the Ref contributor S (N/R)^2 |H|^2,
    // a flat VCO density makes the VCO contributor S |1 - H|^2.
    loop.parts.ref = [](double) { return -100.0; };
    loop.parts.vco = [](double) { return -100.0; };
    LoopSweepState s;
    ComputeLoopSweep(s, loop.values, loop.parts, 10.0, 1e6, 20);
    ASSERT_EQ(s.count, 101);
    const double nr2 = 100.0 * 100.0;
    for (int i = 0; i < s.count; ++i) {
        const double f = s.frequency[i];
        const ComplexD h = s.loop[i] / (1.0 + s.loop[i]);
        EXPECT_NEAR(std::norm(h), loop.ClosedSquared(f), 1e-9 * loop.ClosedSquared(f)) << f;
        EXPECT_NEAR(Db(s.contributors[LoopSweepState::kRef][i]), -100.0 + Db(nr2 * loop.ClosedSquared(f)),
                    1e-6)
            << f;
        EXPECT_NEAR(Db(s.contributors[LoopSweepState::kVco][i]), -100.0 + Db(loop.ErrorSquared(f)), 1e-6)
            << f;
    }
    // Single offsets through the point operation: below, at, and above the
    // natural frequency, and far outside. At f = fn the textbook response of
    // zeta = 0.707 is |H|^2 = (1 + 4 zeta^2) / (4 zeta^2) = 1.5 (+1.76 dB).
    struct Case {
        double f;
        double closedDb;
    };
    const Case cases[] = {{0.1 * loop.fn, Db(loop.ClosedSquared(0.1 * loop.fn))},
                          {loop.fn, Db(1.5)},
                          {3.0 * loop.fn, Db(loop.ClosedSquared(3.0 * loop.fn))},
                          {30.0 * loop.fn, Db(loop.ClosedSquared(30.0 * loop.fn))}};
    for (const Case& c : cases) {
        const auto r = NoiseAt(loop.values, loop.parts, c.f);
        EXPECT_NEAR(r[2], -100.0 + 40.0 + c.closedDb, 1e-6) << c.f;
    }
}

TEST(LoopKernels, InBandFloorFollowsTheChipFigureOfMerit) {
    // Far inside the bandwidth |H| -> 1 and the chip's noise reaches the
    // output as FOM + 10 log fPD + 20 log N (the normalised in-band floor),
    // less 20 log D behind an output divider D.
    struct Case {
        double fom, fPD, n, d;
    };
    const Case cases[] = {
        {-210.0, 1e6, 1000.0, 1.0}, {-218.0, 200e3, 4340.0, 1.0}, {-210.0, 1e6, 1000.0, 2.0}};
    for (const Case& c : cases) {
        ReferenceLoop loop;
        loop.values.fom = c.fom;
        loop.values.pdFrequency = c.fPD;
        loop.values.totalRatio = c.n;
        loop.values.outputScale = c.d;
        // Keep wn where it was: C scales with 1 / N.
        loop.parts.c = 10e-9 * 1000.0 / c.n;
        loop.parts.r = 2.0 * loop.zeta / (loop.wn * loop.parts.c);
        const double expected = c.fom + 10 * std::log10(c.fPD) + 20 * std::log10(c.n) - 20 * std::log10(c.d);
        const auto r = NoiseAt(loop.values, loop.parts, loop.fn / 1000.0);
        EXPECT_NEAR(r[3], expected, 0.001) << c.n;
        EXPECT_NEAR(r[0], expected, 0.001) << "the chip dominates";
        LoopSweepState s;
        ComputeLoopSweep(s, loop.values, loop.parts, 1.0, 1e6, 10);
        EXPECT_NEAR(Db(s.contributors[LoopSweepState::kChip][0]), expected, 0.001);
        EXPECT_NEAR(Db(s.chipFloor), c.fom + 10 * std::log10(c.fPD), 1e-9);
    }
}

TEST(LoopKernels, ReferenceAndVcoContributionsFarInsideAndOutsideTheBandwidth) {
    ReferenceLoop loop;
    loop.parts.ref = [](double) { return -140.0; };
    loop.parts.vco = [](double f) { return -60.0 - 20.0 * std::log10(f / 1e3); }; // 1/f^2 VCO
    const double inside = loop.fn / 100.0;
    const double outside = loop.fn * 100.0;
    const auto in = NoiseAt(loop.values, loop.parts, inside);
    const auto out = NoiseAt(loop.values, loop.parts, outside);
    // Inside: the reference multiplied by N/R (here 100, +40 dB) passes whole;
    // the VCO is suppressed by |1 - H|^2 -> (w / wn)^4.
    EXPECT_NEAR(in[2], -140.0 + 40.0, 0.01);
    const double vcoInside = -60.0 - 20.0 * std::log10(inside / 1e3);
    EXPECT_NEAR(in[1], vcoInside + 40.0 * std::log10(inside / loop.fn), 0.01);
    // Outside: the VCO passes whole; the reference falls with
    // |H|^2 -> (2 zeta wn / w)^2.
    const double vcoOutside = -60.0 - 20.0 * std::log10(outside / 1e3);
    EXPECT_NEAR(out[1], vcoOutside, 0.01);
    EXPECT_NEAR(out[2], -140.0 + 40.0 + Db(4 * loop.zeta * loop.zeta) + 20 * std::log10(loop.fn / outside),
                0.01);
}

TEST(LoopKernels, OutputDividerLowersContributorsBySixDbAndTheVcoFloorByThree) {
    ReferenceLoop loop;
    loop.values.fom = -210.0;
    loop.parts.ref = [](double) { return -130.0; };
    loop.parts.vco = [](double) { return -150.0; };
    loop.parts.vcoFloor = -150.0;
    LoopSweepState one, two;
    ComputeLoopSweep(one, loop.values, loop.parts, 100.0, 1e6, 10);
    loop.values.outputScale = 2.0;
    ComputeLoopSweep(two, loop.values, loop.parts, 100.0, 1e6, 10);
    const double sixDb = 20 * std::log10(2.0); // 6.0206
    for (int i = 0; i < one.count; ++i) {
        for (int c : {LoopSweepState::kRef, LoopSweepState::kChip})
            EXPECT_NEAR(Db(one.contributors[c][i]) - Db(two.contributors[c][i]), sixDb, 1e-9);
    }
    // Far outside the loop the VCO density equals its floor, and the floor
    // part drops by 10 log 2 = 3.01 dB only.
    const int last = one.count - 1;
    EXPECT_NEAR(Db(one.contributors[LoopSweepState::kVco][last]) -
                    Db(two.contributors[LoopSweepState::kVco][last]),
                10 * std::log10(2.0), 0.01);
    EXPECT_NEAR(Db(one.vcoFloor) - Db(two.vcoFloor), 10 * std::log10(2.0), 1e-9);
    // The total is the sum of the contributors.
    for (int i = 0; i < two.count; ++i) {
        double sum = 0;
        for (const auto& c : two.contributors) sum += c[i];
        EXPECT_DOUBLE_EQ(two.total[i], sum);
    }
}

TEST(LoopKernels, VcoNoiseOffAndZeroDensitiesStayClearOfLogarithmsOfZero) {
    ReferenceLoop loop;
    loop.parts.vcoOff = true;
    loop.parts.vco = [](double) { return -80.0; }; // ignored while off
    loop.values.fom = -300.0;
    LoopSweepState s;
    ComputeLoopSweep(s, loop.values, loop.parts, 1e3, 1e7, 10);
    for (int i = 0; i < s.count; ++i) EXPECT_LT(s.contributors[LoopSweepState::kVco][i], 1e-29);
    const auto r = NoiseAt(loop.values, loop.parts, 1e4);
    EXPECT_EQ(r[1], 0.0); // VCO: exactly zero is written as 0
    EXPECT_EQ(r[2], 0.0); // Ref of -300 dBc/Hz
    EXPECT_EQ(r[3], 0.0); // Chip with FOM -300
    EXPECT_EQ(r[4], 0.0); // no filter noise
    EXPECT_EQ(r[0], 0.0);
    EXPECT_TRUE(std::isfinite(s.lowK) && std::isfinite(s.highK));
}

TEST(LoopKernels, LoopFilterNoiseReachesTheOutputAsFrequencyModulation) {
    // A noise voltage v at the tuning input (density Sv, V^2/Hz) moves the
    // phase by Kv v / f rad per Hz of offset; the single-sideband density is
    // half the phase density: L = Sv Kv^2 / (2 f^2), times |1 - H|^2.
    ReferenceLoop loop;
    const double sv = 1.6008e-20 * 1000.0; // 4kTR of 1 kohm
    loop.parts.filterNoise = [sv](double) { return sv; };
    for (double f : {loop.fn / 10, loop.fn, loop.fn * 20}) {
        const auto r = NoiseAt(loop.values, loop.parts, f);
        EXPECT_NEAR(r[4], Db(sv * 1e14 / (2 * f * f) * loop.ErrorSquared(f)), 1e-6) << f;
    }
}

// A sweep with a hand-made total density, for the band operations.
LoopSweepState SyntheticSweep(double fmin, double fmax, int ppd, const std::function<double(double)>& total) {
    LoopSweepState s;
    s.SetSweep(fmin, fmax, ppd);
    for (int i = 0; i < s.count; ++i) s.total[i] = total(s.frequency[i]);
    s.values.pdFrequency = 1e9; // spurs far outside every band
    return s;
}

TEST(LoopKernels, IntegratedPhaseNoiseOfFlatAndInverseSquareDensities) {
    const double c = 1e-10;
    // Flat L = c: integral c (b - a). Inverse square L = c f0^2 / f^2:
    // integral c f0^2 (1/a - 1/b). Band ends fall between sweep points; the
    // power-law interpolation is exact for both shapes.
    const LoopSweepState flat = SyntheticSweep(1e3, 1e7, 10, [c](double) { return c; });
    const LoopSweepState inv = SyntheticSweep(1e3, 1e7, 10, [c](double f) { return c * 1e6 / (f * f); });
    struct Case {
        double a, b;
    };
    for (const Case& k : {Case{1e4, 1e5}, Case{1.7e4, 3.25e4}, Case{1.23e3, 9.1e6}, Case{2e4, 2.1e4}}) {
        int status = -1;
        EXPECT_NEAR(IntegratePhaseNoise(flat, k.a, k.b, status), c * (k.b - k.a), 1e-9 * c * (k.b - k.a));
        EXPECT_EQ(status, 0);
        const double exact = c * 1e6 * (1 / k.a - 1 / k.b);
        EXPECT_NEAR(IntegratePhaseNoise(inv, k.a, k.b, status), exact, 1e-9 * exact);
        EXPECT_EQ(status, 0);
    }
    // Partial and missing coverage.
    int status = 0;
    EXPECT_NEAR(IntegratePhaseNoise(flat, 100.0, 1e4, status), c * (1e4 - 1e3), 1e-20);
    EXPECT_EQ(status, kBandStartRaised);
    EXPECT_NEAR(IntegratePhaseNoise(flat, 1e6, 1e8, status), c * (1e7 - 1e6), 1e-15);
    EXPECT_EQ(status, kBandEndBeyond);
    EXPECT_NEAR(IntegratePhaseNoise(flat, 10.0, 1e8, status), c * (1e7 - 1e3), 1e-15);
    EXPECT_EQ(status, kBandStartRaised | kBandEndBeyond);
    EXPECT_EQ(IntegratePhaseNoise(flat, 2e7, 3e7, status), 0.0);
    EXPECT_EQ(status, kBandOutside);
    EXPECT_EQ(IntegratePhaseNoise(flat, 10.0, 100.0, status), 0.0);
    EXPECT_EQ(status, kBandOutside);
}

TEST(LoopKernels, ResidualFmOfFlatAndInverseSquareDensities) {
    // Residual FM = sqrt(2 integral f^2 L(f) df): for L = c,
    // sqrt(2 c (b^3 - a^3) / 3); for L = c f0^2 / f^2, sqrt(2 c f0^2 (b - a)).
    const double c = 1e-12;
    const LoopSweepState flat = SyntheticSweep(10.0, 1e6, 10, [c](double) { return c; });
    const LoopSweepState inv = SyntheticSweep(10.0, 1e6, 10, [c](double f) { return c * 1e6 / (f * f); });
    for (auto [a, b] : {std::pair{300.0, 5000.0}, std::pair{50.0, 15e3}}) {
        int status = -1;
        const double flatFm = std::sqrt(2 * c * (b * b * b - a * a * a) / 3);
        EXPECT_NEAR(IntegrateResidualFM(flat, a, b, status), flatFm, 1e-9 * flatFm);
        EXPECT_EQ(status, 0);
        const double invFm = std::sqrt(2 * c * 1e6 * (b - a));
        EXPECT_NEAR(IntegrateResidualFM(inv, a, b, status), invFm, 1e-9 * invFm);
    }
}

TEST(LoopKernels, CarrierRecoveryWeightingMatchesItsClosedForms) {
    // (1) Only the recovery loop: fd far away, zeta = 1/sqrt(2), so
    // H_cr = f^4 / (f^4 + fn^4), and L = c / f^4. Then
    // integral_0^inf c / (f^4 + fn^4) df = c pi / (2 sqrt(2) fn^3)
    // (Gradshteyn & Ryzhik 3.241). With zeta = 1/sqrt(2),
    // m = sqrt(sqrt(2) + 1), so Bcr = fn m puts the natural frequency at fn.
    {
        const double fn = 1e4;
        const double c = 1e-3;
        const double zeta = 1 / std::sqrt(2.0);
        const double bcr = fn * std::sqrt(std::sqrt(2.0) + 1.0);
        const LoopSweepState s =
            SyntheticSweep(fn / 1e3, fn * 1e3, 100, [c](double f) { return c / (f * f * f * f); });
        int status = -1;
        const double j = CarrierRecoveryJitter(s, 3, bcr, zeta, 1e12, status);
        const double exact = std::sqrt(2 * c * kPi / (2 * std::sqrt(2.0) * fn * fn * fn));
        EXPECT_NEAR(j, exact, 0.002 * exact);
        EXPECT_EQ(status, kBandEndBeyond); // 1.25 fd lies far beyond the sweep
    }
    // (2) Only the data filter: the recovery loop far below the sweep
    // (H_cr -> 1), flat L = c. integral_0^inf c / (1 + (f/fd)^(2n)) df =
    // c fd (pi / 2n) / sin(pi / 2n), which for n = 3 is c fd pi / 3.
    {
        const double fd = 32e3;
        const double c = 1e-11;
        const LoopSweepState s = SyntheticSweep(1.0, 1e8, 50, [c](double) { return c; });
        for (int order : {1, 2, 3, 5}) {
            int status = -1;
            const double j = CarrierRecoveryJitter(s, order, 1e-3, 0.7071, fd, status);
            const double x = kPi / (2 * order);
            const double exact = std::sqrt(2 * c * fd * x / std::sin(x));
            EXPECT_NEAR(j, exact, 0.003 * exact) << order;
            EXPECT_EQ(status, kBandStartRaised);
        }
    }
    // Out of the sweep altogether.
    const LoopSweepState s = SyntheticSweep(1e6, 1e7, 10, [](double) { return 1e-12; });
    int status = 0;
    EXPECT_EQ(CarrierRecoveryJitter(s, 3, 6400, 0.7071, 32000, status), 0.0);
    EXPECT_EQ(status, kBandOutside);
}

TEST(LoopKernels, LeakageSpursFollowTheFirstPrinciplesLevel) {
    // A leakage I drained between pump pulses makes k-th pump harmonics of
    // 2 I peak; through Z they frequency-modulate the VCO with the index
    // beta = 2 Kv I |Z| / (k fPD), and each first sideband is (beta/2)^2 =
    // (Kv I |Z(k fPD)| / (k fPD))^2 relative to the carrier, less 20 log D
    // behind an output divider.
    ReferenceLoop loop;
    loop.values.leakage = 1e-9;
    loop.parts.opAmpOffset = -0.5e-9; // its magnitude adds to the leakage
    for (double d : {1.0, 2.0}) {
        loop.values.outputScale = d;
        LoopSweepState s;
        ComputeLoopSweep(s, loop.values, loop.parts, 1e3, 1e7, 10);
        ASSERT_EQ(s.spurPower.size, 10);
        for (int k = 1; k <= 10; ++k) {
            const double fk = k * 1e6;
            const double z = std::abs(ComplexD(loop.parts.r, -1.0 / (2 * kPi * fk * loop.parts.c)));
            const double beta2 = std::pow(1e7 * 1.5e-9 * z / fk, 2);
            EXPECT_NEAR(s.spurPower[k - 1], beta2 / (d * d), 1e-9 * beta2) << k;
        }
        EXPECT_NEAR(s.leakageRatio, 1.5e-6 * 1.5e-6, 1e-24);
        // The band integral counts the spurs inside it (first spur at 1 MHz).
        int status = 0;
        const double with = IntegratePhaseNoise(s, 0.9e6, 1.1e6, status);
        LoopSweepState quiet = s;
        for (int k = 0; k < quiet.spurPower.size; ++k) quiet.spurPower[k] = 0.0;
        EXPECT_NEAR(with - IntegratePhaseNoise(quiet, 0.9e6, 1.1e6, status), s.spurPower[0],
                    1e-6 * s.spurPower[0]);
    }
    // No leakage and no op-amp: no spurs at all.
    loop.values.leakage = 0.0;
    loop.parts.opAmpOffset = 0.0;
    LoopSweepState s;
    ComputeLoopSweep(s, loop.values, loop.parts, 1e3, 1e7, 10);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(s.spurPower[k], 0.0);
        EXPECT_DOUBLE_EQ(DensityToDb(s.spurPower[k]), -300.0);
    }
}

TEST(LoopKernels, ModulationResponseUsesTheAnalyserBinsAndContinuesBeyondTheSweep) {
    ReferenceLoop loop;
    LoopSweepState s;
    ComputeLoopSweep(s, loop.values, loop.parts, 1e3, 1e6, 10);
    // The sweep's own points lie on the grid of df = 1 kHz: 1, 10, 100 kHz.
    Vector<std::complex<float>> h;
    FillModulationResponse(s, h, 4097, 1e3);
    ASSERT_EQ(h.size, 4097);
    EXPECT_EQ(h[0], std::complex<float>(1.0f, 0.0f)); // DC passes whole
    auto closed = [&](int i) { return s.loop[i] / (1.0 + s.loop[i]); };
    for (int i : {0, 10, 20}) {
        const int bin = static_cast<int>(std::lround(s.frequency[i] / 1e3));
        EXPECT_NEAR(std::abs(ComplexD(h[bin]) - closed(i)), 0.0, 1e-6) << bin;
        EXPECT_NEAR(std::norm(ComplexD(h[bin])), loop.ClosedSquared(bin * 1e3), 1e-5);
    }
    // Beyond 1 MHz the response follows the power law of the last two points,
    // without a step at the end of the sweep.
    const double lastK =
        std::log(std::abs(closed(s.count - 2)) / std::abs(closed(s.count - 1))) / std::log(s.Ratio());
    EXPECT_NEAR(std::abs(h[2000]), std::abs(closed(s.count - 1)) / std::pow(2.0, lastK), 1e-6);
    EXPECT_NEAR(std::abs(h[1001]), std::abs(closed(s.count - 1)), 2e-3 * std::abs(closed(s.count - 1)));
    // Below the first point: a straight line from 1 at DC.
    LoopSweepState high;
    ComputeLoopSweep(high, loop.values, loop.parts, 4e3, 1e6, 10);
    FillModulationResponse(high, h, 5, 1e3);
    const ComplexD h0 = high.loop[0] / (1.0 + high.loop[0]);
    for (int k = 1; k < 5; ++k)
        EXPECT_NEAR(std::abs(ComplexD(h[k]) - (1.0 + (k / 4.0) * (h0 - 1.0))), 0.0, 1e-6);
}

TEST(LoopKernels, NoiseDensityOnTheAnalyserGridUsesPowerLawTails) {
    // L = c / f^2 over 1 kHz .. 1 MHz: the tails continue it exactly.
    const double c = 1e-4;
    LoopSweepState s = SyntheticSweep(1e3, 1e6, 10, [c](double f) { return c / (f * f); });
    ComputeTails(s);
    EXPECT_NEAR(s.lowK, 2.0, 1e-9);
    EXPECT_NEAR(s.highK, 2.0, 1e-9);
    Vector<float> out;
    FillPhaseNoiseDensity(s, out, 4000, 500.0); // 500 Hz .. 2 MHz
    ASSERT_EQ(out.size, 4000);
    for (int i : {0, 1, 2000, 2500, 3999}) { // 500 Hz, 1 kHz (the first point), beyond 1 MHz
        const double f = (i + 1) * 500.0;
        EXPECT_NEAR(out[i], c / (f * f), 1e-5 * c / (f * f)) << f;
    }
    // Inside the sweep: linear interpolation in f between neighbouring points.
    const int j = 7;
    const double fa = s.frequency[j], fb = s.frequency[j + 1];
    const int bin = static_cast<int>(std::ceil(fa / 500.0));
    const double f = bin * 500.0;
    const double t = (f - fa) / (fb - fa);
    EXPECT_NEAR(out[bin - 1], (1 - t) * s.total[j] + t * s.total[j + 1], 1e-6 * s.total[j]);

    // A zero at either end gives no tail and no NaN.
    s.total[0] = 0.0;
    s.total[s.count - 1] = 0.0;
    ComputeTails(s);
    FillPhaseNoiseDensity(s, out, 4000, 500.0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[3999], 0.0f);
    for (int i = 0; i < out.size; ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
}

TEST(LoopKernels, MissingFilterAndMissingDividersAreHandled) {
    ReferenceLoop loop;
    loop.parts.filter = false; // Z = 1 + 0j
    LoopSweepState s;
    ComputeLoopSweep(s, loop.values, loop.parts, 1e3, 1e5, 10);
    const ComplexD g = loop.values.icp / (2 * kPi) * loop.values.kv / ComplexD(0.0, 1e3 * 1000.0);
    EXPECT_NEAR(std::abs(s.loop[0] - g), 0.0, 1e-12);
    loop.values.pdFrequency = 0.0;
    EXPECT_THROW(ComputeLoopSweep(s, loop.values, loop.parts, 1e3, 1e5, 10), XRecalc);
}

} // namespace
