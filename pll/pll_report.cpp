/*
 * Builds the rich-text PLL analysis report. UpdateReportStatistics turns a frequency-domain sweep
 * into the figures held in PLLReportStatistics, and records a warning and a reason for each figure
 * that cannot stand. BuildPLLReportRtf lays those figures out with the VCO gains, lock times and a
 * settings summary. BuildNotAnalysedRtf takes its place when the last recalculation stopped.
 * PLLReport registers with the DesignContext and reads the title, time, frequencies and Kv through
 * the context's hooks. It keeps the last text, statistics and errors, so that Retitle can rebuild
 * the page without gathering them again.
 */
#include "pll/pll_report.h"

#include "framework/eng_numbers.h"
#include "framework/message_texts.h"
#include "framework/product_identity.h"
#include "framework/recalc_manager.h"
#include "framework/rich_edit_doc.h"
#include "framework/rich_text_report.h"
#include "framework/shared_constants.h"
#include "framework/workbook_doc.h"
#include "platform/rich_text.h"
#include "pll/design_context.h"
#include "pll/loop_filter_synthesis.h"
#include "pll/pll_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>

namespace {

// Like every detail string passed with a warning here, it begins with a space.
const char* const kOutsideSweep = " channel not within limits of frequency domain analysis";

// The format must hold exactly one int conversion for the 1-based channel number.
std::string ChannelText(const char* format, int channel) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, channel);
    return buffer;
}

// A raw line break in RTF source is no text: the page breaks at the end of
// every line itself, so line feeds inside a line's text are left out.
void Line(RichTextReport& report, const std::string& text, bool bold) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r') shown += c;
    report.SetBold(bold ? 1 : 0);
    report.AddLine(shown);
}

std::string Eng(double value, const char* unit, int flags, int digits) {
    std::string out;
    FormatEngineering(out, unit, flags, value, digits);
    return out;
}

// Three significant digits with an SI prefix, for use inside a sentence:
// "24.0kHz", "1.23us", "100kHz" (without the column padding).
std::string Eng3(double value, const char* unit) {
    return EngineeringText(value, unit, EngPrefix, 3);
}

// "10.0kHz to 100kHz".
std::string RangeText(double start, double stop) {
    return Eng3(start, "Hz") + " to " + Eng3(stop, "Hz");
}

// The offsets the frequency-domain analysis swept.
std::string SweepText(const LoopSweepState& sweep) {
    // An empty sweep has no first or last offset to index, so it is named instead; otherwise the
    // range runs from the first swept offset to the last.
    if (sweep.count < 1) return "no sweep";
    return RangeText(sweep.frequency[0], sweep.frequency[sweep.count - 1]);
}

// "Adjacent channel 1 at 25.0kHz, 15.0kHz wide" (c counts from 0).
std::string ChannelName(int c, const AdjacentChannelStat& ch) {
    return "Adjacent channel " + std::to_string(c + 1) + " at " + Eng3(ch.offset, "Hz") + ", " +
           Eng3(ch.bandwidth, "Hz") + " wide";
}

// Takes one double; snprintf cuts any text longer than 63 characters.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A jitter figure in the report's units.
std::string JitterText(double value, int units) {
    // Seconds get an SI prefix, while per cent and the default degrees use three significant
    // digits, e.g. 0.01234 gives "0.0123 % rms".
    switch (units) {
    case kJitterSeconds:
        return Eng3(value, "s") + " rms";
    case kJitterPercent:
        return Printf("%.3g", value) + " % rms";
    default:
        return Printf("%.3g", value) + " deg rms";
    }
}

// The statistics that are valid, one line each.
void StatisticsLines(RichTextReport& report, const PLLReportStatistics& st) {
    // Lines are collected before anything is written, so the heading can be replaced by the "has
    // not run" form when the list is empty.
    std::vector<std::string> lines;
    if (st.loopValid)
        lines.push_back("  Loop as analysed: " + lf::CrossingText(st.loopCrossover, st.loopPhaseMargin));
    if (st.jitterEnabled && st.jitterValid)
        lines.push_back("  Phase jitter " + RangeText(st.jitterStart, st.jitterStop) + ": " +
                        JitterText(st.jitter, st.jitterUnits));
    if (st.carrierRecoveryEnabled && st.carrierRecoveryValid)
        lines.push_back("  Carrier recovery jitter (" + Eng3(st.recoveryBandwidth, "Hz") +
                        " loop, data corner " + Eng3(st.dataCorner, "Hz") +
                        "): " + JitterText(st.carrierRecoveryJitter, st.jitterUnits));
    if (st.residualFmEnabled && st.residualFmValid)
        lines.push_back("  Residual FM " + RangeText(st.residualFmStart, st.residualFmStop) + ": " +
                        Eng3(st.residualFm, "Hz") + " rms");
    if (st.fmSnrEnabled && st.fmSnrValid)
        lines.push_back("  FM SNR at " + Eng3(st.peakDeviation, "Hz") +
                        " peak deviation: " + Printf("%.1f dB", st.fmSnr));
    // A disabled or invalid channel is skipped here; a disabled one is named again in the "Not
    // computed" line below.
    for (int c = 0; c < 2; ++c) {
        const AdjacentChannelStat& ch = st.channels[c];
        if (!ch.enabled || !ch.valid) continue;
        lines.push_back("  " + ChannelName(c, ch) + ": " + Printf("%.1f dBc", ch.value));
    }
    if (st.spursEnabled && st.spursValid) {
        // -300 dBc stands for no spur (a loop without leakage).
        auto level = [](double dBc) { return dBc <= -300.0 ? std::string("none") : Printf("%.1f dBc", dBc); };
        lines.push_back("  Reference spurs at fPD, 2 fPD, 3 fPD: " + level(st.spurLevels[0]) + ", " +
                        level(st.spurLevels[1]) + ", " + level(st.spurLevels[2]));
    }
    if (st.fractionalEnabled && st.fractionalValid)
        lines.push_back("  Fractional spur offset: " + Eng3(st.fractionalOffset, "Hz"));
    // What is missing says why: a figure the analysis could not give, or one
    // the report's settings leave off.
    if (!st.updated && lines.empty()) {
        Line(report, "Loop Statistics", true);
        Line(report, "  None: the frequency-domain analysis has not run", false);
        Line(report, "", false);
        return;
    }
    // An analysis that ran but found no crossing says so in place of the loop line.
    if (st.updated && !st.loopValid)
        lines.push_back("  Loop as analysed: no 0 dB crossing of the open-loop gain found");
    // Reasons recorded by UpdateReportStatistics follow the figures, in the order they were
    // recorded.
    for (const std::string& why : st.notComputed) lines.push_back("  " + why);
    // Every figure switched off is named once in a single comma-separated line, e.g. "phase
    // jitter, FM SNR".
    std::vector<std::string> off;
    if (!st.tableEnabled) off.push_back("phase noise table");
    if (!st.jitterEnabled) off.push_back("phase jitter");
    if (!st.carrierRecoveryEnabled) off.push_back("carrier recovery jitter");
    if (!st.residualFmEnabled) off.push_back("residual FM");
    if (!st.fmSnrEnabled) off.push_back("FM SNR");
    for (int c = 0; c < 2; ++c)
        if (!st.channels[c].enabled) off.push_back("adjacent channel " + std::to_string(c + 1));
    if (!st.spursEnabled) off.push_back("reference spurs");
    if (!st.fractionalEnabled) off.push_back("fractional spur offset");
    if (!off.empty()) {
        std::string list;
        // The first item gets no separator, and each later one is preceded by ", ".
        for (const std::string& o : off) list += (list.empty() ? "" : ", ") + o;
        lines.push_back("  Not computed (off in the report's settings): " + list);
    }
    Line(report, "Loop Statistics", true);
    for (const std::string& l : lines) Line(report, l, false);
    Line(report, "", false);
}

// The last transient and its lock times.
void LockTimeLines(RichTextReport& report, const PLLReportStatistics& st) {
    Line(report, "Lock Times", true);
    // Selection 1 is a power-on transient to one frequency and 2 a channel change between two; 0
    // means no transient has been recorded.
    if (st.lastLockTimeSelection == 1)
        Line(report,
             "  Power-on transient to " + Eng(st.lastNewFrequency, "Hz", 9, 1) + ", Stop Time " +
                 Eng3(st.lastStopTime, "s"),
             false);
    else if (st.lastLockTimeSelection == 2)
        Line(report,
             "  Channel change from " + Eng(st.lastOldFrequency, "Hz", 9, 1) + " to " +
                 Eng(st.lastNewFrequency, "Hz", 9, 1) + ", Stop Time " + Eng3(st.lastStopTime, "s"),
             false);
    // A note from the transient, or the absence of any transient, replaces the lock-time rows
    // entirely.
    if (!st.lockTimeNote.empty() || st.lastLockTimeSelection == 0) {
        Line(report,
             "  No lock times: " +
                 (st.lockTimeNote.empty() ? std::string("no transient simulation has run") : st.lockTimeNote),
             false);
        Line(report, "", false);
        return;
    }
    // Each row pairs its switch and caption with the result it reports; the frequency and phase
    // switches each cover two tolerances.
    const struct {
        int enabled;
        std::string what;
        const LockTimeStat& lock;
    } rows[] = {
        {st.frequencyLockEnabled, "Frequency within " + Eng3(st.frequencyTolerance1, "Hz"),
         st.frequencyLock1},
        {st.frequencyLockEnabled, "Frequency within " + Eng3(st.frequencyTolerance2, "Hz"),
         st.frequencyLock2},
        {st.phaseLockEnabled, "Phase within " + Printf("%.3g deg", st.phaseTolerance1), st.phaseLock1},
        {st.phaseLockEnabled, "Phase within " + Printf("%.3g deg", st.phaseTolerance2), st.phaseLock2},
        {st.lockDetectEnabled, "Lock detect above " + Eng3(st.lockDetectThreshold, "V"), st.lockDetect},
    };
    int shown = 0;
    for (const auto& row : rows) {
        if (!row.enabled || !row.lock.valid) continue;
        Line(report, "  " + row.what + ": " + Eng3(row.lock.time, "s"), false);
        ++shown;
    }
    // With no row printed, whether because each enabled result is invalid or none is enabled, the
    // page reports that the loop did not settle.
    if (shown == 0) Line(report, "  The loop did not settle within the Stop Time", false);
    Line(report, "", false);
}

// The report's one font and size (RichTextReport::Begin, SetSize).
constexpr int kReportHalfPoints = 20;

// Where the settings' values start: one tab stop a sixth of an inch past the
// widest caption, measured in the report's font, so that no caption runs
// into its value however long it is.
int SettingsValueColumn(const std::vector<std::string>& settings) {
    // 240 twips is a sixth of an inch, at 1440 twips to the inch.
    constexpr double kGapTwips = 240.0;
    double widest = 0.0;
    for (const std::string& s : settings) {
        // Lines starting "%%b" or "%%t" are bold, with the three-character marker stripped. Other
        // "%%" lines are skipped, and a line without a tab has no caption to measure.
        const bool bold = s.rfind("%%b", 0) == 0 || s.rfind("%%t", 0) == 0;
        if (s.rfind("%%", 0) == 0 && !bold) continue;
        const std::string text = bold ? s.substr(3) : s;
        const std::size_t tab = text.find('\t');
        if (tab == std::string::npos) continue;
        qw::CharFormat format;
        format.font = "Arial";
        format.sizeHalfPoints = kReportHalfPoints;
        format.bold = bold;
        // Only the text before the first tab is measured, in the same Arial face, size and weight
        // that BuildPLLReportRtf writes it in.
        widest = std::max(widest, qw::TextWidthTwips(format, std::string_view(text).substr(0, tab)));
    }
    // Rounded up to a whole point (20 twips): a widest caption of 1500 twips gives 1740, and one
    // of 1501 gives ceil(1741 / 20) * 20 = 1760.
    return static_cast<int>(std::ceil((widest + kGapTwips) / 20.0)) * 20;
}

} // namespace

void PLLReportStatistics::ClearLockTimes() {
    // All five lock results go back to a value-initialised LockTimeStat, so no result of an
    // earlier transient remains.
    frequencyLock1 = frequencyLock2 = phaseLock1 = phaseLock2 = lockDetect = LockTimeStat{};
}

// Searches for the 0 dB crossing of the open-loop gain, evaluating the filter's impedance at each
// trial frequency; without a filter the default LoopCrossing is returned.
LoopCrossing FindLoopCrossing(const LoopValues& values, const LoopParts& parts) {
    LoopCrossing out;
    if (!parts.HasFilter()) return out;
    try {
        const lf::Crossing c =
            lf::FindCrossing([&](double f) { return OpenLoopGain(values, parts.FilterImpedance(f), f); });
        // Validity follows only the search's convergence; the frequency and margin are copied
        // either way.
        out.valid = c.converged;
        out.frequency = c.frequency;
        out.phaseMargin = c.phaseMargin;
    } catch (const XRecalc&) {
        // A loop without gain has no crossing.
    }
    return out;
}

// Only a valid crossing is checked, and both warnings can be raised together.
void CheckAnalysedLoop(const LoopCrossing& loop, double pdFrequency,
                       std::vector<StatisticsWarning>& warnings) {
    if (!loop.valid) return;
    const std::string detail = " (" + lf::CrossingText(loop.frequency, loop.phaseMargin) + ")";
    // A phase margin of 0 deg or less warns of an unstable loop.
    if (loop.phaseMargin <= 0.0) warnings.push_back({msg::kUnstableLoop, detail});
    // A PD frequency of 0 or less skips the width check. Otherwise a crossover above a tenth of
    // it, e.g. 120 kHz against 1 MHz, warns that the loop is too wide.
    if (pdFrequency > 0.0 && loop.frequency > pdFrequency / 10.0) {
        warnings.push_back({msg::kLoopTooWide, " (crossover " + Eng3(loop.frequency, "Hz") +
                                                   ", PD frequency " + Eng3(pdFrequency, "Hz") + ")"});
    }
}

PLLReportStatistics::PLLReportStatistics() {
    // The default table has five offsets, one per decade from 100 Hz to 1 MHz.
    table.dimension(5);
    const double offsets[5] = {100.0, 1e3, 1e4, 1e5, 1e6};
    for (int i = 0; i < 5; ++i) {
        table[i] = PhaseNoiseEntry{};
        table[i].offset = offsets[i];
    }
    channels[0] = {1, 25000.0, 15000.0, 0.0, 0};
    channels[1] = {0, 50000.0, 15000.0, 0.0, 0};
}

// Converts radians of phase into the report's unit. Degrees are the fallback for any other unit
// code, and at a 1 GHz carrier one radian is about 159 ps.
double JitterUnitFactor(int units, double carrierFrequency) {
    switch (units) {
    case kJitterSeconds:
        // One radian of carrier phase is 1 / (2 pi fc) seconds.
        return carrierFrequency > 0.0 ? 1.0 / (qw::kTwoPi * carrierFrequency) : 0.0;
    case kJitterPercent:
        // Per cent of a carrier period (a unit interval): 2 pi rad is 100 %.
        return 100.0 / qw::kTwoPi;
    default:
        return 180.0 / qw::kPi;
    }
}

void UpdateReportStatistics(PLLReportStatistics& st, const LoopSweepState& sweep, const LoopParts& parts,
                            const ReportDesignInputs& design, std::vector<StatisticsWarning>& warnings) {
    // Warnings are appended to the caller's vector without clearing it, while notComputed starts
    // empty on each call.
    auto warn = [&](int id, std::string detail) { warnings.push_back({id, std::move(detail)}); };
    st.carrierFrequency = design.carrierFrequency;
    st.updated = 1;
    st.notComputed.clear();
    auto leftOut = [&](const std::string& what, const std::string& why) {
        st.notComputed.push_back(what + ": " + why);
    };
    const std::string outside = "the range reaches outside the analysis sweep (" + SweepText(sweep) + ")";

    // Each valid flag handled here is cleared before its figure is recomputed, so a figure
    // switched off never stays marked valid from an earlier sweep.
    st.tableValid = 0;
    if (st.tableEnabled) {
        int filled = 0;
        for (int i = 0; i < st.table.size; ++i) {
            PhaseNoiseEntry& e = st.table[i];
            // Filling stops at the first offset that is not above 0 Hz (NaN included). The table
            // then counts as invalid because not every row was filled.
            if (!(e.offset > 0.0)) break;
            // PhaseNoiseAt takes the offset in record[0] and returns the total and four
            // contributions in record[1] to record[5].
            double record[6] = {e.offset, 0, 0, 0, 0, 0};
            PhaseNoiseAt(sweep.values, parts, record);
            e.total = record[1];
            e.vco = record[2];
            e.ref = record[3];
            e.chip = record[4];
            e.loopFilter = record[5];
            ++filled;
        }
        st.tableValid = st.table.size > 0 && filled == st.table.size ? 1 : 0;
    }

    st.residualFmValid = 0;
    st.fmSnrValid = 0;
    int fmStatus = -1;
    if (st.residualFmEnabled) {
        const std::string what = "Residual FM " + RangeText(st.residualFmStart, st.residualFmStop);
        // A reversed or empty range is refused before any integration.
        if (st.residualFmStop <= st.residualFmStart) {
            warn(msg::kResidualFmRange, " stop frequency must be greater than start frequency");
            leftOut(what, "its stop frequency is not above its start");
        } else {
            const double fm = IntegrateResidualFM(sweep, st.residualFmStart, st.residualFmStop, fmStatus);
            if (fmStatus == 0) {
                st.residualFm = fm;
                st.residualFmValid = 1;
            } else {
                // Partly outside the sweep, or (status 4) wholly outside it:
                // either way there is no figure, and the user is told why.
                warn(msg::kResidualFmRange, kOutsideSweep);
                leftOut(what, outside);
            }
        }
    }
    // The SNR needs a valid residual FM above 0 Hz and a peak deviation above 0 Hz. For example, 5
    // kHz peak against 50 Hz rms gives 20 log10(70.7) = 37.0 dB.
    if (st.fmSnrEnabled && st.residualFmValid && st.residualFm > 0.0 && st.peakDeviation > 0.0) {
        // RMS deviation of a sine of this peak against the RMS residual FM.
        st.fmSnr = 20.0 * std::log10(0.7071 * st.peakDeviation / st.residualFm);
        st.fmSnrValid = 1;
    } else if (st.fmSnrEnabled) {
        // The reasons are tested in order, so a missing residual FM is reported before a bad
        // deviation.
        leftOut("FM SNR", !st.residualFmValid         ? "it needs the residual FM, which was not computed"
                          : !(st.peakDeviation > 0.0) ? "its peak deviation is not above 0 Hz"
                                                      : "the residual FM is 0 Hz");
    }

    const double u = JitterUnitFactor(st.jitterUnits, design.carrierFrequency);
    // A jitter figure stands when its integration stayed inside the sweep and
    // the unit is known.
    auto takeJitter = [&](int status, double j, double& figure, int& valid, int messageId,
                          const std::string& what) {
        // A sweep problem is reported ahead of the unit problem, since both leave the figure out.
        if (status != 0) {
            warn(messageId, kOutsideSweep);
            leftOut(what, outside);
        } else if (u > 0.0) {
            figure = j;
            valid = 1;
        } else {
            leftOut(what, "jitter in seconds needs a carrier frequency above 0 Hz");
        }
    };

    st.jitterValid = 0;
    if (st.jitterEnabled) {
        int status = 0;
        // The integral is doubled and its square root taken before u converts the radians into the
        // chosen unit.
        const double j =
            std::sqrt(2.0 * IntegratePhaseNoise(sweep, st.jitterStart, st.jitterStop, status)) * u;
        takeJitter(status, j, st.jitter, st.jitterValid, msg::kPhaseJitterRange,
                   "Phase jitter " + RangeText(st.jitterStart, st.jitterStop));
    }

    st.carrierRecoveryValid = 0;
    if (st.carrierRecoveryEnabled) {
        int status = 0;
        // The carrier-recovery result is scaled by the same unit factor as the phase jitter.
        const double j = CarrierRecoveryJitter(sweep, st.filterOrder, st.recoveryBandwidth,
                                               st.recoveryDamping, st.dataCorner, status) *
                         u;
        takeJitter(status, j, st.carrierRecoveryJitter, st.carrierRecoveryValid, msg::kCarrierRecoveryRange,
                   "Carrier recovery jitter");
    }

    for (int c = 0; c < 2; ++c) {
        AdjacentChannelStat& ch = st.channels[c];
        ch.valid = 0;
        if (!ch.enabled) continue;
        // The channel spans its offset plus and minus half its bandwidth; one 5 kHz wide at 2 kHz
        // has a lower edge of -500 Hz and is refused.
        const double lo = ch.offset - ch.bandwidth / 2.0;
        const std::string what = ChannelName(c, ch);
        if (lo <= 0.0) {
            warn(msg::kAdjacentChannelRange, ChannelText(" channel %d overlaps carrier", c + 1));
            leftOut(what, "the channel reaches down to the carrier");
            continue;
        }
        int status = 0;
        const double p = IntegratePhaseNoise(sweep, lo, ch.offset + ch.bandwidth / 2.0, status);
        if (status == 0) {
            // The 1e-60 floor keeps log10 finite for zero power; a power of 1e-7 gives -70.0 dBc.
            ch.value = 10.0 * std::log10(std::fabs(p) + 1e-60);
            ch.valid = 1;
        } else {
            warn(msg::kAdjacentChannelRange,
                 ChannelText(" channel %d not within limits of frequency domain analysis", c + 1));
            leftOut(what, "the channel reaches outside the analysis sweep (" + SweepText(sweep) + ")");
        }
    }

    st.spursValid = 0;
    if (st.spursEnabled) {
        // Harmonics missing from the sweep count as zero power. The 1e-30 floor turns that into
        // -300 dBc, the level StatisticsLines prints as "none".
        for (int k = 0; k < 3; ++k)
            st.spurLevels[k] =
                10.0 * std::log10((k < sweep.spurPower.size ? sweep.spurPower[k] : 0.0) + 1e-30);
        st.spursValid = 1;
    }

    // The lowest offset at which a fractional-N synthesiser can put a
    // fractional spur for this modulus (a rule of thumb of the chip family).
    st.fractionalValid = 0;
    // A modulus of 1 or below means integer-N and a FRAC that truncates to 0 needs no fractional
    // division; either way only a reason is recorded.
    if (st.fractionalEnabled && design.modulus <= 1) {
        leftOut("Fractional spur offset", "none, the synthesiser divides by whole numbers only");
    } else if (st.fractionalEnabled && !(std::trunc(design.fracValue) > 0.0)) {
        leftOut("Fractional spur offset", "none, the channel needs no fractional division (FRAC 0)");
    }
    if (st.fractionalEnabled && std::trunc(design.fracValue) > 0.0 && design.modulus > 0) {
        // The divisor k is 2 for an even modulus or 1 for an odd one, times 3 when 3 divides it.
        // Modulus 12 gives k = 6, so a 10 MHz comparison frequency with no VCO divider puts the
        // spur at 10e6 / 12 / 6, about 139 kHz.
        int k = design.modulus % 2 == 0 ? 2 : 1;
        if (design.modulus % 3 == 0) k *= 3;
        const double d = design.vcoDividerEnabled ? design.vcoDivider : 1.0;
        // A VCO divider of 0 or less leaves the offset invalid without recording a reason.
        if (d > 0.0) {
            st.fractionalOffset = design.comparisonFrequency / (d * design.modulus) / k;
            st.fractionalValid = 1;
        }
    }
}

// Sections follow a fixed order: title, version, VCO gains, phase-noise table, statistics, lock
// times, then the settings summary.
std::string BuildPLLReportRtf(const PLLReportText& in, const PLLReportStatistics& st) {
    RichTextReport report;
    report.Begin();
    report.SetSize(kReportHalfPoints);
    Line(report, in.title + " analysed at " + in.timeText, true);
    Line(report, "", false);
    Line(report, std::string(kAppTitle) + " Version " + std::string(kVersionText), true);
    Line(report,
         "  Analysis at Carrier frequency of " + EngineeringText(in.carrierFrequency, "Hz", 9, 1) + "\n",
         false);
    Line(report, "", false);
    Line(report, "VCO Data", true);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "  Kv at Design Frequency of %s is %s (used to design Loop Filter)\n",
                  EngineeringText(in.designFrequency, "Hz", 9, 1).c_str(),
                  EngineeringText(in.kvAtDesign, "Hz/V", 9, 50).c_str());
    Line(report, buffer, false);
    std::snprintf(buffer, sizeof buffer, "  Kv at Analysis Frequency of %s is %s (used in Loop Analysis)\n",
                  EngineeringText(in.carrierFrequency, "Hz", 9, 1).c_str(),
                  EngineeringText(in.kvAtAnalysis, "Hz/V", 9, 50).c_str());
    Line(report, buffer, false);
    Line(report, "", false);

    if (st.tableEnabled && st.tableValid) {
        Line(report, "Phase Noise Table \n", true);
        report.AddTabStops();
        Line(report, "Freq\tTotal\tVCO\tRef\tChip\tFilter\n", true);
        // Tracks whether any cell was 0, so the legend for "--" is printed only when it is needed.
        bool none = false;
        for (int i = 0; i < st.table.size; ++i) {
            const PhaseNoiseEntry& e = st.table[i];
            std::string row = Eng(e.offset, nullptr, EngPrefix, 3);
            for (double v : {e.total, e.vco, e.ref, e.chip, e.loopFilter}) {
                row += '\t';
                row += v == 0.0 ? std::string("--") : Eng(v, nullptr, EngPrefix, 4);
                none |= v == 0.0;
            }
            Line(report, row, false);
        }
        if (none) Line(report, "  -- : the contributor adds no noise there (it has no noise model)", false);
        Line(report, "", false);
    } else if (st.tableEnabled && st.updated) {
        Line(report, "Phase Noise Table", true);
        Line(report, "  Not computed: an offset of the table is not above 0 Hz", false);
        Line(report, "", false);
    }

    StatisticsLines(report, st);
    LockTimeLines(report, st);

    // The single tab stop is set before the settings lines so that captions and values line up.
    report.SetSingleTabStop(SettingsValueColumn(in.settings));
    Line(report, "       ----    Summary of Settings   ----\n", false);
    Line(report, "", false);
    for (const std::string& s : in.settings) {
        // Plain lines are written as they are, "%%b" starts a bold line, and "%%t" a bold heading
        // after a blank line; any other "%%" line is dropped.
        if (s.rfind("%%", 0) != 0) {
            Line(report, s, false);
        } else if (s.rfind("%%b", 0) == 0) {
            Line(report, s.substr(3), true);
        } else if (s.rfind("%%t", 0) == 0) {
            Line(report, "", false);
            Line(report, s.substr(3), true);
        }
    }
    // The closing brace ends the document's RTF group.
    report.Append("}\n");
    return std::string(report.Text());
}

// Lists each error the recalculation stopped with on its own indented line, with singular or
// plural wording, and shows no figures.
std::string BuildNotAnalysedRtf(const PLLReportText& in, const std::vector<std::string>& errors) {
    RichTextReport report;
    report.Begin();
    report.SetSize(kReportHalfPoints);
    Line(report, in.title + " could not be analysed at " + in.timeText, true);
    Line(report, "", false);
    Line(report, std::string(kAppTitle) + " Version " + std::string(kVersionText), true);
    if (errors.empty()) {
        Line(report, "  The design could not be analysed.", false);
    } else {
        Line(report,
             errors.size() == 1
                 ? "  The design could not be analysed. The recalculation stopped with this error:"
                 : "  The design could not be analysed. The recalculation stopped with these errors:",
             false);
        for (const std::string& e : errors) Line(report, "    " + e, false);
    }
    Line(report, "", false);
    Line(report, "  This report shows no figures until the design can be analysed again.", false);
    report.Append("}\n");
    return std::string(report.Text());
}

// ---------------------------------------------------------------------------

PLLReport::PLLReport(YAWorkbookDocObject* document, DesignContext& context)
    : YAResultsSource("Report", document), YAWorkbookDocObject(document ? document->document : nullptr),
      context(context) {
    // The report registers only its model links and no hooks.
    DesignContext::ModelLinks links;
    links.node = this;
    context.Register(this, std::move(links));
}

PLLReport::~PLLReport() {
    context.Unregister(this);
}

void PLLReport::Recompute(YARecalcManager*, int) {
    // Every recompute rebuilds and streams the page.
    WriteRtf();
}

void PLLReport::OnRunEnded(const YARecalcManager& run) {
    // After a run, the page is rewritten if that run stopped, or if it still shows the
    // not-analysed form, so that a completed run replaces that form.
    if (run.LastRunStopped() || notAnalysed_) WriteRtf();
}

std::string PLLReport::BuildLast() const {
    // Built only from the saved text, statistics and errors, so a rebuild matches the last write.
    return notAnalysed_ ? BuildNotAnalysedRtf(lastText_, lastErrors_)
                        : BuildPLLReportRtf(lastText_, lastStats_);
}

PLLReportText PLLReport::GatherText() const {
    PLLReportText text;
    auto* workbook = dynamic_cast<CYAWorkbookDoc*>(document);
    if (workbook) text.title = workbook->GetTitle();
    // Starts empty so that a failed localtime leaves an empty time rather than stray bytes.
    char when[128] = "";
    const std::time_t now = std::time(nullptr);
    // "%c" is the locale's own date-and-time form.
    if (const std::tm* local = std::localtime(&now)) std::strftime(when, sizeof when, "%c", local);
    text.timeText = when;
    // An unset reading hook gives 0 Hz instead of failing.
    text.carrierFrequency = readings.channelFrequency ? readings.channelFrequency() : 0.0;
    const auto& pll = context.PllHooks();
    const auto& vco = context.VcoHooks();
    text.designFrequency = pll.designFrequency ? pll.designFrequency() : 0.0;
    // Kv is a property of the VCO frequency that serves each output frequency.
    auto kvAt = [&](double output, bool shown) {
        PLLSetup setup;
        // Without a Kv hook, or when the design rules give no set-up for this output, Kv is
        // reported as 0.
        if (!vco.kv || !context.GetPLLSetup(output, setup)) return 0.0;
        // The settings below give the Kv the loop is designed with.
        if (shown && vco.showKvAt) vco.showKvAt(setup.vcoFrequency);
        return vco.kv(setup.vcoFrequency);
    };
    // Only the design-frequency lookup may move the VCO's shown Kv point.
    text.kvAtDesign = kvAt(text.designFrequency, true);
    text.kvAtAnalysis = kvAt(text.carrierFrequency, false);
    if (readings.exportSettings) readings.exportSettings(text.settings);
    return text;
}

std::string PLLReport::BuildRtf() const {
    // Uses freshly gathered text and the current statistics, and leaves the saved state that
    // Retitle relies on untouched.
    return BuildPLLReportRtf(GatherText(), stats);
}

bool PLLReport::WriteRtf() {
    lastText_ = GatherText();
    // A stopped last run switches to the not-analysed page; when there is no manager, the page
    // counts as analysed.
    notAnalysed_ = manager && manager->LastRunStopped();
    if (notAnalysed_) {
        // Nothing of the design as analysed before goes on the page.
        lastText_.settings.clear();
        lastErrors_ = manager->LastRunErrors();
    } else {
        // The statistics are copied so that a later Retitle shows those of this write, not
        // whatever stats holds by then.
        lastStats_ = stats;
        lastErrors_.clear();
    }
    lastRtf = BuildLast();
    return StreamLast();
}

void PLLReport::Retitle(const std::string& title) {
    // Nothing written yet, or an unchanged title, leaves the page alone. Otherwise the saved text
    // is rebuilt with the new title without gathering the time or Kv again.
    if (lastRtf.empty() || lastText_.title == title) return;
    lastText_.title = title;
    lastRtf = BuildLast();
    StreamLast();
}

bool PLLReport::StreamLast() {
    auto* workbook = dynamic_cast<CYAWorkbookDoc*>(document);
    // Returns false when the document is not a workbook or has no report document to stream into.
    if (!workbook || !workbook->reportDoc) return false;
    RichTextReport report;
    report.Append(lastRtf);
    return report.StreamIn(*workbook->reportDoc);
}
