#include "drawing/plot_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

RectPlotAxis LinearAxis(const std::string& title = {}, const std::string& units = {}) {
    RectPlotAxis a;
    a.title = title;
    a.units = units;
    a.pixelStart = 100;
    a.pixelEnd = 900;
    return a;
}

std::vector<double> MajorTicks(const RectPlotAxis& a) {
    std::vector<double> v;
    a.ForEachMajorTick([&](double x) { v.push_back(x); });
    return v;
}

std::vector<std::string> TickLabels(const RectPlotAxis& a) {
    std::vector<std::string> v;
    a.ForEachMajorTick([&](double x) { v.push_back(a.FormatTickLabel(x)); });
    return v;
}

// Linear autoscale: g = (high - low) / 10 (at least the minimum step), the
// mantissa of log10(g) picks 1, 2, 5 or 10 at 0.08, 0.302 and 0.699, and the
// limits are floored and ceiled to the step. Expected values worked by hand.
struct LinearCase {
    double low, high, minStep;
    double step, start, stop;
    int divisions;
};

TEST(PlotAxis, LinearAutoScaleChoosesOneTwoFiveSteps) {
    const LinearCase cases[] = {
        {0.3, 7.1, 0.0, 1.0, 0.0, 8.0, 8},             // g = 0.68: mantissa 10 of 0.1
        {0.0, 1.0, 0.1, 0.1, 0.0, 1.0, 10},            // g = 0.1 exactly: mantissa 1
        {5.0, 5.0, 0.0, 0.5, 2.5, 7.5, 10},            // degenerate: g = |5| / 10, widened by 5 g
        {0.0, 0.0, 0.0, 1.0, -5.0, 5.0, 10},           // degenerate at 0: g = 1
        {0.0, 12000.0, 0.0, 1000.0, 0.0, 12000.0, 12}, // g = 1200: f = 0.079 -> 1
        {0.0, 500.0, 0.0, 50.0, 0.0, 500.0, 10},       // g = 50: f = 0.69897 -> 5
        {-3.0, 17.0, 0.0, 2.0, -4.0, 18.0, 11},        // g = 2: f = 0.301 -> 2
        {0.0, 3.0, 0.0, 0.5, 0.0, 3.0, 6},             // g = 0.3: f = 0.477 -> 5
        {0.0, 10.0, 2.0, 2.0, 0.0, 10.0, 5},           // the minimum step wins over g = 1
        {-95.0, -12.0, 0.0, 10.0, -100.0, -10.0, 9},   // g = 8.3: f = 0.919 -> 10
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        RectPlotAxis a = LinearAxis();
        a.autoScale = 0;
        a.centreSpan = 1;
        EXPECT_TRUE(a.AutoScale(c.low, c.high, c.minStep));
        EXPECT_DOUBLE_EQ(a.step, c.step);
        EXPECT_DOUBLE_EQ(a.start, c.start);
        EXPECT_DOUBLE_EQ(a.stop, c.stop);
        EXPECT_EQ(a.divisions, c.divisions);
        EXPECT_EQ(a.minorTics, 0);
        EXPECT_EQ(a.autoScale, 1);
        EXPECT_EQ(a.centreSpan, 0);
    }
}

// Logarithmic autoscale: whole decades from floor(log10 low) to
// ceil(log10 high), one more on each side when they meet; minor tics 9 below
// 3 decades, 3 for 3 or 4, none from 5.
struct LogCase {
    double low, high;
    double start, stop;
    int decades, minor, minorValues;
};

TEST(PlotAxis, LogarithmicAutoScaleUsesWholeDecades) {
    const LogCase cases[] = {
        {0.002, 30.0, 0.001, 100.0, 5, 0, 0},
        {2.0, 80.0, 1.0, 100.0, 2, 9, 16},      // 8 minor values per decade
        {100.0, 100.0, 10.0, 1000.0, 2, 9, 16}, // equal decades widen by one each way
        {0.0, 500.0, 10.0, 1000.0, 2, 9, 16},   // low 0: a tenth of high (50)
        {-4.0, -1.0, 1.0, 10.0, 1, 9, 8},       // high not positive: 1 .. 10
        {1e3, 1e6, 1e3, 1e6, 3, 3, 6},          // exact powers stay; 2 values per decade
        {1e3, 2e7, 1e3, 1e8, 5, 0, 0},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        RectPlotAxis a = LinearAxis();
        a.logarithmic = 1;
        a.AutoScale(c.low, c.high, 0.0);
        EXPECT_DOUBLE_EQ(a.start, c.start);
        EXPECT_DOUBLE_EQ(a.stop, c.stop);
        EXPECT_EQ(a.divisions, c.decades);
        EXPECT_EQ(a.minorTics, c.minor);
        EXPECT_EQ(a.minorTicValues.size, c.minorValues);
    }
    RectPlotAxis a = LinearAxis();
    a.logarithmic = 1;
    a.AutoScale(1e3, 1e6, 0.0);
    EXPECT_DOUBLE_EQ(a.minorTicValues[0], 2e3);
    EXPECT_DOUBLE_EQ(a.minorTicValues[1], 5e3);
    EXPECT_DOUBLE_EQ(a.minorTicValues[5], 5e5);
    EXPECT_EQ(MajorTicks(a), (std::vector<double>{1e3, 1e4, 1e5, 1e6}));
}

// Titles and tick labels: v = max(|start|, |stop|) / 1.2 picks the prefix
// group floor(log10 v / 3); the label decimals come from the step in the
// prefixed unit.
struct TitleCase {
    double low, high;
    const char* units;
    const char* composite;
    double divisor;
    std::vector<std::string> labels;
};

TEST(PlotAxis, LinearTitlesTakeAnSIPrefixAndLabelsTheirDigits) {
    const TitleCase cases[] = {
        // v = 10000: group 1, step 1 kHz: no decimals.
        {0.0,
         12000.0,
         "Hz",
         "Frequency (kHz)",
         1000.0,
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        // v = 416.7: group 0, no prefix; labels may carry a prefix (blank here).
        {0.0,
         500.0,
         "Hz",
         "Frequency (Hz)",
         1.0,
         {"0", "50 ", "100 ", "150 ", "200 ", "250 ", "300 ", "350 ", "400 ", "450 ", "500 "}},
        // v = 0.0083: group -1, step 2 ms: no decimals.
        {0.0, 0.0093, "s", "Frequency (ms)", 1e-3, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        // 0 .. 2.4 ms: step 0.5 ms, stop 2.5 ms: one decimal.
        {0.0, 0.0024, "s", "Frequency (ms)", 1e-3, {"0", "0.5", "1.0", "1.5", "2.0", "2.5"}},
        // No units: no prefix in the title, labels with one decimal for 0.2.
        {-1.0,
         1.0,
         "",
         "Frequency",
         1.0,
         {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.composite);
        RectPlotAxis a = LinearAxis("Frequency", c.units);
        a.AutoScale(c.low, c.high, 0.0);
        EXPECT_EQ(a.compositeTitle, c.composite);
        EXPECT_DOUBLE_EQ(a.prefixDivisor, c.divisor);
        EXPECT_EQ(TickLabels(a), c.labels);
    }
}

TEST(PlotAxis, LabelDigitsFollowTheStep) {
    // (step, expected digits): the scan keeps the first significant digit of
    // the step and the next one when it is not 0.
    const std::pair<double, int> cases[] = {{1.0, 0}, {0.1, 1},  {0.2, 1},  {0.25, 2},
                                            {2.5, 1}, {0.05, 2}, {0.001, 3}};
    for (auto [step, digits] : cases) {
        SCOPED_TRACE(step);
        RectPlotAxis a = LinearAxis();
        ASSERT_EQ(a.SetLinearScale(10, 0.0, 10 * step, false, 0), 0);
        EXPECT_EQ(a.labelDigits, digits);
        EXPECT_EQ(a.labelFlags & 4, 4);
    }
    // Large steps without units count digits of the whole range instead:
    // floor(log10(70000 / 10000) + 0.5) + 1 = 2, with SI prefixes since
    // v > 1000 (20 k in a field of 3 with the letter after it).
    RectPlotAxis a = LinearAxis();
    a.AutoScale(0.0, 70000.0, 0.0);
    EXPECT_DOUBLE_EQ(a.step, 10000.0);
    EXPECT_EQ(a.labelDigits, 2);
    EXPECT_EQ(a.labelFlags, 1);
    EXPECT_EQ(a.FormatTickLabel(20000.0), " 20k");
    a.engMultipliers = 0;
    a.UpdateMapping();
    EXPECT_EQ(a.labelFlags, 0);
}

TEST(PlotAxis, LogarithmicTitlesUseOnePrefixOnlyWithinOneGroup) {
    // 1 kHz .. 100 kHz: decades 3 and 5 share group 1.
    RectPlotAxis a = LinearAxis("Offset", "Hz");
    a.logarithmic = 1;
    a.AutoScale(1e3, 1e5, 0.0);
    EXPECT_EQ(a.compositeTitle, "Offset (kHz)");
    EXPECT_DOUBLE_EQ(a.prefixDivisor, 1000.0);
    EXPECT_EQ(a.labelFlags, 0);
    EXPECT_EQ(a.labelDigits, 1);
    EXPECT_EQ(a.FormatTickLabel(1e4), "10");
    // 100 Hz .. 1 MHz spans groups 0 .. 2: units alone, prefixed labels.
    a.AutoScale(100.0, 1e6, 0.0);
    EXPECT_EQ(a.compositeTitle, "Offset (Hz)");
    EXPECT_DOUBLE_EQ(a.prefixDivisor, 1.0);
    EXPECT_EQ(a.labelFlags, 1);
    EXPECT_EQ(a.FormatTickLabel(1e5), "100k");
    EXPECT_EQ(a.FormatTickLabel(1e6), " 1M");
    // Without units the title stands alone.
    RectPlotAxis b = LinearAxis("Gain");
    b.logarithmic = 1;
    b.AutoScale(1.0, 100.0, 0.0);
    EXPECT_EQ(b.compositeTitle, "Gain");
    EXPECT_EQ(b.labelFlags, 1);
}

TEST(PlotAxis, TicksReachAStopMadeOfAccumulatedSteps) {
    RectPlotAxis a = LinearAxis();
    a.AutoScale(0.0, 0.7, 0.0);
    ASSERT_DOUBLE_EQ(a.step, 0.1);
    // 0.1 added seven times is 0.7000000000000001, above the stop but inside
    // the tic limit (stop + step / 1000).
    std::vector<double> ticks = MajorTicks(a);
    ASSERT_EQ(ticks.size(), 8u);
    EXPECT_NEAR(ticks.back(), 0.7, 1e-12);
    // A reversed scale draws nothing rather than looping.
    RectPlotAxis r = LinearAxis();
    ASSERT_EQ(r.SetLinearScale(10, 10.0, 0.0, false, 0), 0);
    EXPECT_TRUE(MajorTicks(r).empty());
}

TEST(PlotAxis, ValueAndPixelMapBothWays) {
    // Linear 0 .. 8 on pixels 100 .. 900: 100 pixels per unit.
    RectPlotAxis a = LinearAxis();
    a.AutoScale(0.3, 7.1, 0.0);
    EXPECT_DOUBLE_EQ(a.scale, 100.0);
    EXPECT_EQ(a.ValueToPixel(0.0), 100);
    EXPECT_EQ(a.ValueToPixel(2.5), 350);
    EXPECT_EQ(a.ValueToPixel(8.0), 900);
    EXPECT_EQ(a.ValueToPixel(-0.015), 99); // -1.5 truncated toward zero
    EXPECT_DOUBLE_EQ(a.PixelToValue(350), 2.5);
    EXPECT_DOUBLE_EQ(a.PixelToValue(100), 0.0);
    EXPECT_EQ(a.ValueToPixel(1e300), RectPlotAxis::kUnmappable);
    EXPECT_EQ(a.ValueToPixel(std::nan("")), RectPlotAxis::kUnmappable);

    // Y axes run upwards: pixel start is the bottom.
    RectPlotAxis y;
    y.pixelStart = -800;
    y.pixelEnd = -200;
    y.AutoScale(0.0, 6.0, 0.0); // step 1, 0 .. 6: 100 per unit
    EXPECT_EQ(y.ValueToPixel(3.0), -500);
    EXPECT_DOUBLE_EQ(y.PixelToValue(-200), 6.0);

    // Logarithmic 1 .. 1000 on pixels 0 .. 300: pixel = 100 log10(x).
    RectPlotAxis l;
    l.pixelStart = 0;
    l.pixelEnd = 300;
    l.logarithmic = 1;
    l.AutoScale(1.0, 1000.0, 0.0);
    ASSERT_DOUBLE_EQ(l.start, 1.0);
    ASSERT_DOUBLE_EQ(l.stop, 1000.0);
    EXPECT_EQ(l.ValueToPixel(std::pow(10.0, 1.505)), 150); // 150.5
    EXPECT_EQ(l.ValueToPixel(std::pow(10.0, 2.993)), 299); // 299.3
    EXPECT_EQ(l.ValueToPixel(0.5), -30);                   // -30.1 toward zero
    EXPECT_NEAR(l.PixelToValue(200), 100.0, 1e-9);
    EXPECT_NEAR(l.PixelToValue(0), 1.0, 1e-12);
    EXPECT_EQ(l.ValueToPixel(0.0), RectPlotAxis::kUnmappable);
    EXPECT_EQ(l.ValueToPixel(-3.0), RectPlotAxis::kUnmappable);

    // No pixel range: no scale, every pixel reads 0.
    RectPlotAxis z;
    z.pixelStart = z.pixelEnd = 50;
    z.AutoScale(0.0, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(z.PixelToValue(60), 0.0);
}

TEST(PlotAxis, ExplicitScalesAreCheckedBeforeAnythingChanges) {
    RectPlotAxis a = LinearAxis();
    a.AutoScale(0.0, 10.0, 0.0);
    const double start = a.start, stop = a.stop;
    EXPECT_EQ(a.SetLinearScale(51, 0.0, 100.0, false, 0), 7);
    EXPECT_EQ(a.SetLinearScale(0, 0.0, 100.0, false, 0), 7);
    EXPECT_EQ(a.SetLinearScale(10, 5.0, 0.0, true, 0), 5);
    EXPECT_EQ(a.SetLinearScale(10, 3.0, 3.0, false, 0), 6);
    EXPECT_EQ(a.SetLinearScale(10, 0.0, 1.0, false, 11), 8);
    EXPECT_EQ(a.SetLogScale(1.0, 0.0, 0), 2);
    EXPECT_EQ(a.SetLogScale(0.0, 10.0, 0), 1);
    EXPECT_EQ(a.SetLogScale(10.0, 5.0, 0), 3);
    EXPECT_EQ(a.SetLogScale(1.0, 10.0, 5), 4);
    EXPECT_DOUBLE_EQ(a.start, start);
    EXPECT_DOUBLE_EQ(a.stop, stop);
    EXPECT_EQ(a.autoScale, 1);
    EXPECT_EQ(a.logarithmic, 0);

    // Centre and span: 50 +- 10 in 4 divisions of 5 with 5 minor tics each.
    EXPECT_EQ(a.SetLinearScale(4, 50.0, 20.0, true, 5), 0);
    EXPECT_DOUBLE_EQ(a.start, 40.0);
    EXPECT_DOUBLE_EQ(a.stop, 60.0);
    EXPECT_DOUBLE_EQ(a.step, 5.0);
    EXPECT_EQ(a.autoScale, 0);
    EXPECT_EQ(a.centreSpan, 1);
    ASSERT_EQ(a.minorTicValues.size, 16);
    EXPECT_DOUBLE_EQ(a.minorTicValues[0], 41.0);
    EXPECT_DOUBLE_EQ(a.minorTicValues[4], 46.0);

    // Log: start and stop go out to whole decades (with a 0.01 decade slack).
    EXPECT_EQ(a.SetLogScale(0.00102, 0.98, 3), 0);
    EXPECT_DOUBLE_EQ(a.start, 0.001);
    EXPECT_DOUBLE_EQ(a.stop, 1.0);
    EXPECT_EQ(a.divisions, 3);
    EXPECT_EQ(a.minorTicValues.size, 6);
    EXPECT_EQ(a.lowDecade, -3);
    EXPECT_EQ(a.highDecade, 0);
    // Both ends inside one decade still leave a decade to map.
    EXPECT_EQ(a.SetLogScale(9.95, 10.05, 0), 0);
    EXPECT_DOUBLE_EQ(a.start, 10.0);
    EXPECT_DOUBLE_EQ(a.stop, 100.0);
    EXPECT_GT(a.scale, 0.0);
}

TEST(PlotAxis, MakeLogarithmicAndBack) {
    RectPlotAxis a = LinearAxis("f", "Hz");
    a.AutoScale(0.0, 3500.0, 0.0); // 0 .. 3500 in steps of 500
    EXPECT_TRUE(a.MakeLogarithmic());
    // Start 0 becomes a tenth of the stop: 350 -> 100; 3500 -> 10000.
    EXPECT_DOUBLE_EQ(a.start, 100.0);
    EXPECT_DOUBLE_EQ(a.stop, 10000.0);
    EXPECT_EQ(a.divisions, 2);
    EXPECT_EQ(a.minorTics, 9);
    EXPECT_EQ(a.minorTicValues.size, 0); // rebuilt by the next autoscale
    EXPECT_EQ(a.autoScale, 1);
    EXPECT_EQ(a.compositeTitle, "f (Hz)"); // decades 2 and 4 lie in two groups
    a.MakeLinear();
    EXPECT_EQ(a.logarithmic, 0);
    EXPECT_DOUBLE_EQ(a.start, 100.0);
    EXPECT_DOUBLE_EQ(a.stop, 10000.0);
    EXPECT_DOUBLE_EQ(a.step, 4950.0);
    EXPECT_EQ(MajorTicks(a).size(), 3u);
    // Four decades give three minor tics per decade, five or more none.
    RectPlotAxis b;
    b.SetLinearScale(10, 0.5, 900.0, false, 0);
    b.MakeLogarithmic();
    EXPECT_EQ(b.divisions, 4);
    EXPECT_EQ(b.minorTics, 3);
}

TEST(PlotAxis, SettingsTravelThroughARecord) {
    RectPlotAxis a = LinearAxis("t", "s");
    a.AutoScale(0.0, 0.7, 0.0);
    AxisSettings s;
    a.GetSettings(s);
    EXPECT_EQ(s.autoScale, 1);
    EXPECT_EQ(s.logarithmic, 0);
    EXPECT_DOUBLE_EQ(s.startOrCentre, 0.0);
    EXPECT_NEAR(s.stopOrSpan, 0.7, 1e-15);
    EXPECT_NEAR(s.scalePerDivision, 0.1, 1e-15);
    EXPECT_EQ(s.units, "s");

    s.startOrCentre = 10.0;
    s.stopOrSpan = 1e4;
    s.logarithmic = 1;
    s.minorTicsLog = 3;
    s.autoScale = 1;
    a.ApplySettings(s);
    EXPECT_EQ(a.logarithmic, 1);
    EXPECT_DOUBLE_EQ(a.start, 10.0);
    EXPECT_DOUBLE_EQ(a.stop, 1e4);
    EXPECT_EQ(a.minorTics, 3);
    EXPECT_EQ(a.autoScale, 1); // from the record, after the explicit scale

    // A refused scale leaves the axis as it was.
    s.logarithmic = 0;
    s.divisions = 60;
    a.ApplySettings(s);
    EXPECT_EQ(a.logarithmic, 1);
    EXPECT_DOUBLE_EQ(a.stop, 1e4);
}

TEST(PlotAxis, ValidateRepairsRecordsThePageCannotShow) {
    struct Case {
        AxisSettings in;
        bool ok;
        double start, stop, spd;
        int divisions, centreSpan, minorLog;
    };
    auto rec = [](int log, int cs, double a, double b, int byCount, int divs, double spd, int minorLog) {
        AxisSettings s;
        s.logarithmic = log;
        s.centreSpan = cs;
        s.startOrCentre = a;
        s.stopOrSpan = b;
        s.divisionsByCount = byCount;
        s.divisions = divs;
        s.scalePerDivision = spd;
        s.minorTicsLog = minorLog;
        return s;
    };
    const Case cases[] = {
        // Sound records pass: 0 .. 10 by scale 2.5 gives 4 divisions.
        {rec(0, 0, 0, 10, 0, 7, 2.5, 0), true, 0, 10, 2.5, 4, 0, 0},
        // By count: 1..50 kept, scale recomputed.
        {rec(0, 0, 0, 10, 1, 4, 9.0, 3), true, 0, 10, 2.5, 4, 0, 3},
        {rec(0, 0, 0, 10, 1, 0, 1.0, 0), false, 0, 10, 1.0, 10, 0, 0},
        // By scale: more than 50 divisions falls back to 10.
        {rec(0, 0, 0, 10, 0, 7, 0.1, 0), false, 0, 10, 1.0, 10, 0, 0},
        // Start above stop: stop = 5 + 5 + 2 = 12.
        {rec(0, 0, 5, 2, 0, 7, 1.0, 0), false, 5, 12, 1.0, 7, 0, 0},
        // 0 .. 0: still not above, so start + 1.
        {rec(0, 0, 0, 0, 1, 10, 1.0, 0), false, 0, 1, 0.1, 10, 0, 0},
        // Centre/span with span 0: span = |centre|.
        {rec(0, 1, -4, 0, 1, 8, 1.0, 0), false, -4, 4, 0.5, 8, 1, 0},
        // Log: centre/span cleared, start made positive, stop = start * 10.
        {rec(1, 1, -2, -1, 0, 3, 1.0, 0), false, 2, 20, 1.0, 3, 0, 0},
        {rec(1, 0, 1, -50, 0, 3, 1.0, 9), false, 1, 50, 1.0, 3, 0, 9},
        // Minor tics per decade other than 0, 3, 9.
        {rec(1, 0, 1, 100, 0, 2, 1.0, 4), false, 1, 100, 1.0, 2, 0, 0},
    };
    int i = 0;
    for (Case c : cases) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(ValidateAxisSettings(c.in), c.ok);
        EXPECT_DOUBLE_EQ(c.in.startOrCentre, c.start);
        EXPECT_DOUBLE_EQ(c.in.stopOrSpan, c.stop);
        EXPECT_DOUBLE_EQ(c.in.scalePerDivision, c.spd);
        EXPECT_EQ(c.in.divisions, c.divisions);
        EXPECT_EQ(c.in.centreSpan, c.centreSpan);
        EXPECT_EQ(c.in.minorTicsLog, c.minorLog);
    }
}

TEST(PlotAxis, NonNumbersLeaveTheScaleAlone) {
    RectPlotAxis a = LinearAxis();
    a.AutoScale(0.0, 10.0, 0.0);
    a.AutoScale(std::nan(""), 1.0, 0.0);
    a.AutoScale(0.0, HUGE_VAL, 0.0);
    a.AutoScale(0.0, 1.0, std::nan(""));
    EXPECT_DOUBLE_EQ(a.start, 0.0);
    EXPECT_DOUBLE_EQ(a.stop, 1.0);
    EXPECT_DOUBLE_EQ(a.step, 0.1);
    a.logarithmic = 1;
    a.AutoScale(1.0, HUGE_VAL, 0.0);
    EXPECT_DOUBLE_EQ(a.stop, 1.0);
    EXPECT_EQ(a.SetLinearScale(10, 0.0, HUGE_VAL, false, 0), 6);
    EXPECT_EQ(PowerOfTen(3), 1000.0);
    EXPECT_DOUBLE_EQ(PowerOfTen(-2), 0.01);
    EXPECT_EQ(PowerOfTen(0), 1.0);
}

} // namespace
