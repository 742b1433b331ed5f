#pragma once
// The PLL report: the statistics that the frequency-domain analysis (and the
// transient simulation's lock times) fill, and the rich-text summary of the
// design written into the workbook's report page.
//
// The statistics update and the report text are plain functions of their
// inputs; the PLLReport object gathers those inputs from the design.

#include "framework/containers.h"
#include "framework/results.h"
#include "framework/workbook_object.h"
#include "pll/loop_kernels.h"

#include <functional>
#include <string>
#include <vector>

class DesignContext;

// The phase noise at one offset: the offset (Hz) and the total, VCO, Ref,
// Chip and Loop Filter densities there (dBc/Hz; exactly 0 for "none").
struct PhaseNoiseEntry {
    double offset = 0.0;
    double total = 0.0;
    double vco = 0.0;
    double ref = 0.0;
    double chip = 0.0;
    double loopFilter = 0.0;
};

// Jitter units of the report.
enum JitterUnits { kJitterDegrees = 0, kJitterSeconds = 1, kJitterPercent = 2 };

struct AdjacentChannelStat {
    int enabled = 0;
    double offset = 0.0;    // Hz from the carrier
    double bandwidth = 0.0; // Hz
    double value = 0.0;     // dBc
    int valid = 0;
};

struct LockTimeStat {
    int valid = 0;
    double time = 0.0; // s
};

// The statistics record, with the defaults a new report starts from.
struct PLLReportStatistics {
    PLLReportStatistics();

    double carrierFrequency = 0.0; // Hz

    int tableEnabled = 1;
    int tableValid = 0;
    Vector<PhaseNoiseEntry> table; // offsets 100 Hz, 1 kHz, 10 kHz, 100 kHz, 1 MHz

    int carrierRecoveryEnabled = 0;
    double dataCorner = 32000.0; // fd, Hz
    int filterOrder = 3;
    double recoveryBandwidth = 6400.0; // Bcr, Hz
    double recoveryDamping = 0.7071;
    double carrierRecoveryJitter = 0.0;
    int carrierRecoveryValid = 0;

    int jitterUnits = kJitterDegrees;

    int jitterEnabled = 1;
    double jitterStop = 100000.0;
    double jitterStart = 10000.0;
    double jitter = 0.0;
    int jitterValid = 0;

    int residualFmEnabled = 0;
    double residualFmStop = 5000.0;
    double residualFmStart = 300.0;
    double residualFm = 0.0; // Hz RMS
    int residualFmValid = 0;

    int fmSnrEnabled = 0;
    double peakDeviation = 10000.0; // Hz
    double fmSnr = 0.0;             // dB
    int fmSnrValid = 0;

    AdjacentChannelStat channels[2];

    int spursEnabled = 1;
    double spurLevels[3] = {0.0, 0.0, 0.0}; // dBc at fPD, 2 fPD, 3 fPD
    int spursValid = 0;

    int fractionalEnabled = 1;
    double fractionalOffset = 0.0; // Hz
    int fractionalValid = 0;

    // Lock-time settings of the transient simulation.
    int frequencyLockEnabled = 1;
    double frequencyTolerance1 = 1000.0; // Hz
    double frequencyTolerance2 = 10.0;
    int phaseLockEnabled = 1;
    double phaseTolerance1 = 10.0; // degrees
    double phaseTolerance2 = 1.0;
    int lockDetectEnabled = 1;
    double lockDetectThreshold = 2.5; // V

    LockTimeStat frequencyLock1, frequencyLock2, phaseLock1, phaseLock2, lockDetect;

    // The last transient, written by the simulation: the channels (for a
    // power-on transient the new frequency is the channel it locks to), the
    // Stop Time and the "Lock Time" selection (0 before any run). A run that
    // has no lock times says why in `lockTimeNote` (empty after a run that
    // reached its Stop Time).
    double lastOldFrequency = 0.0;
    double lastNewFrequency = 0.0;
    double lastStopTime = 0.0;
    int lastLockTimeSelection = 0;
    std::string lockTimeNote;

    // The loop as the frequency-domain analysis found it at the carrier: the
    // 0 dB crossing of the open-loop gain and the phase margin there.
    int loopValid = 0;
    double loopCrossover = 0.0;   // Hz
    double loopPhaseMargin = 0.0; // degrees

    // The statistics that are on but that the last update could not compute,
    // each as "what: why" ("Phase jitter 10.0kHz to 100kHz: the range reaches
    // outside the analysis sweep (20.0kHz to 10.0MHz)").
    std::vector<std::string> notComputed;
    // 1 once a statistics update has run.
    int updated = 0;

    // Clears the five lock times.
    void ClearLockTimes();
};

// One warning of the statistics update: a message id and its detail text.
struct StatisticsWarning {
    int id = 0;
    std::string detail;
    bool operator==(const StatisticsWarning&) const = default;
};

// What the statistics need of the design besides the analysis.
struct ReportDesignInputs {
    double carrierFrequency = 0.0; // the channel frequency, Hz
    double fracValue = 0.0;        // the channel's FRAC word
    int modulus = 0;               // the fractional modulus M
    int vcoDividerEnabled = 0;
    double vcoDivider = 1.0;
    double comparisonFrequency = 0.0; // fPD of the divider record or the frequency plan, Hz
};

// The 0 dB crossing of the open-loop gain G(f) = Kpd Kv Z(f) / (j f N) of an
// analysed loop; not valid when the loop has no filter, no gain or no
// crossing between 1 uHz and 1 GHz.
struct LoopCrossing {
    bool valid = false;
    double frequency = 0.0;   // Hz
    double phaseMargin = 0.0; // degrees, arg G + 180, in -180 .. 180
};
LoopCrossing FindLoopCrossing(const LoopValues& values, const LoopParts& parts);

// The warnings of an analysed loop: no phase margin (the loop cannot lock),
// and a crossing above a tenth of the PD frequency (the continuous-time
// analyses no longer describe the sampled loop). Appended to `warnings`.
void CheckAnalysedLoop(const LoopCrossing& loop, double pdFrequency,
                       std::vector<StatisticsWarning>& warnings);

// The jitter factor from radians to the report's units: degrees 180/pi;
// seconds 1 / (2 pi fc); per cent of the carrier period 100 / (2 pi). 0 when
// seconds are asked for without a carrier.
double JitterUnitFactor(int units, double carrierFrequency);

// Refreshes every statistic from a finished sweep; problems become warnings
// in `warnings` (in the order they arise), nothing throws.
void UpdateReportStatistics(PLLReportStatistics& stats, const LoopSweepState& sweep, const LoopParts& parts,
                            const ReportDesignInputs& design, std::vector<StatisticsWarning>& warnings);

// The texts of the report page besides the statistics.
struct PLLReportText {
    std::string title;    // the document's title
    std::string timeText; // local date and time
    double carrierFrequency = 0.0;
    double designFrequency = 0.0; // the frequency the loop filter was designed at, Hz
    double kvAtDesign = 0.0;      // Hz/V
    double kvAtAnalysis = 0.0;    // Hz/V at the carrier
    // The parameter list's export: plain lines, or "%%b" (bold) and "%%t"
    // (gap, then bold) followed by the text; other "%%" lines are skipped.
    std::vector<std::string> settings;
};

// The whole report as RTF. Every text is escaped, so titles and parameter
// texts with braces or backslashes cannot break it.
std::string BuildPLLReportRtf(const PLLReportText& text, const PLLReportStatistics& stats);

// The report of a design that could not be analysed: its title, the time of
// the attempt and the errors that stopped it (as the log shows them), and no
// figure at all, since every figure would be one of an earlier design.
std::string BuildNotAnalysedRtf(const PLLReportText& text, const std::vector<std::string>& errors);

// The report object of a design ("Report"): it holds the statistics that the
// analyses fill and writes the report page whenever the recalculation reaches
// it (after the frequency-domain and time-domain objects).
class PLLReport : public YAResultsSource, public YAWorkbookDocObject {
public:
    // What the report reads besides the design context; the design document
    // fills these from its objects and its parameter list. Empty members read
    // as absent (carrier 0 Hz, no settings).
    struct Readings {
        std::function<double()> channelFrequency;                      // Hz
        std::function<void(std::vector<std::string>&)> exportSettings; // the parameter list's text
    };

    // Registers with the context; unregisters when it goes.
    PLLReport(YAWorkbookDocObject* document, DesignContext& context);
    ~PLLReport() override;

    YAResult* CreateResult(int, const YARange*) override { return nullptr; }
    // Writes the report page; runs whenever the recalculation reaches it.
    void Recompute(YARecalcManager* context, int forced) override;
    // The end of a run: a run that stopped (a failure anywhere, or the checks
    // before anything was computed) leaves the page saying that the design
    // could not be analysed, with the run's errors in place of the figures;
    // the first run after it that completes writes the page in full again.
    void OnRunEnded(const YARecalcManager& run);
    // The texts of the report from the design as it stands (title, time,
    // carrier, Kv and the settings).
    PLLReportText GatherText() const;
    // The report as RTF, from the design as it stands.
    std::string BuildRtf() const;
    // Streams the page into the workbook's report page (nothing without one)
    // and keeps the text; returns whether a page took it. The page is
    // BuildRtf's unless the recalculation's last run stopped: then it has
    // no figures, only the errors that stopped the run. Whoever writes the
    // page (a run, moved rows, a rebuilt list) writes it this one way.
    bool WriteRtf();
    // The design has a new title (it was saved under another name): the
    // report written last shows it, and keeps its time, figures and
    // settings. Nothing before the first report.
    void Retitle(const std::string& title);

    // Lock times of the transient simulation (s); each marks its time valid.
    void SetFrequencyLock1(double t) { stats.frequencyLock1 = {1, t}; }
    void SetFrequencyLock2(double t) { stats.frequencyLock2 = {1, t}; }
    void SetPhaseLock1(double t) { stats.phaseLock1 = {1, t}; }
    void SetPhaseLock2(double t) { stats.phaseLock2 = {1, t}; }
    void SetLockDetect(double t) { stats.lockDetect = {1, t}; }

    DesignContext& context;
    Readings readings;
    PLLReportStatistics stats;
    std::string lastRtf; // the text of the last WriteRtf

private:
    bool StreamLast();

    // The page for the texts and errors kept below.
    std::string BuildLast() const;

    // What the last WriteRtf (or the last page without figures) wrote from.
    PLLReportText lastText_;
    PLLReportStatistics lastStats_;
    // The page written last has no figures.
    bool notAnalysed_ = false;
    std::vector<std::string> lastErrors_;
};
