/*
 * Maps numeric string ids to fixed message texts through AppStringTable, the StringTable override
 * that the rest of the program queries, and hands out one shared instance through AppStrings.
 */
#include "app/app_strings.h"

#include <map>

std::string AppStringTable::GetString(int id) const {
    // The map is built on the first call only and reused afterwards. C++ makes that first
    // initialisation happen exactly once, even with concurrent callers.
    static const std::map<int, std::string> texts = {
        {210, "Error 201: Loop Filter Error - "},
        {211, "Error 202: Zero Loop Gain"},
        {212, "Error 112: Internal Error"},
        {213, "Warning 113: Internal Warning"},
        {214, "Warning: VCO input capacitance too high, reduce Loop Bandwidth or increase Icp"},
        {215, "Error 200: Unable to design Loop Filter - "},
        {216, "Error 203: Transient Simulation Failure - "},
        {217, "Error 204: Bad Data in Freq Domain"},
        {218, "Warning: Frequency range too small for residual FM calculation"},
        {219, "Warning: Frequency range too small for phase jitter calculation"},
        {220, "Warning: Frequency range too small for Carrier Recovery calculatio"},
        {221, "Warning: Frequency range too small for ACI calculation"},
        {223, "Error 115: Out of Memory - "},
        {225, "Error 209: Bad Data in VCO Tuning Law"},
        {226, "Warning 205: Incompatible distance specified for mask"},
        {227, "Warning 206: Cannot achieve ASK with current tx power setting"},
        {228, "Error 116: Cannot find Web Browser"},
        {229, "Warning 207: Modulation Index too low for Rx Sensitivity Calculations"},
        {230, "Warning 208: Receiver IF Bandwidth below recommended minimum"},
        {231, "Warning 209: Channel Width set greater than Channel Spacing for ACP calculation"},
        {232, "Alternating data pattern only works in binary modulation types, PRBS9 will be used."},
        {233, "Op Amp Error:"},
        {234, "Unable to find VCO Libraries"},
        {235, "Warning: Loop is unstable, increase the Phase Margin or move the Zero below the Pole"},
        {236,
         "Warning: Loop Bandwidth above a tenth of the PD frequency, the loop analyses are not reliable"},
    };
    // An id with no entry, such as 222 or 224 between the listed ids, gives an empty string rather
    // than an error.
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

// A function-local static, so the table exists from the first call to the program's end and every
// caller shares it.
const AppStringTable& AppStrings() {
    static const AppStringTable table;
    return table;
}
