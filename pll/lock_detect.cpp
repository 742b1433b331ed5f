#include "pll/lock_detect.h"

int LockTypeFromChoiceId(int id) {
    switch (id) {
    case 0: return kLockDetectNone;
    case 2: return kLockDetectOpenDrain;
    case 4: return kLockDetectDigital;
    default: return -1;
    }
}

int ChoiceIdFromLockType(int lockType) {
    switch (lockType) {
    case kLockDetectNone: return 0;
    case kLockDetectOpenDrain: return 2;
    case kLockDetectDigital: return 4;
    default: return -1;
    }
}

LockDetectDefaults ComputeLockDetectDefaults(double fPD, double r20) {
    LockDetectDefaults d;
    if (!(fPD > 0.0) || !(r20 > 0.0)) return d;
    d.r20 = r20;
    d.c20 = 1.0 / (4.0 * fPD * r20);
    d.r21 = 40.0 / (fPD * d.c20);
    return d;
}

double StepLockDetectNode(int lockType, const LockDetectNetwork& net, double h, double oldV, double level,
                          int detectorState) {
    // Backward Euler: C (V - V0) / h = (Vcc - V) / R21 + (drive - V) / R20,
    // solved for V with a = h / (R20 C) and c = h / (R21 C).
    const double a = h / (net.r20 * net.c20);
    const double c = h / (net.r21 * net.c20);
    switch (lockType) {
    case kLockDetectAnalogue:
        if (level + net.vd >= oldV) return (oldV + c * net.vcc) / (c + 1.0);
        return (oldV + c * net.vcc + a * (level + net.vd)) / (a + c + 1.0);
    case kLockDetectOpenDrain:
        if (detectorState == 0) return (oldV + c * net.vcc) / (c + 1.0);
        return (oldV + c * net.vcc + a * level) / (a + c + 1.0);
    case kLockDetectDigital:
        return level;
    default:
        return oldV;
    }
}

double LockDetectInitialVoltage(int lockType, const LockDetectNetwork& net, double idleLevel) {
    switch (lockType) {
    case kLockDetectAnalogue:
        // The diode conducts while the drive is below the node.
        if (idleLevel + net.vd >= net.vcc) return net.vcc;
        return (net.vcc / net.r21 + (idleLevel + net.vd) / net.r20) / (1.0 / net.r21 + 1.0 / net.r20);
    case kLockDetectOpenDrain:
        return net.vcc; // the transistor is off: the pull-up holds the node at Vcc
    case kLockDetectDigital:
        return idleLevel;
    default:
        return 0.0;
    }
}
