// The transient simulation against textbook charge-pump PLL theory, with
// analytic stand-ins for the loop filter, the VCO and the lock detector, and
// the integration context's and the sampler's own rules.

#include "framework/recalc_manager.h"
#include "pll/integration_context.h"
#include "pll/trace_decimation.h"
#include "pll/transient_sim.h"
#include "tests/support/analytic_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qwtest::LoopParts;

// fPD 1 MHz, N 100, Icp 1 mA, Kv 10 MHz/V. With Z = R + 1/(sC) the closed loop
// is s^2 + (Icp Kv R / N) s + Icp Kv / (N C) (Gardner, "Phaselock Techniques",
// charge-pump PLL): wn^2 = Icp Kv / (N C), zeta = (R / 2) sqrt(Icp Kv C / N).
// For fn = 10 kHz and zeta = 0.707: C = 25.33 nF, R = 888 ohm.
constexpr double kFpd = 1e6, kN = 100, kIcp = 1e-3, kKv = 10e6;

TransientSetup ChannelChange(double fStart, double stop) {
    TransientSetup s;
    s.pdFrequency = kFpd;
    s.stopTime = stop;
    s.maxTimestep = 0.2 / kFpd;
    s.totalRatio = kN;
    s.outputScale = 1;
    s.targetVcoFrequency = kN * kFpd;
    s.startVcoFrequency = fStart;
    s.icp = kIcp;
    return s;
}

double Wn(const LoopParts& p) {
    return std::sqrt(kIcp * kKv / (kN * p.c1));
}
double Zeta(const LoopParts& p) {
    return p.r / 2 * std::sqrt(kIcp * kKv * p.c1 / kN);
}

} // namespace

TEST(IntegrationContext, StartChecksThePlainLimits) {
    IntegrationContext c;
    EXPECT_THROW(c.Start(5.0005), XRecalc);
    IntegrationContext below;
    below.lowerLimit = 0.5;
    below.Start(0.3);
    EXPECT_EQ(below.lowerLimit, 0);
    below.dt = 1e-6;
    EXPECT_EQ(below.CheckRange(0.5005), 1);
    EXPECT_EQ(below.lowerLimit, 0); // not yet above 0.501
    EXPECT_EQ(below.CheckRange(0.502), 1);
    EXPECT_EQ(below.lowerLimit, 0.5);
    IntegrationContext negative;
    try {
        negative.Start(-0.1);
        FAIL();
    } catch (const XRecalc& e) {
        EXPECT_EQ(e.messageId, 216);
        EXPECT_NE(std::string(e.message).find("Volts is out of Phase Detector Range"), std::string::npos);
    }
}

TEST(IntegrationContext, ClampsRejectsAndProposesRetries) {
    IntegrationContext c;
    c.Start(4.99);
    EXPECT_EQ(c.CheckRange(5.0008), 1); // inside the margin: clamped high
    EXPECT_EQ(c.rangeState, IntegrationContext::kClampedHigh);
    EXPECT_EQ(c.CheckLeaveClamp(+1e-3), 1);
    EXPECT_EQ(c.CheckLeaveClamp(-1e-3), 0);
    EXPECT_EQ(c.rangeState, IntegrationContext::kInRange);

    IntegrationContext o;
    o.Start(4.8);
    o.dt = 1e-6;
    EXPECT_EQ(o.CheckRange(5.2), 0); // overshoot: retry at the bound, (5 - 4.8) / (5.2 - 4.8) of the step
    EXPECT_EQ(o.reject, 1);
    EXPECT_NEAR(o.retryStep, 0.5e-6, 1e-15);
    o.retries = 3; // the third retry aims 15 % short
    o.CheckRange(5.2);
    EXPECT_NEAR(o.retryStep, 0.5e-6 * 0.85, 1e-15);
    o.retries = 21;
    o.CheckRange(5.2);
    EXPECT_NEAR(o.retryStep, 0.5e-6, 1e-15); // dt / 2
}

TEST(IntegrationContext, PumpCurrentFollowsTheDetector) {
    IntegrationContext c;
    c.icp = 1e-3;
    c.leakage = 1e-9 + 10e-9; // leakage plus an op-amp offset
    c.SetPFDState(IntegrationContext::kUp);
    EXPECT_DOUBLE_EQ(c.pumpCurrent, 1e-3 + 11e-9);
    EXPECT_EQ(c.lockDetectLevel, c.unlockedLevel);
    c.SetPFDState(IntegrationContext::kIdle);
    EXPECT_DOUBLE_EQ(c.pumpCurrent, 11e-9);
    EXPECT_EQ(c.lockDetectLevel, c.lockedLevel);
    c.SetPFDState(IntegrationContext::kDown);
    EXPECT_DOUBLE_EQ(c.pumpCurrent, 11e-9 - 1e-3);
}

TEST(VectorSampler, DirectModeThinsToTheSpacing) {
    std::vector<double> x(3), y(3);
    VectorSampler s;
    s.SetDirect(&x, 1e-6);
    s.AddYVector(&y);
    for (double t : {0.0, 0.4e-6, 0.8e-6, 1.2e-6, 1.5e-6}) EXPECT_EQ(s.AddPoint(t), 1);
    EXPECT_EQ(x, (std::vector<double>{0, 0.8e-6, 1.5e-6}));
    EXPECT_EQ(s.Index(), 2);
    EXPECT_EQ(s.AddPoint(3e-6), 0); // full: a new slot is refused
    EXPECT_EQ(x[2], 1.5e-6);
}

TEST(VectorSampler, DecimatingModeCommitsEveryBinTheSampleSpans) {
    std::vector<double> x(2000), y(2000);
    VectorSampler s;
    s.SetDecimating(&x, 0, 1e-3, 1000); // h = 0.5 us
    s.AddYVector(&y);
    s.AddMinMaxX(0);
    s.AddMinMaxY(3, 0);
    s.AddMinMaxX(0.3e-6);
    s.AddMinMaxY(-1, 0);
    s.AddMinMaxX(1.0e-6); // closes the first interval
    EXPECT_EQ(s.BinCount(), 1);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(x[1], 0.5e-6);
    EXPECT_EQ(y[0], -1);
    EXPECT_EQ(y[1], 3);
    s.AddMinMaxY(7, 0);
    s.AddMinMaxX(10.0e-6); // a long step spans the 1 us bins 1 .. 9: the axis follows
    EXPECT_EQ(s.BinCount(), 10);
    EXPECT_DOUBLE_EQ(x[8], 4e-6);
    EXPECT_EQ(y[2], 7);
    EXPECT_EQ(y[19], 7); // empty bins hold the last value, not +-1e300
}

TEST(TransientPlan, SizesFromTheRunLength) {
    // fPD 1 MHz, 50 us, 200 ns: ts 100 ns, 50 cycles, (10 + 4) x 50 slots, direct.
    TransientPlan a = PlanTransient(1e6, 50e-6, 200e-9);
    EXPECT_EQ(a.cycles, 50);
    EXPECT_NEAR(a.sampleInterval, 100e-9, 1e-18);
    EXPECT_EQ(a.capacity, 700);
    EXPECT_FALSE(a.decimate);
    EXPECT_EQ(a.iterationLimit, 1000);
    // 10 ms: ts = 50 x 1.01 x 200 ns = 10.1 us, (1 + 4) x 10000 slots, decimated.
    TransientPlan b = PlanTransient(1e6, 10e-3, 200e-9);
    EXPECT_NEAR(b.sampleInterval, 10.1e-6, 1e-15);
    EXPECT_EQ(b.capacity, 50000);
    EXPECT_TRUE(b.decimate);
}

TEST(TransientSimulation, SmallStepFollowsTheLinearStepResponse) {
    LoopParts parts; // second-order type-2 loop
    const double delta = 100e3;
    TransientSimulation sim(parts, ChannelChange(kN * kFpd - delta, 200e-6));
    const TransientResult r = sim.Run();
    ASSERT_EQ(r.outcome, TransientOutcome::Complete);
    ASSERT_GT(r.traces.time.size(), 100u);

    // Frequency error of a type-2 second-order loop to a frequency step:
    // e(t) = exp(-a t) [cos(wd t) - a / wd sin(wd t)], a = zeta wn. Between pump
    // pulses the VCO sees only the capacitor's voltage, without the R Icp
    // theta_e / 2 pi of the proportional path; with theta_e = 2 pi delta / N
    // times the integral of e, exp(-a t) sin(wd t) / wd, and Kv R Icp / N =
    // 2 zeta wn, the idle frequency is
    // fT - delta [e(t) + 2 zeta wn exp(-a t) sin(wd t) / wd].
    const double wn = Wn(parts), z = Zeta(parts), wd = wn * std::sqrt(1 - z * z), a = z * wn;
    int checked = 0;
    for (double at : {10e-6, 20e-6, 30e-6, 50e-6, 80e-6, 120e-6}) {
        // The nearest sample with the pump idle (the R of the filter puts the
        // pump pulses straight onto the tuning voltage).
        for (size_t i = 0; i < r.traces.time.size(); ++i) {
            // The frequency is sampled before a pump edge's jump reaches it, so
            // the pump must have been idle over two samples.
            if (i == 0 || r.traces.time[i] < at || r.traces.pumpCurrent[i] != 0 ||
                r.traces.pumpCurrent[i - 1] != 0)
                continue;
            const double t = r.traces.time[i];
            const double e = std::exp(-a * t) * (std::cos(wd * t) - a / wd * std::sin(wd * t));
            const double expected =
                kN * kFpd - delta * (e + 2 * a * std::exp(-a * t) * std::sin(wd * t) / wd);
            EXPECT_NEAR(r.traces.frequency[i], expected, 0.03 * delta) << "t = " << t;
            ++checked;
            break;
        }
    }
    EXPECT_EQ(checked, 6);
    EXPECT_NEAR(r.traces.frequency.back(), kN * kFpd, 100); // the last sample is kept and settled
}

TEST(TransientSimulation, LockTimesWithinTheClosedFormEnvelope) {
    LoopParts parts;
    parts.c2 = parts.c1 / 20; // third order: C2 keeps the pump pulses off the VCO
    const double delta = 100e3;
    TransientSetup setup = ChannelChange(kN * kFpd - delta, 400e-6);
    setup.lockTimes.frequency1 = setup.lockTimes.frequency2 = true;
    setup.lockTimes.frequencyTolerance1 = 1e3;
    setup.lockTimes.frequencyTolerance2 = 10;
    TransientSimulation sim(parts, setup);
    const TransientResult r = sim.Run();
    ASSERT_EQ(r.outcome, TransientOutcome::Complete);
    ASSERT_TRUE(r.lockTimes.frequency1Valid);
    ASSERT_TRUE(r.lockTimes.frequency2Valid);
    // Envelope of the second-order error: delta exp(-zeta wn t) / sqrt(1 - zeta^2)
    // falls to tol at t = ln(delta / (tol sqrt(1 - zeta^2))) / (zeta wn): 111 us
    // for 1 kHz and 215 us for 10 Hz. The small extra pole of C2 slows the loop
    // a little; the error itself crosses before its envelope does.
    const double wn = Wn(parts), z = Zeta(parts);
    auto envelope = [&](double tol) { return std::log(delta / (tol * std::sqrt(1 - z * z))) / (z * wn); };
    EXPECT_LT(r.lockTimes.frequency1, 1.1 * envelope(1e3));
    EXPECT_GT(r.lockTimes.frequency1, 0.4 * envelope(1e3));
    EXPECT_LT(r.lockTimes.frequency2, 1.1 * envelope(10));
    EXPECT_GT(r.lockTimes.frequency2, r.lockTimes.frequency1);
}

TEST(TransientSimulation, LargeStepSlewsLongerThanTheLinearEstimate) {
    LoopParts parts;
    parts.c2 = parts.c1 / 20;
    parts.f0 = 60e6;
    const double delta = 30e6; // the detector saturates and cycles slip
    TransientSetup setup = ChannelChange(kN * kFpd - delta, 1e-3);
    setup.lockTimes.frequency1 = true;
    setup.lockTimes.frequencyTolerance1 = 1e3;
    TransientSimulation sim(parts, setup);
    const TransientResult r = sim.Run();
    ASSERT_EQ(r.outcome, TransientOutcome::Complete);
    ASSERT_TRUE(r.lockTimes.frequency1Valid);
    // The linear loop's lock time: the last moment at which delta |e(t)| of the
    // second-order step response still exceeds 1 kHz.
    const double wn = Wn(parts), z = Zeta(parts), wd = wn * std::sqrt(1 - z * z);
    double linear = 0;
    for (double t = 0; t < 1e-3; t += 0.1e-6) {
        const double e =
            std::exp(-z * wn * t) * (std::cos(wd * t) - z / std::sqrt(1 - z * z) * std::sin(wd * t));
        if (delta * std::abs(e) >= 1e3) linear = t;
    }
    EXPECT_GT(r.lockTimes.frequency1, linear);
    // The saturated pump charges C1 at no more than Icp / C1 on average.
    EXPECT_GT(r.lockTimes.frequency1, (delta / kKv) / (kIcp / parts.c1));
}

TEST(TransientSimulation, AClampedOutputHoldsTheTuningVoltageAtTheRail) {
    LoopParts parts;
    parts.c2 = parts.c1 / 20;
    parts.vClampMax = 1.5; // an amplifier rail below the target's 2 V
    TransientSimulation sim(parts, ChannelChange(95e6, 200e-6));
    const TransientResult r = sim.Run();
    double highest = 0;
    for (double f : r.traces.frequency) highest = std::max(highest, f);
    EXPECT_LE(highest, parts.f0 + parts.kv * 1.5 + 1e-3);
    EXPECT_NEAR(r.traces.frequency.back(), parts.f0 + parts.kv * 1.5, 1e-3);
}

TEST(TransientSimulation, FailuresAndCancel) {
    LoopParts parts;
    parts.c2 = parts.c1 / 20;
    {
        // A VCO that dies (its frequency falls to 0 Hz) stops the run.
        struct DeadVco : LoopParts {
            bool VcoStep(IntegrationContext& ctx, Vector<double>& out, const Vector<double>& in,
                         int index) override {
                LoopParts::VcoStep(ctx, out, in, index);
                if (ctx.t0 > 20e-6) out[index + 2] = 0;
                return true;
            }
        } dead;
        dead.c2 = dead.c1 / 20;
        TransientSimulation sim(dead, ChannelChange(99.9e6, 200e-6));
        try {
            sim.Run();
            FAIL() << "the run should stop";
        } catch (const XRecalc& e) {
            EXPECT_EQ(e.messageId, 216);
            EXPECT_EQ(e.message, "VCO frequency out of range");
        }
    }
    {
        struct CancelAtOnce : TransientProgress {
            int calls = 0;
            bool Update(int) override { return ++calls < 2; }
        } progress;
        double clock = 0;
        TransientSimulation sim(parts, ChannelChange(99.9e6, 2e-3));
        const TransientResult r = sim.Run(&progress, [&] { return clock += 100; });
        EXPECT_EQ(r.outcome, TransientOutcome::Cancelled);
        EXPECT_LT(r.timeReached, 2e-3);
        EXPECT_EQ(progress.calls, 2);
    }
    {
        // Without a second of processor time the box never appears.
        struct Never : TransientProgress {
            bool Update(int) override {
                ADD_FAILURE();
                return true;
            }
        } progress;
        TransientSimulation sim(parts, ChannelChange(99.9e6, 100e-6));
        EXPECT_EQ(sim.Run(&progress, [] { return 0.0; }).outcome, TransientOutcome::Complete);
    }
}

TEST(TransientSimulation, AReusedWorkspaceGivesTheSameRuns) {
    // A long decimated run, a short direct one and the long one again through
    // one workspace: nothing of an earlier run may show in a later one.
    LoopParts parts;
    parts.c2 = parts.c1 / 20;
    const TransientSetup runs[] = {ChannelChange(99.9e6, 2e-3), ChannelChange(99.5e6, 100e-6),
                                   ChannelChange(99.9e6, 2e-3)};
    TransientWorkspace workspace;
    for (const TransientSetup& setup : runs) {
        TransientSimulation alone(parts, setup);
        const TransientResult expected = alone.Run();
        TransientSimulation shared(parts, setup, &workspace);
        const TransientResult r = shared.Run();
        EXPECT_EQ(r.decimated, setup.stopTime > 1e-3);
        EXPECT_EQ(r.traces.time, expected.traces.time);
        EXPECT_EQ(r.traces.frequency, expected.traces.frequency);
        EXPECT_EQ(r.traces.pumpCurrent, expected.traces.pumpCurrent);
        EXPECT_EQ(r.traces.nodeVoltage, expected.traces.nodeVoltage);
        EXPECT_EQ(r.traces.phaseError, expected.traces.phaseError);
        EXPECT_EQ(r.traces.lockDetect, expected.traces.lockDetect);
    }
}
