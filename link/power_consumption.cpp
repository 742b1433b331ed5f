#include "link/power_consumption.h"

#include <cmath>
#include <cstdio>

DutyCycleCharge ComputeDutyCycle(const DutyCycle& c) {
    DutyCycleCharge r;
    // The sleep period is always part of the cycle.
    for (int i = 0; i < kPeriodCount; ++i) {
        if (!c.present[i] && i != kSleepPeriod) continue;
        r.cycleTime += c.time[i];
        r.charge += c.time[i] * c.current[i];
    }
    if (r.cycleTime > 0.0) r.averageCurrent = r.charge / r.cycleTime;
    if (r.charge > 0.0)
        for (int i = 0; i < kPeriodCount; ++i)
            if (c.present[i] || i == kSleepPeriod) r.share[i] = c.time[i] * c.current[i] * 100.0 / r.charge;
    return r;
}

double ChipSleepCurrent(int chipCode) {
    switch (chipCode) {
    case 4010:
        return 2e-7;
    case 4020:
    case 4030:
    case 4040:
    case 4110:
    case 4111:
    case 4120:
    case 4121:
    case 4122:
    case 4150:
        return 1e-7;
    case 4130:
    case 4140:
        return 7.5e-7;
    case 4210:
        return 1e-6;
    default:
        return 0.0;
    }
}

double ChipDeepSleepCurrent(int chipCode) {
    return ChipHasDeepSleep(chipCode) ? 1.8e-7 : 0.0;
}

bool ChipHasDeepSleep(int chipCode) {
    return chipCode == 4130 || chipCode == 4140;
}

std::string BatteryLifeText(double capacityAh, double averageCurrent) {
    if (!(averageCurrent > 0.0) || !std::isfinite(averageCurrent)) return "unlimited";
    const double life = capacityAh * 3600.0 / averageCurrent;
    char buf[64];
    if (life < 60.0) std::snprintf(buf, sizeof buf, "%.2fsec", life);
    else if (life < 3600.0) std::snprintf(buf, sizeof buf, "%.2f min", life / 60.0);
    else if (life < 86400.0) std::snprintf(buf, sizeof buf, "%.2f hrs", life / 3600.0);
    else if (life < 3.1536e7) std::snprintf(buf, sizeof buf, "%.2f days", life / 86400.0);
    else std::snprintf(buf, sizeof buf, "%.2f yrs", life / 3.1536e7);
    return buf;
}
