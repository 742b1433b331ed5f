#pragma once
// The charge a duty-cycled radio draws: each period of a cycle (deep sleep,
// sleep, idle or receive, transmit, a second receive) contributes its time
// times its current; the average current is the charge over the cycle time,
// and a battery lasts its capacity over that average current.

#include <array>
#include <string>

// The periods in the order of the results table.
enum DutyPeriod { kDeepSleepPeriod = 0, kSleepPeriod, kIdleRxPeriod, kTxPeriod, kIdleRxAPeriod, kPeriodCount };

struct DutyCycle {
    std::array<double, kPeriodCount> time{};    // s
    std::array<double, kPeriodCount> current{}; // A
    std::array<bool, kPeriodCount> present{};
};

struct DutyCycleCharge {
    double cycleTime = 0.0;      // s
    double charge = 0.0;         // A s per cycle
    double averageCurrent = 0.0; // A; 0 when the cycle has no time
    std::array<double, kPeriodCount> share{}; // per cent of the charge; all 0 when there is none
};

DutyCycleCharge ComputeDutyCycle(const DutyCycle& cycle);

// The sleep and deep-sleep currents (A) of a chip by chip code; 0 for a chip
// without them.
double ChipSleepCurrent(int chipCode);
double ChipDeepSleepCurrent(int chipCode);
bool ChipHasDeepSleep(int chipCode);

// The life of a battery of `capacityAh` at an average current: "%.2fsec"
// below a minute, then minutes, hours, days and, from 365 days, years. A
// current that is not positive drains nothing: "unlimited".
std::string BatteryLifeText(double capacityAh, double averageCurrent);
