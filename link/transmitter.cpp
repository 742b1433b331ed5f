#include "link/transmitter.h"

#include "elements/el_double.h"

#include <algorithm>
#include <cmath>
#include <numbers>

BurstRamp BurstRampInHz(const PARampRecord& ramp, double carrierHz) {
    BurstRamp b;
    b.hasRamp = ramp.tablePresent != 0;
    b.enabled = ramp.active != 0;
    b.stepsPerSymbol = ramp.kind == 1 ? ramp.stepsPerBit : 0;
    b.stepTime = ramp.kind == 2 ? ramp.stepTime : 0.0;
    b.amplitudes = ramp.amplitudes;
    b.pulling.dimension(ramp.pulling.Size());
    for (int i = 0; i < ramp.pulling.Size(); ++i) b.pulling[i] = ramp.pulling[i] * carrierHz;
    b.lowest = ramp.startSetting;
    b.selected = std::max(ramp.paSetting, 0);
    return b;
}

double PaSettingPulling(int setting) {
    if (setting <= 0) return -0.000265;
    return 0.000109 * std::sin(2.0 * std::numbers::pi * (setting - 63) / 102.0);
}

bool BuildPullingTable(int chipCode, int settings, const Vector<double>& measured, Vector<double>& pulling) {
    switch (chipCode) {
    case 4010:
    case 4020:
    case 4030:
    case 4110:
    case 4111:
    case 4150:
        pulling.dimension(std::max(settings, 0));
        for (int s = 0; s < pulling.Size(); ++s) pulling[s] = s == 0 ? -0.000265 : 0.0;
        return true;
    case 4120:
    case 4121:
    case 4122:
    case 4210:
        pulling.dimension(64);
        for (int s = 0; s < 64; ++s) pulling[s] = PaSettingPulling(s);
        return true;
    case 4140:
        pulling = measured;
        return true;
    default:
        return false;
    }
}

void ComputePaRamp(int chipCode, int rampSetting, double dataRate, PARampRecord& ramp) {
    ramp.startSetting = chipCode == 4210 ? 3 : 0;
    if (!ramp.tablePresent) return;
    ramp.rampTime = 0.0;
    const int r = rampSetting;
    if (r == 0) {
        ramp.active = 0;
        return;
    }
    // Settings below the start (and a level list that is missing) ramp nowhere.
    const int steps = std::max(ramp.paSetting - ramp.startSetting, 0);
    switch (chipCode) {
    case 4120:
    case 4121:
    case 4122:
    case 4130:
    case 4140: {
        ramp.active = 1;
        ramp.kind = 1;
        // The ramp clock divides the bit into 512 >> r steps; settings past 9
        // would leave no step at all, so they hold the slowest ramp.
        const int rr = std::clamp(r, 0, 9);
        ramp.stepsPerBit = 512 >> rr;
        ramp.rampTime = dataRate > 0.0 ? steps / (ramp.stepsPerBit * dataRate) : 0.0;
        break;
    }
    case 4210:
        ramp.active = 1;
        ramp.kind = 2;
        ramp.stepTime = std::ldexp(2.4e-9, std::clamp(r, 0, 30));
        ramp.rampTime = ramp.stepTime * steps;
        break;
    case 4010:
    case 4020:
    case 4030:
    case 4110:
    case 4111:
    case 4150:
        ramp.active = 1;
        break;
    default:
        ramp.active = 0;
        break;
    }
}

double AskDepth(double highDbm, double lowDbm) {
    const double h = std::pow(10.0, highDbm / 20.0);
    const double l = std::pow(10.0, lowDbm / 20.0);
    return (h - l) * 100.0 / h;
}

AskLevels ChooseAskLowLevel(const ELDouble& levels, double high, double depthPercent) {
    AskLevels a;
    const double depth = std::clamp(depthPercent, 0.0, 99.99);
    const double target = high + 20.0 * std::log10(1.0 - depth / 100.0);
    const double e = levels.NearestDiscreteValue(target);
    if (e != high) {
        a.low = e;
    } else {
        double below = 0.0;
        if (levels.AdjacentDiscreteValue(below, target, -1)) {
            a.low = below;
        } else {
            a.low = high;
            a.reachable = false;
        }
    }
    a.achievedDepth = AskDepth(high, a.low);
    return a;
}

double AverageOutputPower(int code, double high, double low, double filterLoss, double extPaGain) {
    double p = 0.0;
    if (code == 0) {
        p = 10.0 * std::log10((std::pow(10.0, high / 10.0) + std::pow(10.0, low / 10.0)) / 2.0);
    } else if (code == 1) {
        p = high - 3.01;
    } else if (code == 2) {
        p = high - 6.02;
    } else if (code >= 3 && code <= 12) {
        p = high;
    } else {
        return 0.0;
    }
    return p - filterLoss + extPaGain;
}
