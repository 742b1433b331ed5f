#include "link/spectrum_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// A synthetic trace y(x) on first .. last with the given step.
TraceData MakeTrace(double first, double last, double step, const std::function<double(double)>& y) {
    TraceData t;
    t.first = first;
    t.last = last;
    t.count = static_cast<int>(std::lround((last - first) / step)) + 1;
    t.values.dimension(t.count);
    for (int i = 0; i < t.count; ++i) t.values[i] = y(t.X(i));
    return t;
}

struct Meter {
    explicit Meter(int code, double x = 0.0, int unitMode = FFTSpectrumAnalyser::Decibels) {
        engine.measurementCode = code;
        engine.measureX = x;
        engine.unitMode = unitMode;
        markers.flags = kMarkersPending;
    }
    void Run(const TraceData& t) { engine.Measure(markers, t); }
    double Marker(int i) const { return markers.values[i]; }
    FFTSpectrumAnalyser engine;
    MeasurementMarkers markers;
};

// A triangle peaking at 10 dBm at 0 Hz and falling 1 dB per 100 Hz.
double Triangle(double x) {
    return 10.0 - std::fabs(x) / 100.0;
}

TEST(Measure, BandwidthAtARelativeLevel) {
    // Rel. Level -20 below a 10 dBm peak: threshold -10 dBm, crossed at
    // +-2000 Hz (by hand); marker level -10 + min(20, 3) = -7 dBm; the marker
    // tails reach 5 % of the 10 kHz range beyond the edges.
    Meter m(FFTSpectrumAnalyser::RelativeBandwidth, -20.0);
    m.Run(MakeTrace(-5000, 5000, 100, Triangle));
    EXPECT_EQ(m.engine.valid, 1);
    EXPECT_NEAR(m.engine.r1, 4000.0, 1e-9);
    EXPECT_EQ(m.markers.kind, MeasurementMarkers::Bandwidth);
    EXPECT_EQ(m.markers.hasData, 1);
    ASSERT_EQ(m.markers.values.Size(), 7);
    const double expected[7] = {-2500, -10, -2000, -7, 2000, -10, 2500};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(m.Marker(i), expected[i], 1e-9) << i;
    EXPECT_EQ(m.markers.flags & kMarkersPending, 0u);
    EXPECT_EQ(m.markers.flags & kMarkersReady, kMarkersReady);
}

TEST(Measure, BandwidthAtAnAbsoluteLevelAndBetweenPoints) {
    // 0 dBm is crossed at +-1000 Hz; with 300 Hz points the crossing between
    // -1200 Hz (-2 dBm) and -900 Hz (+1 dBm) interpolates to -1000 Hz exactly.
    Meter m(FFTSpectrumAnalyser::AbsoluteBandwidth, 0.0);
    m.Run(MakeTrace(-6000, 6000, 300, Triangle));
    EXPECT_EQ(m.engine.valid, 1);
    EXPECT_NEAR(m.engine.r1, 2000.0, 1e-9);
    EXPECT_NEAR(m.Marker(3), 3.0, 1e-12); // X + 3 dB
}

TEST(Measure, BandwidthInLinearUnits) {
    // A linear triangle 2 (1 - |x| / 5000) V/m; -6.0206 dB is half the peak,
    // crossed at +-2500 Hz; marker level min(P, 1.414 T) = 1.414.
    Meter m(FFTSpectrumAnalyser::RelativeBandwidth, -20.0 * std::log10(2.0),
            FFTSpectrumAnalyser::FieldStrength);
    m.Run(MakeTrace(-5000, 5000, 100, [](double x) { return 2.0 * (1.0 - std::fabs(x) / 5000.0); }));
    EXPECT_EQ(m.engine.valid, 1);
    EXPECT_NEAR(m.engine.r1, 5000.0, 1e-6);
    EXPECT_NEAR(m.Marker(3), 1.414, 1e-9);
}

TEST(Measure, BandwidthEdgeOutsideTheSpanAsksForMoreSpan) {
    // The first value lies above the threshold: no lower edge.
    Meter m(FFTSpectrumAnalyser::RelativeBandwidth, -20.0);
    m.Run(MakeTrace(-1500, 5000, 100, Triangle));
    EXPECT_EQ(m.engine.valid, 0);
    EXPECT_EQ(m.engine.hint, "Increase Span to measure %s");
    EXPECT_EQ(m.markers.hasData, 0);
}

TEST(Measure, OccupiedBandwidthOfAPlateau) {
    // 101 points of 0 dB at -50 .. 50 over a floor of -300 dB, step 1. With
    // 99 %, Q = 0.005 x 101 = 0.505; the running sum first exceeds Q at the
    // plateau's first point (R = 1), so u = 1 - 0.505 = 0.495 and the edge is
    // -50 - 0.495 = -50.495 at level 0.495 x -300 = -148.5; the upper edge
    // mirrors it. r1 = 100.99 (hand calculation).
    Meter m(FFTSpectrumAnalyser::OccupiedBandwidth, 99.0);
    m.Run(MakeTrace(-100, 100, 1, [](double x) { return std::fabs(x) <= 50.0 ? 0.0 : -300.0; }));
    EXPECT_EQ(m.engine.valid, 1);
    EXPECT_NEAR(m.engine.r1, 100.99, 1e-9);
    ASSERT_EQ(m.markers.values.Size(), 7);
    const double expected[7] = {-60.495, -148.5, -50.495, -145.5, 50.495, -148.5, 60.495};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(m.Marker(i), expected[i], 1e-9) << i;
}

TEST(Measure, OccupiedBandwidthNeedsDecibelsAndResolvedEdges) {
    Meter linear(FFTSpectrumAnalyser::OccupiedBandwidth, 99.0, FFTSpectrumAnalyser::FieldStrength);
    linear.Run(MakeTrace(-100, 100, 1, [](double) { return 1.0; }));
    EXPECT_EQ(linear.engine.valid, 0);
    EXPECT_EQ(linear.engine.hint, "Use Conducted Pwr for %s");
    // All the power in the first point: the lower edge cannot be placed.
    Meter edge(FFTSpectrumAnalyser::OccupiedBandwidth, 99.0);
    edge.Run(MakeTrace(-100, 100, 1, [](double x) { return x == -100.0 ? 0.0 : -300.0; }));
    EXPECT_EQ(edge.engine.valid, 0);
    EXPECT_EQ(edge.engine.hint, "Decrease RBW to measure %s");
}

TEST(Measure, PeakValue) {
    Meter m(FFTSpectrumAnalyser::PeakValue);
    m.Run(MakeTrace(-5000, 5000, 100, Triangle));
    EXPECT_EQ(m.engine.valid, 1);
    EXPECT_DOUBLE_EQ(m.engine.r1, 10.0);
    EXPECT_EQ(m.markers.hasData, 0);
}

// Channel power = mean density x w / ((noise-bandwidth factor / resolution
// factor) x RBW); for Hann and RBW 1 kHz with w = 5 kHz that factor is
// 5000 / (1.5 / 1.44 x 1000) = 4.8 (by hand).
TEST(Measure, AdjacentChannelPowerOfAStepTrace) {
    Meter m(FFTSpectrumAnalyser::AdjacentChannelPower);
    m.engine.SetWindowType(FFTSpectrumAnalyser::Hann);
    m.engine.BuildWindow(16); // the factors of the window in use
    m.engine.rbw = 1000.0;
    m.engine.channelSpacing = 10000.0;
    m.engine.channelWidth = 5000.0;
    m.Run(MakeTrace(-30000, 30000, 1000,
                    [](double x) { return x < -5000 ? -10.0 : (x > 5000 ? -20.0 : 0.0); }));
    EXPECT_EQ(m.engine.valid, 1);
    // (the power carries 1e-10 W against taking the logarithm of zero)
    EXPECT_NEAR(m.engine.r1, 10.0 * std::log10(4.8 * 0.1), 1e-7);
    EXPECT_NEAR(m.engine.r2, 10.0 * std::log10(4.8), 1e-7);
    EXPECT_NEAR(m.engine.r3, 10.0 * std::log10(4.8 * 0.01), 1e-7);
    EXPECT_EQ(m.markers.kind, MeasurementMarkers::ChannelEdges);
    ASSERT_EQ(m.markers.values.Size(), 6);
    const double edges[6] = {-12500, -7500, -2500, 2500, 7500, 12500};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(m.Marker(i), edges[i]);
}

TEST(Measure, AdjacentChannelWithoutAPointTakesTheNextOne) {
    // Channels 500 Hz wide on 1 kHz points: the lower channel (-10750, -10250]
    // holds no point and takes -10000 Hz, where the trace is -7 dB.
    Meter m(FFTSpectrumAnalyser::AdjacentChannelPower);
    m.engine.SetWindowType(FFTSpectrumAnalyser::Rectangular);
    m.engine.BuildWindow(16);
    m.engine.rbw = 1000.0;
    m.engine.channelSpacing = 10500.0;
    m.engine.channelWidth = 500.0;
    m.Run(MakeTrace(-30000, 30000, 1000, [](double x) { return x == -10000.0 ? -7.0 : 0.0; }));
    EXPECT_EQ(m.engine.valid, 1);
    const double S = 500.0 / ((1.0 / 0.88) * 1000.0);
    EXPECT_NEAR(m.engine.r1, 10.0 * std::log10(S * std::pow(10.0, -0.7)), 1e-7);
}

TEST(Measure, AdjacentChannelPowerNeedsSpanAndDecibels) {
    Meter narrow(FFTSpectrumAnalyser::AdjacentChannelPower);
    narrow.engine.channelSpacing = 10000.0;
    narrow.engine.channelWidth = 5000.0;
    narrow.Run(MakeTrace(-10000, 10000, 1000, [](double) { return 0.0; }));
    EXPECT_EQ(narrow.engine.valid, 0);
    EXPECT_EQ(narrow.engine.hint, "Increase span to measure %s");
    Meter linear(FFTSpectrumAnalyser::AdjacentChannelPower, 0.0, FFTSpectrumAnalyser::FieldStrength);
    linear.engine.channelSpacing = 10000.0;
    linear.engine.channelWidth = 5000.0;
    linear.Run(MakeTrace(-30000, 30000, 1000, [](double) { return 1.0; }));
    EXPECT_EQ(linear.engine.valid, 0);
    EXPECT_EQ(linear.engine.hint, "Use Conducted Pwr for %s");
}

TEST(Measure, LevelsAtTwoOffsets) {
    // y = x / 100 is exact under linear interpolation: -25.5 at -2550 Hz and
    // 30.5 at 3050 Hz.
    auto ramp = [](double x) { return x / 100.0; };
    Meter both(FFTSpectrumAnalyser::OffsetLevels);
    both.engine.lowerOffset = -2550.0;
    both.engine.upperOffset = 3050.0;
    both.Run(MakeTrace(-5000, 5000, 100, ramp));
    EXPECT_EQ(both.engine.valid, 1);
    EXPECT_TRUE(both.engine.hint.empty());
    EXPECT_NEAR(both.engine.r1, -25.5, 1e-9);
    EXPECT_NEAR(both.engine.r2, 30.5, 1e-9);
    EXPECT_EQ(both.markers.kind, MeasurementMarkers::OffsetLevels);
    ASSERT_EQ(both.markers.values.Size(), 6);
    EXPECT_EQ(both.Marker(0), 1.0);
    EXPECT_EQ(both.Marker(3), 1.0);

    // Only the lower offset inside the span.
    Meter lower(FFTSpectrumAnalyser::OffsetLevels);
    lower.engine.lowerOffset = -2550.0;
    lower.engine.upperOffset = 6000.0;
    lower.Run(MakeTrace(-5000, 5000, 100, ramp));
    EXPECT_EQ(lower.engine.valid, 1);
    EXPECT_EQ(lower.engine.hint, "Increase Span to measure %s");
    EXPECT_EQ(lower.markers.hasData, 1);
    EXPECT_NEAR(lower.engine.r1, -25.5, 1e-9);
    EXPECT_EQ(lower.engine.r2, FFTSpectrumAnalyser::kNotMeasured);
    EXPECT_EQ(lower.Marker(3), 0.0);

    // Neither.
    Meter none(FFTSpectrumAnalyser::OffsetLevels);
    none.engine.lowerOffset = -9000.0;
    none.engine.upperOffset = 9000.0;
    none.Run(MakeTrace(-5000, 5000, 100, ramp));
    EXPECT_EQ(none.engine.valid, 0);
    EXPECT_EQ(none.markers.hasData, 0);
}

TEST(Measure, ChannelPowerOfACarrierThroughTheEngineIsItsLevel) {
    // A full-scale carrier at 10 dBm: the main channel sums the window's whole
    // response, sum p = ENBW in transform bins = 1.5 NF / M for Hann, and the
    // channel power is that times bin spacing / ((1.5 / 1.44) RBW), which is
    // 1 up to the rounding of M; the adjacent channels hold only leakage.
    const double dt = 1.0 / 1024000.0;
    FFTSpectrumAnalyser engine;
    engine.SetWindowType(FFTSpectrumAnalyser::Hann);
    engine.rbw = 1000.0;
    engine.span = 100000.0;
    engine.detector = FFTSpectrumAnalyser::Average;
    engine.unitMode = FFTSpectrumAnalyser::Decibels;
    engine.level = 10.0;
    ASSERT_TRUE(engine.PlanRecord(dt));
    engine.ResetAccumulators();
    const std::vector<qw::ComplexF> s(3000, qw::ComplexF(1.0f, 0.0f));
    ASSERT_TRUE(engine.AccumulateFrame(s.data(), 3000, {1.0f, 0.0f}, 0));
    engine.measurementCode = FFTSpectrumAnalyser::AdjacentChannelPower;
    engine.channelSpacing = 25000.0;
    engine.channelWidth = 20000.0;
    TraceData trace;
    MeasurementMarkers markers;
    ASSERT_TRUE(engine.ComputeTrace(trace, markers));
    EXPECT_EQ(engine.valid, 1);
    EXPECT_NEAR(engine.r2, 10.0, 0.01);
    EXPECT_LT(engine.r1, 10.0 - 60.0);
    EXPECT_LT(engine.r3, 10.0 - 60.0);
    EXPECT_EQ(markers.hasData, 1);
}

} // namespace
