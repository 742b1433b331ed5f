// The frequency plan's rules: chip limits, clock dividers, receiver clocks, PD
// frequency choice, deviation grids, the divider record, and the report text.

#include "plan_chips.h"
#include "pll/design_spec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plantest;

namespace {

TEST(FreqPlan, TakesTheChipLimitsAndItsFamilyFigures) {
    const SynthChipContext chip = ReadChip(kTransceiver);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4110, ModulationCode::ASK);
    EXPECT_EQ(plan.planFlags,
              FreqPlan::HasReceiver | FreqPlan::HasDoubler | FreqPlan::DividerScalesDeviation);
    EXPECT_DOUBLE_EQ(plan.maxReference, 24e6);
    EXPECT_DOUBLE_EQ(plan.maxPd, 20e6);
    EXPECT_EQ(plan.maxR, 31); // 5 counter bits
    EXPECT_EQ(plan.minN, 23);
    EXPECT_EQ(plan.maxN, 4095);
    EXPECT_EQ(plan.modulus, 16383);
    EXPECT_EQ(plan.deviationSteps, 16384);
    EXPECT_EQ(plan.maxDemodDivide, 4);
    EXPECT_DOUBLE_EQ(plan.clockTolerance, 0.02);
    // Amplitude modulations use the family's ASK clock limit.
    EXPECT_DOUBLE_EQ(plan.maxClock, 6e6);
    EXPECT_DOUBLE_EQ(plan.maxRate, 64000.0);
    // Nf = 4095 + 16382/16383, in floating point.
    EXPECT_DOUBLE_EQ(plan.LargestFractionalN(), 4095.0 + 16382.0 / 16383.0);

    // A modulation the chip does not list leaves no rate window.
    plan.SetFromSpecification(kFirst, kLast, 1, ModulationCode::GOOK);
    EXPECT_EQ(plan.minRate, 0.0);
    EXPECT_EQ(plan.maxRate, 0.0);
    EXPECT_EQ(plan.modulationMask, 1 << 2);

    // Integer-N: no fractional part in the largest N, and no division by zero.
    plan.modulus = 0;
    EXPECT_DOUBLE_EQ(plan.LargestFractionalN(), 4095.0);
    EXPECT_FALSE(plan.SetChip(nullptr, 4110));
}

TEST(FreqPlan, ClockDividersFromTheCrystal) {
    struct Case {
        double crystal;
        int modulation;
        int bbos, sequencer;
    };
    const Case cases[] = {
        {7.999e6, 3, 4, 80},                         // 7.999 MHz / 100 kHz = 79.99
        {8e6, 3, 8, 80},                             // exactly 8 MHz is no longer "below 8 MHz"
        {16e6, 0, 16, 400},                          // ASK: 16 MHz / 40 kHz
        {31.9e6, 1, 16, 798},                        // 31.9 MHz / 40 kHz = 797.5, rounded up
        {32e6, 4, 32, 320},   {9.8304e6, 2, 8, 246}, // 245.76 -> 246
    };
    for (const Case& c : cases) {
        FreqPlan plan;
        plan.crystal = c.crystal;
        plan.modulation = c.modulation;
        plan.SetClockDividers();
        EXPECT_EQ(plan.bbosClockDivide, c.bbos) << c.crystal;
        EXPECT_EQ(plan.sequencerClockDivide, c.sequencer) << c.crystal;
    }
}

TEST(FreqPlan, ReceiverClocksPickTheSmallestErrorAndTheSmallerDemodulatorDivider) {
    const SynthChipContext chip = ReadChip(kTransceiver);
    FreqPlan plan;
    // FSK at 9600 bit/s: 32 x 9600 = 307.2 kHz = 9.8304 MHz / 32 = 4.9152 MHz / 16.
    // Both pairs are exact; the smaller demodulator divider wins.
    SetUpPlan(plan, chip, 4110, ModulationCode::FSK);
    ASSERT_TRUE(plan.CheckReceiverClocks(9600, 9.8304e6));
    EXPECT_EQ(plan.demodClockDivide, 1);
    EXPECT_EQ(plan.cdrClockDivide, 32);
    // ASK: 9.8304 MHz is above the 6 MHz demodulator limit, so i = 1 is skipped.
    SetUpPlan(plan, chip, 4110, ModulationCode::ASK);
    ASSERT_TRUE(plan.CheckReceiverClocks(9600, 9.8304e6));
    EXPECT_EQ(plan.demodClockDivide, 2);
    EXPECT_EQ(plan.cdrClockDivide, 16);
    // 50 kbit/s from 10 MHz: the best pair is 10 MHz / 6 = 1.667 MHz, 4.2 % off 1.6 MHz.
    SetUpPlan(plan, chip, 4110, ModulationCode::FSK);
    EXPECT_FALSE(plan.CheckReceiverClocks(50000, 10e6));
    // A zero rate is refused instead of dividing by zero.
    EXPECT_FALSE(plan.CheckReceiverClocks(0.0, 10e6));
}

TEST(FreqPlan, PdFrequencyTakesTheDoublerOnlyWhenStrictlyHigher) {
    SynthChipContext chip = ReadChip(kTransceiver);
    FreqPlan plan;
    struct Case {
        double maxPd;
        double reference;
        double pd;
        int r, doubler;
    };
    const Case cases[] = {
        // 8 MHz: doubled 16 MHz at R = 1 is allowed and higher.
        {20e6, 8e6, 16e6, 1, 1},
        // With a 10 MHz limit the doubled reference gives 8 MHz at R = 2, not higher.
        {10e6, 8e6, 8e6, 1, 0},
        // 10 MHz: doubled 20 MHz would need N below 23 for 433.0625 MHz (23 x 20 MHz = 460 MHz).
        {20e6, 10e6, 10e6, 1, 0},
    };
    for (const Case& c : cases) {
        chip.pdMax.SetValue(c.maxPd);
        SetUpPlan(plan, chip, 4110, ModulationCode::FSK);
        plan.rDivider = plan.refDoubler = 0;
        EXPECT_DOUBLE_EQ(plan.FindPDFrequency(true, c.reference), c.pd) << c.reference;
        EXPECT_EQ(plan.rDivider, c.r);
        EXPECT_EQ(plan.refDoubler, c.doubler);
    }
    // Nothing covers the band from a 50 kHz reference, doubled or not
    // (4095.99 x 100 kHz = 409.6 MHz < 434.78 MHz).
    EXPECT_EQ(plan.FindPDFrequency(true, 50e3), 0.0);
}

TEST(FreqPlan, LinearDeviationGrid) {
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4030, ModulationCode::FSK);
    plan.pdFrequency = 16384 * 100.0; // a 100 Hz grid (16384 steps per PD frequency)
    struct Case {
        double deviation;
        int direction;
        double result;
        int code;
    };
    const Case cases[] = {
        {5000, 0, 5000, 50},  {5000, 1, 5100, 51}, {5000, -1, 4900, 49}, // on the grid: one step away
        {5049, 0, 5000, 50},  {5050, 0, 5100, 51},                       // halfway rounds up
        {1e6, 0, 51100, 511}, {-300, 0, 100, 1},                         // clamped to codes 1..511
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(plan.QuantiseDeviation(c.deviation, c.direction), c.result) << c.deviation;
        EXPECT_EQ(plan.txDeviationCode, c.code) << c.deviation;
    }
    // On a chip whose VCO divider scales the deviation, the grid shrinks with it.
    const SynthChipContext trx = ReadChip(kTransceiver);
    SetUpPlan(plan, trx, 4110, ModulationCode::FSK, 2);
    plan.pdFrequency = 16384 * 100.0;
    EXPECT_DOUBLE_EQ(plan.QuantiseDeviation(5000, 0), 5000.0); // 100 steps of 50 Hz
    EXPECT_EQ(plan.txDeviationCode, 100);
}

TEST(FreqPlan, GfskDeviationGridOfPowersOfTwo) {
    const SynthChipContext chip = ReadChip(kTransmitter);
    FreqPlan plan;
    SetUpPlan(plan, chip, 4030, ModulationCode::GFSK);
    plan.pdFrequency = 4096 * 1000.0; // steps of 1 kHz times 2^k, k = 0..7
    struct Case {
        double deviation;
        int direction;
        double result;
        int k;
    };
    const Case cases[] = {
        {3000, 0, 2000, 1},  // 3 lies as far from 2 as from 4: the lower wins
        {3100, 0, 4000, 2},  //
        {4000, 1, 8000, 3},  // on the grid, +1 moves one exponent up
        {4000, -1, 2000, 1}, //
        {1e6, 0, 128000, 7}, // never above 2^7 grid steps
        {1e6, 1, 128000, 7}, //
        {100, 0, 1000, 0},   // never below one step
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(plan.QuantiseDeviation(c.deviation, c.direction), c.result) << c.deviation;
        EXPECT_EQ(plan.gfskModControl, c.k) << c.deviation;
    }
    // GFSK on a family B chip uses the linear grid of 65536 steps.
    const SynthChipContext b = ReadChip(kFamilyB);
    SetUpPlan(plan, b, 4120, ModulationCode::GFSK);
    plan.pdFrequency = 65536 * 10.0;
    EXPECT_DOUBLE_EQ(plan.QuantiseDeviation(5004, 0), 5000.0);
    EXPECT_EQ(plan.txDeviationCode, 500);
}

TEST(DividerRecord, GridsOfTheDividerRecordChip) {
    DesignSpecification spec;
    spec.SetChipName("ZR414");
    spec.crystalFrequency = 13.56e6;
    spec.vcoDivider = 2;
    spec.counterSeesVco = 1;
    spec.modulation = ModulationCode::GOOK;
    DividerRecord record;
    record.SetFromSpecification(spec);
    EXPECT_DOUBLE_EQ(record.reference, 13.56e6);
    EXPECT_DOUBLE_EQ(record.pdFrequency, 13.56e6);
    EXPECT_DOUBLE_EQ(record.stepDivider, 2.0);
    EXPECT_DOUBLE_EQ(record.loopDivider, 1.0);
    struct Case {
        int offset;
        double rate, result;
    };
    const Case rates[] = {
        {0, 5050, 5100}, {0, 1000, 2400}, {0, 25000, 19200}, {1, 5000, 5100}, {-1, 5000, 4900}};
    for (const Case& c : rates)
        EXPECT_DOUBLE_EQ(record.QuantiseDataRate(c.offset, c.rate), c.result) << c.rate;
    EXPECT_DOUBLE_EQ(record.QuantiseDeviation(0, 20049), 20000.0);
    EXPECT_DOUBLE_EQ(record.QuantiseDeviation(0, 1e6), 409500.0);

    spec.modulation = ModulationCode::FSK;
    spec.counterSeesVco = 0;
    record.SetFromSpecification(spec);
    EXPECT_DOUBLE_EQ(record.QuantiseDataRate(0, 250049), 250000.0);
    EXPECT_DOUBLE_EQ(record.loopDivider, 2.0);
    EXPECT_DOUBLE_EQ(record.stepDivider, 1.0);

    // Any other chip gets no grid: nothing is quantised.
    spec.SetChipName("ZR411");
    record.SetFromSpecification(spec);
    EXPECT_EQ(record.reference, 0.0);
    EXPECT_EQ(record.QuantiseDataRate(0, 9600), 0.0);
}

TEST(FreqPlan, DescribeTexts) {
    // Transceiver, FSK at 9600 bit/s from 9.8304 MHz with R = 1: deviation
    // steps of 9.8304 MHz / 16384 = 600 Hz up to 511 x 600 = 306.6 kHz, and a
    // CDR clock of exactly 32 x 9600 = 307.2 kHz.
    const SynthChipContext trx = ReadChip(kTransceiver);
    FreqPlan plan;
    SetUpPlan(plan, trx, 4110, ModulationCode::FSK);
    plan.crystal = plan.pdFrequency = 9.8304e6;
    plan.planDataRate = 9600;
    plan.refDoubler = 0;
    plan.Describe();
    EXPECT_EQ(plan.reportText, "Disable Reference Doubler\n"
                               "FSK Deviation in multiples of 600 Hz to a maximum of 306.6kHz\n"
                               "DMOD_CLK_DIVIDE = 1 \t\tDMOD_CLK = 9.8304MHz\n"
                               "CDR_CLK_DIVIDE = 32 \t\tCDR_CLK = 307.2kHz\n"
                               "CDR_CLK difference from 32*DataRate = 0.0%\n");

    // Transmitter, GFSK with the doubler: 4.096 MHz / 4096 = 1 kHz times 2^0..2^6
    // (whole numbers keep the engineering form's place of the decimal point).
    const SynthChipContext tx = ReadChip(kTransmitter);
    SetUpPlan(plan, tx, 4030, ModulationCode::GFSK);
    plan.pdFrequency = 4.096e6;
    plan.refDoubler = 1;
    plan.indexCounter = 16;
    plan.dividerFactor = 65;
    plan.Describe();
    EXPECT_EQ(plan.reportText, "Enable Reference Doubler\n"
                               "GFSK Deviations { 1kHz,  2kHz,  4kHz,  8kHz,  16kHz,  32kHz,  64kHz}\n"
                               "INDEX_COUNTER = 16 \t\tDIVIDER_VALUE = 65\n");

    // Family B, GFSK: the linear grid named GFSK (10.1376 MHz / 65536 =
    // 154.6875 Hz). The report re-checks the receiver clocks for 10 kbit/s:
    // 10.1376 MHz / 32 = 316.8 kHz is 1 % off 320 kHz, better than the
    // stored 33 (307.2 kHz, 4 % off).
    const SynthChipContext b = ReadChip(kFamilyB);
    SetUpPlan(plan, b, 4120, ModulationCode::GFSK);
    plan.crystal = plan.pdFrequency = 10.1376e6;
    plan.planDataRate = 10000;
    plan.demodClockDivide = 1;
    plan.cdrClockDivide = 33;
    plan.Describe();
    EXPECT_EQ(plan.reportText, "GFSK Deviation in multiples of 154.6875 Hz to a maximum of 79.0453125kHz\n"
                               "DMOD_CLK_DIVIDE = 1 \t\tDMOD_CLK = 10.1376MHz\n"
                               "CDR_CLK_DIVIDE = 32 \t\tCDR_CLK = 316.8kHz\n"
                               "CDR_CLK difference from 32*DataRate = 1.0%\n");
}

} // namespace
