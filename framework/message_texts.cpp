/*
 * Maps each message id to its fixed text and builds complete message lines. MessageLine joins a
 * message text with the sender's detail. The table class answers GetString from one shared map,
 * and ProgramMessages hands out the single table instance.
 */
#include "framework/message_texts.h"

#include <map>

namespace {

// Built once on first use as a function-local static; every lookup after that reads the same map.
const std::map<int, std::string>& Texts() {
    static const std::map<int, std::string> texts = {
        {msg::kMissingFile, "Error 110: Can't find file %s\nReinstall Quenwick"},
        {msg::kCorruptFile, "Error 111: File %s is corrupted.\nReinstall Quenwick."},
        {msg::kLoopFilterError, "Error 201: Loop Filter Error - "},
        {msg::kZeroLoopGain, "Error 202: Zero Loop Gain"},
        {msg::kInternalError, "Error 112: Internal Error"},
        {msg::kInternalWarning, "Warning 113: Internal Warning"},
        {msg::kCinTooHigh, "Warning: VCO input capacitance too high, reduce Loop Bandwidth or increase Icp"},
        {msg::kCannotDesignFilter, "Error 200: Unable to design Loop Filter - "},
        {msg::kTransientFailure, "Error 203: Transient Simulation Failure - "},
        {msg::kBadFreqDomainData, "Error 204: Bad Data in Freq Domain"},
        {msg::kResidualFmRange, "Warning: Frequency range too small for residual FM calculation"},
        {msg::kPhaseJitterRange, "Warning: Frequency range too small for phase jitter calculation"},
        {msg::kCarrierRecoveryRange, "Warning: Frequency range too small for Carrier Recovery calculatio"},
        {msg::kAdjacentChannelRange, "Warning: Frequency range too small for ACI calculation"},
        {msg::kOutOfMemory, "Error 115: Out of Memory - "},
        {msg::kBadTuningLaw, "Error 209: Bad Data in VCO Tuning Law"},
        {msg::kMaskDistance, "Warning 205: Incompatible distance specified for mask"},
        {msg::kAskDepthUnreachable, "Warning 206: Cannot achieve ASK with current tx power setting"},
        {msg::kNoWebBrowser, "Error 116: Cannot find Web Browser"},
        {msg::kModIndexTooLow, "Warning 207: Modulation Index too low for Rx Sensitivity Calculations"},
        {msg::kIfBandwidthTooNarrow, "Warning 208: Receiver IF Bandwidth below recommended minimum"},
        {msg::kChannelWidthOverSpacing,
         "Warning 209: Channel Width set greater than Channel Spacing for ACP calculation"},
        {msg::kPatternNotBinary,
         "Alternating data pattern only works in binary modulation types, PRBS9 will be used."},
        {msg::kOpAmpError, "Op Amp Error:"},
        {msg::kNoVcoLibraries, "Unable to find VCO Libraries"},
        {msg::kUnstableLoop,
         "Warning: Loop is unstable, increase the Phase Margin or move the Zero below the Pole"},
        {msg::kLoopTooWide,
         "Warning: Loop Bandwidth above a tenth of the PD frequency, the loop analyses are not reliable"},
        {msg::kCrystalNotUsed, "Warning: The specified crystal cannot be used -"},
        {msg::kValuesMoved, "Warning: The design change moved other values -"},
        {msg::kVcoOutOfReach, "Warning: The VCO cannot reach the channels -"},
    };
    return texts;
}

} // namespace

std::string MessageLine(const std::string& text, const std::string& detail) {
    // Finds the last non-blank of the text and the first non-blank of the detail, so trailing and
    // leading blanks collapse to exactly one.
    const std::size_t textEnd = text.find_last_not_of(' ');
    const std::size_t detailStart = detail.find_first_not_of(' ');
    // A detail that is empty or all blanks leaves the text untouched, including its trailing
    // blank, so "Error 200: Unable to design Loop Filter - " comes back unchanged.
    if (detailStart == std::string::npos) return text;
    // A blank or empty text yields only the detail with its leading blanks removed.
    if (textEnd == std::string::npos) return detail.substr(detailStart);
    // Example: text "Error 201: Loop Filter Error - " and detail "  C1 < 0" give "Error 201: Loop
    // Filter Error - C1 < 0".
    return text.substr(0, textEnd + 1) + ' ' + detail.substr(detailStart);
}

// An id with no entry gives an empty string rather than failing.
std::string ProgramMessageTable::GetString(int id) const {
    const auto it = Texts().find(id);
    return it == Texts().end() ? std::string() : it->second;
}

// The ids come out ascending because std::map iterates in key order.
std::vector<int> ProgramMessageTable::Ids() {
    std::vector<int> ids;
    for (const auto& [id, text] : Texts()) ids.push_back(id);
    return ids;
}

// A function-local static, so every caller shares one table that is built on first use.
const ProgramMessageTable& ProgramMessages() {
    static const ProgramMessageTable table;
    return table;
}
