#include "link/spectrum_engine.h"

#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// An engine planned for a given window, RBW, span and sample period, with the
// accumulators ready.
struct Planned {
    Planned(int window, double rbwHz, double spanHz, double dt, int detector = FFTSpectrumAnalyser::Average,
            int unitMode = FFTSpectrumAnalyser::Decibels) {
        engine.SetWindowType(window);
        engine.rbw = rbwHz;
        engine.span = spanHz;
        engine.detector = detector;
        engine.unitMode = unitMode;
        planned = engine.PlanRecord(dt);
        engine.ResetAccumulators();
    }
    FFTSpectrumAnalyser engine;
    bool planned = false;
};

// exp(+2 pi i f n dt) for n samples.
std::vector<qw::ComplexF> Tone(double f, double dt, int n, double amplitude = 1.0) {
    std::vector<qw::ComplexF> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * f * i * dt;
        s[static_cast<std::size_t>(i)] = qw::ComplexF(static_cast<float>(amplitude * std::cos(a)),
                                                      static_cast<float>(amplitude * std::sin(a)));
    }
    return s;
}

TEST(SpectrumEngine, WorkedPlanForHannAtOneKilohertz) {
    // Hann, RBW 1000 Hz, dt = 1 / 1 024 000: M = floor(1.44 x 1024) = 1474 (even);
    // span 100 kHz needs only 327 points; ceil(log2 1474) = 11, so NF = 2048,
    // bins of 500 Hz, half-span 100 bins and 201 trace points.
    Planned p(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, 1.0 / 1024000.0);
    ASSERT_TRUE(p.planned);
    EXPECT_EQ(p.engine.RecordLength(), 1474);
    EXPECT_EQ(p.engine.TransformSize(), 2048);
    EXPECT_DOUBLE_EQ(p.engine.BinSpacing(), 500.0);
    EXPECT_EQ(p.engine.HalfSpan(), 100);
    EXPECT_EQ(p.engine.Coefficients().Size(), 1474);
    EXPECT_DOUBLE_EQ(p.engine.ResolutionFactor(), 1.44);
    EXPECT_DOUBLE_EQ(p.engine.NoiseBandwidthFactor(), 1.5);

    const std::vector<qw::ComplexF> s(4000, qw::ComplexF(1.0f, 0.0f));
    ASSERT_TRUE(p.engine.AccumulateFrame(s.data(), 4000, {1.0f, 0.0f}, 0));
    TraceData trace;
    MeasurementMarkers markers;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.count, 201);
    EXPECT_DOUBLE_EQ(trace.first, -50000.0);
    EXPECT_DOUBLE_EQ(trace.last, 50000.0);
}

TEST(SpectrumEngine, TransformSizeFromTheSinglePrecisionLogarithm) {
    // The point count q is forced through the span (dt = 1: q = 32 / span) with
    // a record far shorter. The examples 1024 -> 2048 and 8192 -> 8192 come
    // with the plan's definition; ln(2^19) rounds down and ln(2^20) up in
    // single precision (checked with a script), so 2^19 plans 2^19 and 2^20
    // needs 2^21 points, which is refused.
    struct Case {
        int q;
        int nf; // 0: refused
    } cases[] = {{1000, 1024}, {1024, 2048}, {1025, 2048}, {8192, 8192}, {1 << 19, 1 << 19}, {1 << 20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        FFTSpectrumAnalyser engine;
        engine.SetWindowType(FFTSpectrumAnalyser::Hann);
        engine.rbw = 0.1; // M = 14
        engine.span = 32.0 / c.q;
        const bool ok = engine.PlanRecord(1.0);
        EXPECT_EQ(ok, c.nf != 0);
        if (ok) {
            EXPECT_EQ(engine.TransformSize(), c.nf);
            EXPECT_EQ(engine.RecordLength(), 14);
        }
    }
}

TEST(SpectrumEngine, RefusedPlanKeepsThePreviousPlanAndTheTraceStaysInsideIt) {
    Planned p(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, 1.0 / 1024000.0);
    const std::vector<qw::ComplexF> s(3000, qw::ComplexF(1.0f, 0.0f));
    ASSERT_TRUE(p.engine.AccumulateFrame(s.data(), 3000, {1.0f, 0.0f}, 0));
    p.engine.rbw = 0.001; // would need 1.5e9 points
    int record = -1;
    EXPECT_FALSE(p.engine.PlanRecord(1.0 / 1024000.0, &record));
    EXPECT_EQ(record, -1);
    EXPECT_EQ(p.engine.RecordLength(), 1474);
    EXPECT_EQ(p.engine.TransformSize(), 2048);
    p.engine.rbw = 1000.0;
    EXPECT_FALSE(p.engine.PlanRecord(0.0));
    p.engine.span = 0.0;
    EXPECT_FALSE(p.engine.PlanRecord(1.0 / 1024000.0));

    // A span far wider than the plan: the trace is cut to the 2048 bins held.
    p.engine.span = 1e9;
    TraceData trace;
    MeasurementMarkers markers;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.count, 2 * 1023 + 1);
    for (int i = 0; i < trace.count; ++i) ASSERT_TRUE(std::isfinite(trace.values[i]));
}

TEST(SpectrumEngine, ToneAtABinCentreReadsZeroDecibelsOnItsOwnSideForEveryWindow) {
    // With the forward scale 1 / (coherent gain x M) a full-scale tone at a bin
    // centre gives |X|^2 = (sum w / (mean w x M))^2 = 1.
    const double dt = 1.0 / 1024000.0;
    for (int window = 0; window <= 4; ++window) {
        for (int k : {7, -12}) {
            SCOPED_TRACE(testing::Message() << "window " << window << " bin " << k);
            Planned p(window, 1000.0, 100000.0, dt, FFTSpectrumAnalyser::MaxHold);
            p.engine.level = 0.0;
            const double f = k * p.engine.BinSpacing();
            const int M = p.engine.RecordLength();
            const std::vector<qw::ComplexF> s = Tone(f, dt, M);
            ASSERT_TRUE(p.engine.AccumulateFrame(s.data(), M, {1.0f, 0.0f}, 0));
            TraceData trace;
            MeasurementMarkers markers;
            ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
            const int b = (trace.count - 1) / 2;
            int peak = 0;
            for (int i = 1; i < trace.count; ++i)
                if (trace.values[i] > trace.values[peak]) peak = i;
            EXPECT_EQ(peak, b + k);
            // The Gaussian's tabled gain is its continuous mean, within 1e-5 of the sampled one.
            EXPECT_NEAR(trace.values[peak], 0.0, 2e-4);
        }
    }
}

// Parseval: one frame of the constant 1 gives sum_k |X_k|^2 = NF sum w^2 /
// (g M)^2 = (NF / M) ENBW (mean w / g)^2, with the equivalent noise bandwidth
// ENBW = M sum w^2 / (sum w)^2 in record bins and g the coherent gain used.
TEST(SpectrumEngine, WindowNoiseBandwidthsMatchTheirClosedForms) {
    // Closed forms: cosine windows a0 - a1 cos + a2 cos 2 - a3 cos 3 have
    // ENBW = (a0^2 + (a1^2 + a2^2 + a3^2) / 2) / a0^2 and mean a0; the
    // Gaussian exp(-24.5 u^2), u in [-1/2, 1/2], has mean sqrt(pi / 24.5)
    // erf(sqrt(24.5) / 2) and mean square sqrt(pi / 49) erf(3.5).
    const double gaussMean = std::sqrt(kPi / 24.5) * std::erf(std::sqrt(24.5) / 2.0);
    const double gaussSquare = std::sqrt(kPi / 49.0) * std::erf(3.5);
    struct Case {
        int window;
        double enbw;
        double mean;
    } cases[] = {
        {0, 1.0, 1.0},
        {1, (0.54 * 0.54 + 0.46 * 0.46 / 2) / (0.54 * 0.54), 0.54},
        {2, 1.5, 0.5},
        {3,
         (0.35875 * 0.35875 + (0.48829 * 0.48829 + 0.14128 * 0.14128 + 0.01168 * 0.01168) / 2) /
             (0.35875 * 0.35875),
         0.35875},
        {4, gaussSquare / (gaussMean * gaussMean), gaussMean},
    };
    const double dt = 1.0 / 1024000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Planned p(c.window, 1000.0, 100000.0, dt, FFTSpectrumAnalyser::Average);
        const int M = p.engine.RecordLength(), NF = p.engine.TransformSize();
        const std::vector<qw::ComplexF> s(static_cast<std::size_t>(M), qw::ComplexF(1.0f, 0.0f));
        ASSERT_TRUE(p.engine.AccumulateFrame(s.data(), M, {1.0f, 0.0f}, 0));
        double total = 0.0;
        for (float v : p.engine.SumAccumulator()) total += v;
        const double g = FFTSpectrumAnalyser::Shape(c.window).coherentGain;
        const double expected = static_cast<double>(NF) / M * c.enbw * (c.mean / g) * (c.mean / g);
        EXPECT_NEAR(total, expected, 2e-4 * expected);
    }
}

TEST(SpectrumEngine, AverageOfFourFramesOfConstantPowerAndLinearUnits) {
    // A constant signal of amplitude sqrt(p) puts p into the 0 Hz bin of every
    // frame; the average of four frames shows 10 log10(p) + level in dB and
    // sqrt(p) x level in the linear modes.
    const double dt = 1.0 / 1024000.0, p = 0.25;
    for (int detector : {FFTSpectrumAnalyser::Average, FFTSpectrumAnalyser::MaxHold}) {
        SCOPED_TRACE(detector);
        Planned e(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, dt, detector);
        e.engine.level = 13.0;
        const std::vector<qw::ComplexF> s(5000, qw::ComplexF(static_cast<float>(std::sqrt(p)), 0.0f));
        for (int f = 0; f < 4; ++f)
            ASSERT_TRUE(e.engine.AccumulateFrame(s.data(), 5000, {1.0f, 0.0f}, f * 900));
        EXPECT_EQ(e.engine.Frames(), 4);
        TraceData trace;
        MeasurementMarkers markers;
        ASSERT_TRUE(e.engine.ComputeTrace(trace, markers));
        const int b = (trace.count - 1) / 2;
        EXPECT_NEAR(trace.values[b], 10.0 * std::log10(p) + 13.0, 1e-4);
        e.engine.unitMode = FFTSpectrumAnalyser::FieldStrength;
        e.engine.level = 0.5; // V/m
        ASSERT_TRUE(e.engine.ComputeTrace(trace, markers));
        EXPECT_NEAR(trace.values[b], std::sqrt(p) * 0.5, 1e-6);
    }
}

TEST(SpectrumEngine, AnAverageOverNoFramesIsEmptyNotUndefined) {
    Planned p(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, 1.0 / 1024000.0, FFTSpectrumAnalyser::Average);
    p.engine.level = 10.0;
    TraceData trace;
    MeasurementMarkers markers;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    for (int i = 0; i < trace.count; ++i) ASSERT_DOUBLE_EQ(trace.values[i], -300.0 + 10.0);
    p.engine.unitMode = FFTSpectrumAnalyser::Linear;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    for (int i = 0; i < trace.count; ++i) ASSERT_DOUBLE_EQ(trace.values[i], 0.0);
}

TEST(SpectrumEngine, WrappedFrameContinuesWithTheTurnedStartOfTheStretch) {
    // A tone that does not fit the stretch a whole number of times: repeated
    // with the phasor exp(2 pi i f n dt) it continues seamlessly and reads
    // 0 dB at its bin; repeated unturned it jumps in phase and reads lower.
    const double dt = 1.0 / 1024000.0;
    Planned turned(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, dt, FFTSpectrumAnalyser::MaxHold);
    Planned unturned(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, dt, FFTSpectrumAnalyser::MaxHold);
    const double f = 20 * turned.engine.BinSpacing();
    const int n = 1001;
    const std::vector<qw::ComplexF> s = Tone(f, dt, n);
    const double a = 2.0 * kPi * f * n * dt;
    const qw::ComplexF phasor(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    ASSERT_TRUE(turned.engine.AccumulateFrame(s.data(), n, phasor, n - 5));
    ASSERT_TRUE(unturned.engine.AccumulateFrame(s.data(), n, {1.0f, 0.0f}, n - 5));
    const int NF = turned.engine.TransformSize();
    EXPECT_NEAR(10.0 * std::log10(turned.engine.MaxHoldAccumulator()[20]), 0.0, 1e-3);
    EXPECT_LT(10.0 * std::log10(unturned.engine.MaxHoldAccumulator()[20]), -0.5);
    EXPECT_EQ(NF, 2048);
}

TEST(SpectrumEngine, AShorterRecordOnTheSameTransformLeavesNoOldSamplesBehind) {
    // Hann at 1000 Hz gives 1474 of 2048 points, at 1300 Hz 1134 of 2048. A
    // frame after the re-plan must equal a frame of a fresh engine.
    const double dt = 1.0 / 1024000.0;
    const std::vector<qw::ComplexF> s = Tone(3000.0, dt, 4000);
    Planned reused(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, dt);
    ASSERT_TRUE(reused.engine.AccumulateFrame(s.data(), 4000, {1.0f, 0.0f}, 0));
    reused.engine.rbw = 1300.0;
    ASSERT_TRUE(reused.engine.PlanRecord(dt));
    reused.engine.ResetAccumulators();
    Planned fresh(FFTSpectrumAnalyser::Hann, 1300.0, 100000.0, dt);
    ASSERT_EQ(reused.engine.RecordLength(), fresh.engine.RecordLength());
    ASSERT_EQ(fresh.engine.TransformSize(), 2048);
    ASSERT_LT(fresh.engine.RecordLength(), 1474);
    ASSERT_TRUE(reused.engine.AccumulateFrame(s.data(), 4000, {1.0f, 0.0f}, 7));
    ASSERT_TRUE(fresh.engine.AccumulateFrame(s.data(), 4000, {1.0f, 0.0f}, 7));
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ(reused.engine.SumAccumulator()[k], fresh.engine.SumAccumulator()[k]) << k;
}

TEST(SpectrumEngine, FramesThatCannotBeMadeAreRefused) {
    const double dt = 1.0 / 1024000.0;
    const std::vector<qw::ComplexF> s(100, qw::ComplexF(1.0f, 0.0f));
    FFTSpectrumAnalyser unplanned;
    unplanned.ResetAccumulators();
    EXPECT_FALSE(unplanned.AccumulateFrame(s.data(), 100, {1.0f, 0.0f}, 0));

    // 20 points across the span plan 32; 12 plan 16, below the smallest frame.
    FFTSpectrumAnalyser small;
    small.SetWindowType(FFTSpectrumAnalyser::Rectangular);
    small.rbw = 0.88 / (10.5 * dt); // M = 10
    small.span = 32.0 / (20.5 * dt);
    ASSERT_TRUE(small.PlanRecord(dt));
    EXPECT_EQ(small.RecordLength(), 10);
    EXPECT_EQ(small.TransformSize(), 32);
    small.span = 32.0 / (12.5 * dt);
    ASSERT_TRUE(small.PlanRecord(dt));
    EXPECT_EQ(small.TransformSize(), 16);
    small.ResetAccumulators();
    EXPECT_FALSE(small.AccumulateFrame(s.data(), 100, {1.0f, 0.0f}, 0));

    Planned p(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, dt, FFTSpectrumAnalyser::Average);
    EXPECT_FALSE(p.engine.AccumulateFrame(s.data(), 100, {1.0f, 0.0f}, 100)); // start outside
    EXPECT_FALSE(p.engine.AccumulateFrame(s.data(), 0, {1.0f, 0.0f}, 0));
    p.engine.detector = FFTSpectrumAnalyser::MaxHold; // switched on after the reset
    EXPECT_FALSE(p.engine.AccumulateFrame(s.data(), 100, {1.0f, 0.0f}, 0));
    TraceData trace;
    MeasurementMarkers markers;
    EXPECT_FALSE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.count, 0);
    EXPECT_EQ(p.engine.Frames(), 0);
}

TEST(SpectrumEngine, UnitModeChangeFlagsOnlyTheNextTrace) {
    Planned p(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, 1.0 / 1024000.0);
    p.engine.title = "Conducted Power";
    p.engine.unit = "dBm";
    TraceData trace;
    MeasurementMarkers markers;
    const unsigned changed = kTraceUnitModeChanged;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.flags & changed, changed); // the first trace of all
    EXPECT_EQ(trace.flags & 0x100003u, 0x100003u);
    EXPECT_EQ(trace.xTitle, "Frequency");
    EXPECT_EQ(trace.yTitle, "Conducted Power");
    EXPECT_EQ(trace.yUnit, "dBm");
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.flags & changed, 0u);
    p.engine.unitMode = FFTSpectrumAnalyser::FieldStrength;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.flags & changed, changed);
    EXPECT_EQ(trace.flags & 0x40u, 0x40u);
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.flags & changed, 0u);
    p.engine.unitMode = FFTSpectrumAnalyser::Decibels;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    EXPECT_EQ(trace.flags & 0x40u, 0u);
    EXPECT_EQ(markers.flags & kMarkersPending, kMarkersPending); // no measurement ran
}

TEST(SpectrumEngine, WindowResponseIsCentredAtZeroDecibelsAndThreeDownAtHalfTheResolution) {
    // The Hann window's response at x record bins from its centre is
    // sinc(x) / (1 - x^2) for a long record; its -3 dB width is the table's
    // 1.44 bins. The response grid is in eighths of a transform bin.
    const double dt = 1.0 / 1024000.0;
    Planned p(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, dt);
    TraceData response;
    ASSERT_TRUE(p.engine.FillWindowResult(response));
    const int M = p.engine.RecordLength();
    const double fs = 1.0 / dt;
    const int c = (response.count - 1) / 2;
    EXPECT_EQ(c, static_cast<int>(std::floor(100000.0 * 4.0 / p.engine.BinSpacing())));
    EXPECT_NEAR(response.values[c], 0.0, 1e-4);
    EXPECT_EQ(response.yUnit, "dB");
    auto closedForm = [&](double f) {
        const double x = f * M / fs;
        const double sinc = std::sin(kPi * x) / (kPi * x);
        return 20.0 * std::log10(std::fabs(sinc / (1.0 - x * x)));
    };
    double nearHalfPower = 0.0;
    for (int i : {c + 3, c - 5, c + 6, c + 13}) {
        const double f = response.X(i);
        EXPECT_NEAR(response.values[i], closedForm(f), 0.01) << f;
        if (i == c + 6) nearHalfPower = response.values[i];
    }
    // Six eighths of a 500 Hz bin is 375 Hz, close to 0.72 record bins (488 Hz)
    // where the response is -3.0 dB; at 375 Hz it is -1.78 dB.
    EXPECT_NEAR(nearHalfPower, closedForm(375.0), 0.01);

    // The response is cached until the plan or window changes.
    TraceData again;
    ASSERT_TRUE(p.engine.FillWindowResult(again));
    EXPECT_EQ(again.values[c + 6], response.values[c + 6]);
    p.engine.SetWindowType(FFTSpectrumAnalyser::BlackmanHarris);
    ASSERT_TRUE(p.engine.PlanRecord(dt));
    ASSERT_TRUE(p.engine.FillWindowResult(again));
    EXPECT_NE(again.values[c + 6], response.values[c + 6]); // rebuilt for the new window

    FFTSpectrumAnalyser unplanned;
    EXPECT_FALSE(unplanned.FillWindowResult(again));
}

TEST(SpectrumEngine, ConfigureNoiseSizesTheSourceAndFlatNoiseShowsItsFloor) {
    // Carrier 1 with a flat single-sideband density L0: away from the carrier
    // each bin holds L0 times the window's noise bandwidth in Hz, which for
    // Hann is 1.5 fs / M (closed form).
    const double dt = 1.0 / 1024000.0;
    Planned p(FFTSpectrumAnalyser::Hann, 1000.0, 100000.0, dt, FFTSpectrumAnalyser::Average);
    double step = 0.0;
    int count = 0;
    Vector<float>& table = p.engine.ConfigureNoise(64, dt, &step, &count);
    EXPECT_EQ(count, 512 * 64 / 2); // max(2 x 2048, 512 x 64) / 2
    EXPECT_EQ(table.Size(), count);
    EXPECT_NEAR(step, 1.0 / (dt * 512 * 64), 1e-3);
    const float L0 = 1e-8f; // -80 dBc/Hz
    for (float& v : table) v = L0;
    p.engine.Noise().Prepare();

    qw::ThreadRandom15().Seed(1);
    const std::vector<qw::ComplexF> s(4096, qw::ComplexF(1.0f, 0.0f));
    for (int f = 0; f < 24; ++f) ASSERT_TRUE(p.engine.AccumulateFrame(s.data(), 4096, {1.0f, 0.0f}, 0));
    TraceData trace;
    MeasurementMarkers markers;
    ASSERT_TRUE(p.engine.ComputeTrace(trace, markers));
    const int b = (trace.count - 1) / 2;
    double mean = 0.0;
    int n = 0;
    for (int i = b + 20; i <= b + 100; ++i, ++n) mean += std::pow(10.0, trace.values[i] / 10.0);
    for (int i = b - 100; i <= b - 20; ++i, ++n) mean += std::pow(10.0, trace.values[i] / 10.0);
    mean /= n;
    const double expectedDb = 10.0 * std::log10(L0 * 1.5 / (dt * p.engine.RecordLength()));
    EXPECT_NEAR(10.0 * std::log10(mean), expectedDb, 0.3);
    EXPECT_NEAR(trace.values[b], 0.0, 0.05); // the carrier

    p.engine.DisableNoise();
    EXPECT_EQ(p.engine.Noise().GetMode(), PhaseNoiseSource::Off);
}

} // namespace
