// The transmitter's PA: ASK low level, output power, ramp and pulling.

#include "link/transmitter.h"

#include "elements/el_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

void SetLevels(ELDouble& d, std::initializer_list<double> levels) {
    Vector<double> v;
    v.dimension(static_cast<int>(levels.size()));
    int i = 0;
    for (double x : levels) v[i++] = x;
    d.SetDiscreteList(v);
}

TEST(TransmitterAsk, LowLevelSelection) {
    ELDouble list("PA Level(Low)");
    SetLevels(list, {-20, -10, -6, 0, 4, 10});
    struct Case {
        double high, depth, low;
        bool reachable;
    };
    const Case cases[] = {
        // 50 %: target 10 + 20 log10(0.5) = 3.98 dBm, nearest entry 4.
        {10, 50, 4, true},
        // 10 %: target 9.08 dBm is nearest to 10 itself, so the next entry below the target, 4.
        {10, 10, 4, true},
        // 99 %: target -30 dBm lies below every entry: the lowest, -20.
        {10, 99, -20, true},
        // The high level is the lowest entry: nothing below, depth 0.
        {-20, 50, -20, false},
        // A full depth cannot be reached by a level; it is held just below 100 %.
        {10, 100, -20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.high << " dBm, " << c.depth << " %");
        const AskLevels a = ChooseAskLowLevel(list, c.high, c.depth);
        EXPECT_EQ(a.low, c.low);
        EXPECT_EQ(a.reachable, c.reachable);
        EXPECT_TRUE(std::isfinite(a.achievedDepth));
        // Depth from the amplitudes: (1 - 10^((L - H) / 20)) x 100.
        EXPECT_NEAR(a.achievedDepth, (1.0 - std::pow(10.0, (c.low - c.high) / 20.0)) * 100.0, 1e-12);
    }
    EXPECT_EQ(ChooseAskLowLevel(list, -20, 50).achievedDepth, 0.0);
    // 6.02 dB down is half the amplitude: 50 %.
    EXPECT_NEAR(AskDepth(10.0, 10.0 - 20.0 * std::log10(2.0)), 50.0, 1e-12);
}

TEST(TransmitterPower, AverageOutputPowerByModulation) {
    // ASK: mean of 10 mW and 1 mW = 5.5 mW = 7.404 dBm.
    EXPECT_NEAR(AverageOutputPower(0, 10, 0, 0, 0), 10.0 * std::log10(5.5), 1e-12);
    EXPECT_NEAR(AverageOutputPower(1, 10, 0, 1.5, 0), 10 - 3.01 - 1.5, 1e-12);
    EXPECT_NEAR(AverageOutputPower(2, 10, 0, 1.5, 0), 10 - 6.02 - 1.5, 1e-12);
    for (int code = 3; code <= 12; ++code) EXPECT_NEAR(AverageOutputPower(code, 10, 0, 2, 15), 23.0, 1e-12);
    EXPECT_EQ(AverageOutputPower(13, 10, 0, 2, 15), 0.0);
}

TEST(TransmitterRamp, RampTimeByChip) {
    struct Case {
        int chip, ramp, paSetting;
        double rate;
        int active, kind, stepsPerBit;
        double rampTime;
    };
    const Case cases[] = {
        // 512 >> 3 = 64 steps per bit at 10 kbit/s: 20 settings take 20 / 640000 s.
        {4120, 3, 20, 10000, 1, 1, 64, 20.0 / (64 * 10000.0)},
        {4140, 1, 7, 38400, 1, 1, 256, 7.0 / (256 * 38400.0)},
        // Ramp setting 0: no ramp.
        {4120, 0, 20, 10000, 0, 0, 0, 0.0},
        // 4210: 2^r x 2.4 ns per step above setting 3.
        {4210, 4, 63, 10000, 1, 2, 0, 16 * 2.4e-9 * 60},
        {4210, 2, 2, 10000, 1, 2, 0, 0.0}, // below the start setting: no steps
        // Setting past 9 would give 512 >> r = 0 steps: the slowest ramp stays.
        {4130, 12, 10, 1000, 1, 1, 1, 10.0 / 1000.0},
        // The chips without a ramp law are marked active but have no times.
        {4110, 2, 5, 1000, 1, 0, 0, 0.0},
        {4040, 2, 5, 1000, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chip << " r=" << c.ramp);
        PARampRecord r;
        r.tablePresent = 1;
        r.paSetting = c.paSetting;
        ComputePaRamp(c.chip, c.ramp, c.rate, r);
        EXPECT_EQ(r.active, c.active);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.stepsPerBit, c.stepsPerBit);
        EXPECT_NEAR(r.rampTime, c.rampTime, 1e-15);
        EXPECT_EQ(r.startSetting, c.chip == 4210 ? 3 : 0);
    }
    PARampRecord none;
    ComputePaRamp(4120, 3, 1000, none);
    EXPECT_EQ(none.active, 0);
}

TEST(TransmitterPulling, TablesAndHertz) {
    Vector<double> measured;
    measured.dimension(3);
    measured[0] = -2e-4;
    measured[1] = 1e-5;
    measured[2] = 2e-5;
    Vector<double> p;
    ASSERT_TRUE(BuildPullingTable(4010, 8, measured, p));
    ASSERT_EQ(p.Size(), 8);
    EXPECT_EQ(p[0], -0.000265);
    EXPECT_EQ(p[7], 0.0);
    ASSERT_TRUE(BuildPullingTable(4122, 8, measured, p));
    ASSERT_EQ(p.Size(), 64);
    // s = 63 is the zero of the sine law; s = 63 - 25.5 its negative peak.
    EXPECT_NEAR(p[63], 0.0, 1e-18);
    EXPECT_NEAR(p[10], 0.000109 * std::sin(2.0 * std::numbers::pi * (10 - 63) / 102.0), 1e-18);
    EXPECT_EQ(p[0], -0.000265);
    ASSERT_TRUE(BuildPullingTable(4140, 8, measured, p));
    EXPECT_EQ(p.Size(), 3);
    EXPECT_EQ(p[2], 2e-5);
    EXPECT_FALSE(BuildPullingTable(4040, 8, measured, p));
    EXPECT_EQ(p.Size(), 3);

    // The burst simulation wants hertz: relative pulling times the carrier.
    PARampRecord r;
    r.tablePresent = 1;
    r.active = 1;
    r.kind = 1;
    r.stepsPerBit = 64;
    r.pulling = measured;
    r.paSetting = 2;
    const BurstRamp b = BurstRampInHz(r, 868e6);
    ASSERT_EQ(b.pulling.Size(), 3);
    EXPECT_NEAR(b.pulling[0], -2e-4 * 868e6, 1e-6); // -173.6 kHz
    EXPECT_EQ(b.stepsPerSymbol, 64);
    EXPECT_EQ(b.selected, 2);
}

} // namespace
