/*
 * Works out a channel's divider settings. SetReference picks the R counter and the doubler and
 * stores pdFrequency; SetOutputFrequency then derives the step from that pdFrequency, so it must
 * run after SetReference. The file also sets the defaults used for absent library keys and maps
 * loop-filter type codes to their names.
 */
#include "pll/pll_setup.h"

#include <cmath>

bool PLLSetup::SetReference(double fref, double fPD) {
    referenceFrequency = fref;
    pdFrequency = fPD;
    if (!(fPD > 0.0) || !std::isfinite(fref)) {
        doubler = 0;
        rCounter = 0;
        referenceDivision = 0.0;
        return false;
    }
    // Twice the division ratio, rounded: odd means the doubled reference is divided.
    int c = TruncToInt(std::floor(2.0 * fref / fPD + 0.5));
    // Example: fref 10 MHz and fPD 4 MHz give c = 5. That is odd, so the doubled 20 MHz reference
    // is divided by 5, and referenceDivision is 2.5.
    if (c % 2 != 0) {
        doubler = 1;
        rCounter = c;
    } else {
        doubler = 0;
        rCounter = c / 2;
    }
    referenceDivision = c / 2.0;
    return true;
}

bool PLLSetup::SetOutputFrequency(double f) {
    double s = stepDivisor != 0.0 ? pdFrequency * extraScale / stepDivisor : 0.0;
    // Example: pdFrequency 1 MHz, extraScale 1, stepDivisor 1 and modulus 4000 give a 250 Hz step.
    double step = fracModulus > 0 ? s / fracModulus : s;
    double nScale = vcoMultiplier * nDivisor * extraScale;
    if (!(step > 0.0) || !std::isfinite(step) || nScale == 0.0) {
        outputFrequency = vcoFrequency = totalRatio = nDivider = 0.0;
        intWord = fracWord = 0;
        return false;
    }
    outputFrequency = std::floor(f / step + 0.5) * step;
    vcoFrequency = outputFrequency * vcoDivider * vcoMultiplier;
    totalRatio = vcoFrequency / pdFrequency;
    nDivider = totalRatio / nScale;
    if (fracModulus > 0) {
        double m = fracModulus;
        // N is first rounded to a whole count of 1/M steps, so FRAC stays in 0..M-1. Example: M
        // 4000 and nDivider 100.25 give e 401000, INT 100 and FRAC 1000.
        double e = std::floor(m * nDivider + 0.5);
        double whole = std::floor((e + 0.5) / m);
        intWord = TruncToInt(whole);
        fracWord = TruncToInt(std::floor(e - m * whole + 0.5));
    } else {
        intWord = TruncToInt(std::floor(nDivider + 0.5));
        fracWord = 0;
    }
    return true;
}

void PLLDefaults::SetDefaults() {
    Kv = 1e7;
    F0 = 1e8;
    V1 = 0.0;
    V2 = 5.0;
    F1 = 1e8;
    F2 = 2e8;
    PNFloor = -160.0;
    PNCorner = 1e5;
    PNFlickerCorner = 0.0;
    PNLevel = -100.0;
    PNOffsetFreq = 1e4;
    Pout = 0.0;
    QLoaded = 30.0;
    NF = 6.0;
    LeesonFreq = 1e8;
    VNoise = INoise = VOffset = IOffset = IBias = 0.0;
}

std::string GetLoopFilterListName(int code) {
    switch (code) {
    case 1:
        return "CPP_3C";
    case 2:
        return "AMP_P2C";
    case 3:
        return "Integrated";
    default:
        return {};
    }
}

std::string GetLoopFilterTypeName(int code) {
    switch (code) {
    case 1:
        return "CPP_3C";
    case 2:
        return "Amplified_P2C";
    case 3:
        return "Integ_ZR414";
    default:
        return {};
    }
}

int GetLoopFilterTypeCode(const std::string& name) {
    for (int code = 1; code <= 3; ++code)
        if (GetLoopFilterTypeName(code) == name) return code;
    return 0;
}
