#pragma once
// The program's messages: every error and warning a model object, a library
// or the application reports is sent by one of these ids, and the log, the
// message boxes and the help all find its text and topic through them. Texts
// that end in a dash or a colon are completed by the detail the sender adds;
// the two file messages are formats with one %s for the path.

#include "framework/recalc_services.h"

#include <string>
#include <vector>

namespace msg {

inline constexpr int kMissingFile = 208;          // "Error 110: Can't find file %s..."
inline constexpr int kCorruptFile = 209;          // "Error 111: File %s is corrupted..."
inline constexpr int kLoopFilterError = 210;      // "Error 201: Loop Filter Error - "
inline constexpr int kZeroLoopGain = 211;         // "Error 202: Zero Loop Gain"
inline constexpr int kInternalError = 212;        // "Error 112: Internal Error"
inline constexpr int kInternalWarning = 213;      // "Warning 113: Internal Warning"
inline constexpr int kCinTooHigh = 214;           // "Warning: VCO input capacitance too high, ..."
inline constexpr int kCannotDesignFilter = 215;   // "Error 200: Unable to design Loop Filter - "
inline constexpr int kTransientFailure = 216;     // "Error 203: Transient Simulation Failure - "
inline constexpr int kBadFreqDomainData = 217;    // "Error 204: Bad Data in Freq Domain"
inline constexpr int kResidualFmRange = 218;      // "Warning: Frequency range too small for residual FM ..."
inline constexpr int kPhaseJitterRange = 219;     // "... for phase jitter calculation"
inline constexpr int kCarrierRecoveryRange = 220; // "... for Carrier Recovery calculatio"
inline constexpr int kAdjacentChannelRange = 221; // "... for ACI calculation"
inline constexpr int kOutOfMemory = 223;          // "Error 115: Out of Memory - "
inline constexpr int kBadTuningLaw = 225;         // "Error 209: Bad Data in VCO Tuning Law"
inline constexpr int kMaskDistance = 226;         // "Warning 205: Incompatible distance specified for mask"
inline constexpr int kAskDepthUnreachable =
    227;                                    // "Warning 206: Cannot achieve ASK with current tx power setting"
inline constexpr int kNoWebBrowser = 228;   // "Error 116: Cannot find Web Browser"
inline constexpr int kModIndexTooLow = 229; // "Warning 207: Modulation Index too low for Rx ..."
inline constexpr int kIfBandwidthTooNarrow =
    230; // "Warning 208: Receiver IF Bandwidth below recommended minimum"
inline constexpr int kChannelWidthOverSpacing = 231; // "Warning 209: Channel Width set greater than ..."
inline constexpr int kPatternNotBinary = 232;        // "Alternating data pattern only works in binary ..."
inline constexpr int kOpAmpError = 233;              // "Op Amp Error:"
inline constexpr int kNoVcoLibraries = 234;          // "Unable to find VCO Libraries"
inline constexpr int kUnstableLoop = 235;            // "Warning: Loop is unstable, ..."
inline constexpr int kLoopTooWide = 236; // "Warning: Loop Bandwidth above a tenth of the PD frequency, ..."
inline constexpr int kCrystalNotUsed = 237; // "Warning: The specified crystal cannot be used -"
inline constexpr int kValuesMoved = 238;    // "Warning: The design change moved other values -"
inline constexpr int kVcoOutOfReach = 239;  // "Warning: The VCO cannot reach the channels -"

// A message's help topic is its id above this base, in the log and in the
// message boxes alike.
inline constexpr int kHelpBase = 0x30000;
inline constexpr int HelpId(int messageId) {
    return kHelpBase + messageId;
}

} // namespace msg

// A message as it reads: the text of its id and the sender's detail, one
// blank between them ("Error 204: Bad Data in Freq Domain Fmin must be <
// Fmax", "Op Amp Error: Vmax must be greater than Vmin").
std::string MessageLine(const std::string& text, const std::string& detail);

// The program's string table: the text of every id above.
class ProgramMessageTable : public qw::StringTable {
public:
    std::string GetString(int id) const override;
    // Every id that has a text, in ascending order.
    static std::vector<int> Ids();
};

// The one table of the program; every workbook document starts with it.
const ProgramMessageTable& ProgramMessages();
