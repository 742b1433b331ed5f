/*
 * Carries out the per-step checks of the transient run. Start resets the run and validates the
 * starting node voltage. CheckRange accepts, clamps or rejects each new node voltage against the
 * pump's output limits, and a rejection sets reject and retryStep for the loop. CheckLeaveClamp
 * releases a clamp once the drive reverses, and SetPFDState turns the detector state into pump
 * current and lock-detect level.
 */
#include "pll/integration_context.h"

#include "framework/message_texts.h"
#include "framework/recalc_manager.h"

#include <cstdio>

void IntegrationContext::Start(double v) {
    t0 = 0;
    iterations = 0;
    margin = 0.001;
    retries = 0;
    reject = 0;
    state = kIdle;
    pumpCurrent = leakage;
    lockDetectLevel = lockedLevel;
    // With range checking off, the limits and the range state are left as they were.
    if (rangeCheckOff) return;
    rangeState = kInRange;
    lastVoltage = v;
    midVoltage = (lowerLimit + upperLimit) / 2;
    if (v >= lowerLimit && v <= upperLimit) return;
    // The real lower limit is saved and 0 is used instead; CheckRange restores it once v passes it
    // plus the margin.
    if (v < lowerLimit && v >= 0) {
        startBelowRange = true;
        savedLowerLimit = lowerLimit;
        lowerLimit = 0;
        return;
    }
    char detail[64];
    std::snprintf(detail, sizeof detail, "%12.6f Volts is out of Phase Detector Range", v);
    throw XRecalc(msg::kTransientFailure, std::string(detail));
}

int IntegrationContext::CheckRange(double v) {
    // Once clamped, every voltage is accepted until CheckLeaveClamp returns the state to in-range.
    if (rangeState == kClampedHigh || rangeState == kClampedLow) return 1;
    if (startBelowRange && v > savedLowerLimit + margin) {
        lowerLimit = savedLowerLimit;
        startBelowRange = false;
    }
    // With limits 0 to 5 V and a 1 mV margin: 4.9995 V or 5.0005 V clamps high, and 5.2 V is
    // rejected unless it equals the last accepted voltage.
    if (v < upperLimit - margin) {
        if (v > lowerLimit + margin) {
            lastVoltage = v;
            return 1;
        }
        if (v > lowerLimit - margin) {
            clampValue = v;
            rangeState = kClampedLow;
            return 1;
        }
        // Repeating the last accepted voltage is accepted, which also keeps RejectTowards from
        // dividing by zero.
        if (v == lastVoltage) return 1;
        return RejectTowards(lowerLimit, v);
    }
    if (v < upperLimit + margin) {
        clampValue = v;
        rangeState = kClampedHigh;
        return 1;
    }
    if (v == lastVoltage) return 1;
    return RejectTowards(upperLimit, v);
}

// The retry aims at the step that would just reach the bound, linearly
// interpolated; after a few failures it aims a little short, and after many it
// halves, so that a strongly curved step still converges.
int IntegrationContext::RejectTowards(double bound, double v) {
    // For example, dt 1 µs, last 4 V, bound 5 V and v 6 V give f = 0.5 µs. A non-positive or NaN
    // result falls back to half the step.
    double f = dt * (bound - lastVoltage) / (v - lastVoltage);
    if (!(f > 0)) f = dt / 2;
    const int r = retries;
    // Odd retry counts from 3 to 19 shorten f by r/20, so r = 5 gives 0.75 f. Odd counts from 21
    // take half the step, and every other count takes f as computed.
    if (r > 2 && (r % 2) == 1 && r < 20) {
        retryStep = f * (1.0 - r / 20.0);
    } else if ((r % 2) == 1 && r >= 20) {
        retryStep = dt / 2;
    } else {
        retryStep = f;
    }
    reject = 1;
    return 0;
}

int IntegrationContext::CheckLeaveClamp(double drive) {
    if ((rangeState == kClampedHigh && drive < 0) || (rangeState == kClampedLow && drive > 0)) {
        rangeState = kInRange;
        return 0;
    }
    return rangeState == kInRange ? 0 : 1;
}

// The pump drives leakage plus or minus icp. Only the idle state gives the locked lock-detect
// level.
void IntegrationContext::SetPFDState(int s) {
    state = s;
    if (s < 0) {
        pumpCurrent = leakage - icp;
        lockDetectLevel = unlockedLevel;
    } else if (s == 0) {
        pumpCurrent = leakage;
        lockDetectLevel = lockedLevel;
    } else {
        pumpCurrent = leakage + icp;
        lockDetectLevel = unlockedLevel;
    }
}
