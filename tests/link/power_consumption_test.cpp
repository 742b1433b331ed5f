// Duty-cycle charge, average current and battery life.

#include "link/power_consumption.h"

#include <gtest/gtest.h>

namespace {

TEST(PowerConsumption, ChargeSharesOfADutyCycle) {
    // Sleep 10 s at 0.1 uA, receive 0.1 s at 20 mA, transmit 10 ms at 30 mA:
    // Q = 1e-6 + 2e-3 + 3e-4 = 2.301e-3 A s over 10.11 s = 227.6 uA; the
    // shares are 0.0435 %, 86.92 % and 13.04 %.
    DutyCycle c;
    c.time[kSleepPeriod] = 10.0;
    c.current[kSleepPeriod] = 1e-7;
    c.time[kIdleRxPeriod] = 0.1;
    c.current[kIdleRxPeriod] = 0.02;
    c.present[kIdleRxPeriod] = true;
    c.time[kTxPeriod] = 0.01;
    c.current[kTxPeriod] = 0.03;
    c.present[kTxPeriod] = true;
    c.time[kIdleRxAPeriod] = 5.0; // absent periods count nothing
    c.current[kIdleRxAPeriod] = 1.0;
    const DutyCycleCharge r = ComputeDutyCycle(c);
    EXPECT_NEAR(r.cycleTime, 10.11, 1e-12);
    EXPECT_NEAR(r.charge, 2.301e-3, 1e-15);
    EXPECT_NEAR(r.averageCurrent, 2.301e-3 / 10.11, 1e-15);
    EXPECT_NEAR(r.share[kSleepPeriod], 0.04345936549326379, 1e-12);
    EXPECT_NEAR(r.share[kIdleRxPeriod], 86.91873098652759, 1e-10);
    EXPECT_NEAR(r.share[kTxPeriod], 13.037809647979138, 1e-10);
    EXPECT_EQ(r.share[kIdleRxAPeriod], 0.0);
}

TEST(PowerConsumption, NothingDrawnOrNoTimeGivesNoDivisionByZero) {
    DutyCycle none;
    const DutyCycleCharge r = ComputeDutyCycle(none);
    EXPECT_EQ(r.cycleTime, 0.0);
    EXPECT_EQ(r.averageCurrent, 0.0);
    for (double s : r.share) EXPECT_EQ(s, 0.0);
    DutyCycle idle;
    idle.time[kSleepPeriod] = 5.0;
    const DutyCycleCharge q = ComputeDutyCycle(idle);
    EXPECT_EQ(q.averageCurrent, 0.0);
    EXPECT_EQ(q.share[kSleepPeriod], 0.0);
    EXPECT_EQ(BatteryLifeText(1.0, q.averageCurrent), "unlimited");
}

TEST(PowerConsumption, BatteryLifeUnits) {
    struct Case {
        double capacityAh, current;
        const char* text;
    };
    // Life = capacity x 3600 / current seconds.
    const Case cases[] = {
        {0.01, 1.0, "36.00sec"},       // 36 s
        {1.0 / 60.0, 1.0, "1.00 min"}, // exactly 60 s
        {0.5, 1.0, "30.00 min"},       // 1800 s
        {1.0, 1.0, "1.00 hrs"},        // 3600 s
        {4.8, 0.1, "2.00 days"},       // 172800 s
        {1.0, 2.3e-4 / 2.0, "362.32 days"},
        {10.0, 1e-3, "1.14 yrs"}, // 3.6e7 s; a year is 3.1536e7 s
        {1.0, -1.0, "unlimited"},
    };
    for (const Case& c : cases) EXPECT_EQ(BatteryLifeText(c.capacityAh, c.current), c.text);
}

TEST(PowerConsumption, SleepCurrentsByChip) {
    EXPECT_EQ(ChipSleepCurrent(4010), 2e-7);
    EXPECT_EQ(ChipSleepCurrent(4122), 1e-7);
    EXPECT_EQ(ChipSleepCurrent(4140), 7.5e-7);
    EXPECT_EQ(ChipDeepSleepCurrent(4130), 1.8e-7);
    EXPECT_EQ(ChipDeepSleepCurrent(4110), 0.0);
    EXPECT_EQ(ChipSleepCurrent(4210), 1e-6);
    EXPECT_EQ(ChipSleepCurrent(1234), 0.0);
    EXPECT_TRUE(ChipHasDeepSleep(4140));
    EXPECT_FALSE(ChipHasDeepSleep(4150));
}

} // namespace
