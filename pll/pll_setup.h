#pragma once
// Small records shared by the PLL engine: one complete divider solution for a
// channel frequency, the defaults the text library readers use for absent
// keys, and the loop-filter type names. (The op-amp record is in
// elements/op_amp_context.h, beside the op-amp library that fills it.)

#include "elements/op_amp_context.h"
#include "elements/param_value.h"

#include <cstdint>
#include <string>

// One divider solution for a channel: reference division, doubler,
// phase-detector frequency, N, INT and FRAC.
class PLLSetup {
public:
    // Fixes the reference (Hz) and the phase-detector frequency (Hz), and from
    // them the R counter and whether the doubler is used. False, leaving the
    // counter fields 0, when the phase-detector frequency is not positive.
    bool SetReference(double fref, double fPD);
    // Quantises a channel frequency (Hz) to the synthesiser's step and derives
    // the VCO frequency, N, INT and FRAC. False, leaving those fields 0, when
    // the step is not positive (no phase-detector frequency yet).
    bool SetOutputFrequency(double f);

    double stepDivisor = 1.0;
    double nDivisor = 1.0;
    double vcoDivider = 1.0;
    int counterSeesVco = 0;
    double referenceFrequency = 0.0;
    double referenceDivision = 0.0;
    int doubler = 0;
    int rCounter = 0;
    double pdFrequency = 0.0;
    double vcoFrequency = 0.0;
    double totalRatio = 0.0;
    double outputFrequency = 0.0;
    double vcoMultiplier = 0.0;
    double extraScale = 1.0;
    double nDivider = 0.0;
    int fracModulus = 0; // 0 or less: integer-N
    int intWord = 0;
    int fracWord = 0;
};

// The defaults the VCO and op-amp text-library readers give absent keys.
class PLLDefaults {
public:
    PLLDefaults() { SetDefaults(); }
    virtual ~PLLDefaults() = default;
    void SetDefaults();

    // VCO keys.
    double Kv = 0.0;
    double F0 = 0.0;
    double V1 = 0.0;
    double V2 = 0.0;
    double F1 = 0.0;
    double F2 = 0.0;
    double PNFloor = 0.0;
    double PNCorner = 0.0;
    double PNFlickerCorner = 0.0;
    double PNLevel = 0.0;
    double PNOffsetFreq = 0.0;
    double Pout = 0.0;
    double QLoaded = 0.0;
    double NF = 0.0;
    double LeesonFreq = 0.0;
    // Op-amp keys.
    double VNoise = 0.0;
    double INoise = 0.0;
    double VOffset = 0.0;
    double IOffset = 0.0;
    double IBias = 0.0;
};

// Loop-filter types: 1 "CPP_3C", 2 "Amplified_P2C", 3 "Integ_ZR414".
std::string GetLoopFilterTypeName(int code);
// The code of a type name (exact, case-sensitive); 0 for any other name.
int GetLoopFilterTypeCode(const std::string& name);
// The names the parameter list gives the types: 1 "CPP_3C", 2 "AMP_P2C",
// 3 "Integrated"; empty for any other code.
std::string GetLoopFilterListName(int code);
