#pragma once
// The recalculation manager of a workbook: it knows every data source in
// creation order, collects the sources that changed, runs the incremental and
// the full recalculations, keeps the sets of objects with validation errors and
// with standing warnings, and writes the run's messages and summary to the log.
//
// A run never starts inside another: a recalculation asked for while one is
// going on (a change reported by a computation when there is no workbook view
// to post to) waits until the run has finished and then runs. A failure thrown
// by a computation stops the run, leaves every node below the run's starting
// sources flagged for the next run, and is written to the log.

#include "framework/data_flow.h"
#include "framework/recalc_services.h"
#include "framework/workbook_object.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

// A calculation cannot go on. Thrown by value by model objects; the run
// catches it and writes it to the log.
class XRecalc : public std::exception {
public:
    // `id` is a message of the string table (0: none; the texts below then
    // say everything); `message` completes a message text that ends in a dash.
    explicit XRecalc(int id, const char* message = nullptr);
    XRecalc(int id, const std::string& message);
    const char* what() const noexcept override { return message.c_str(); }

    std::string context;
    std::string message;
    std::string extra;
    std::int32_t messageId;
    std::int32_t quiet = 0; // set: the failure is not written anywhere
};

class YARecalcManager : public YAWorkbookDocObject {
public:
    // Run types of the full walk.
    static constexpr int kManualRun = 2;
    static constexpr int kRecalcAllRun = 3;

    explicit YARecalcManager(qw::WorkbookHost* document);
    ~YARecalcManager() override;
    YARecalcManager(const YARecalcManager&) = delete;
    YARecalcManager& operator=(const YARecalcManager&) = delete;

    // Registration: a source joins at construction (at the end, so the list is
    // in creation order) and leaves all lists at destruction.
    void AddSource(YADataSource* source);
    void RemoveSource(YADataSource* source);
    // The sets put a new member in front and never hold a source twice.
    void AddChanged(YADataSource* source);
    void AddToErrorSet(YADataSource* source);
    void AddWarningSource(YADataSource* source);

    // The incremental run over everything that changed.
    void Recalc();
    // When set, told how long each object's own computation took (not what
    // it passed on to): for measuring where a recalculation's time goes.
    std::function<void(const YADataUser&, std::chrono::nanoseconds)> computeTimer;
    // A full run: all = 1 is Recalc All, all = 0 the manual recalculation.
    void RecalcAll(int all);
    // A source left part of its work undone because only hidden displays
    // show it (YADataSource::FeedsOnlyHiddenDisplays).
    void Defer(YADataSource* source);
    // Before a page is drawn: every deferred source that something shown now
    // needs is recalculated at once (an incremental run). True when one was.
    bool CatchUpShown();
    bool HasDeferred() const { return !deferred.empty(); }
    // One message to the log, or to a message box when there is no log.
    void LogMessage(int messageId, const std::string& detail);

    // Inspection (front to back where the sets have an order).
    YADataSource* FirstSource() const { return firstSource; }
    static YADataSource* NextSource(const YADataSource* source) { return source->nextSource; }
    int CountSources() const { return sourceCount; }
    std::vector<YADataSource*> ChangedSources() const { return FrontToBack(changed); }
    std::vector<YADataSource*> ErrorSources() const { return FrontToBack(errors); }
    std::vector<YADataSource*> WarningSources() const { return FrontToBack(warnings); }
    bool IsChanged(const YADataSource* source) const { return (source->memberships & kInChanged) != 0; }
    bool InErrorSet(const YADataSource* source) const { return (source->memberships & kInErrors) != 0; }
    bool InWarningSet(const YADataSource* source) const { return (source->memberships & kInWarnings) != 0; }
    bool IsRunning() const { return running; }
    // How the last run ended: stopped by an error (a failure thrown by a
    // computation, or errors found by validation, so that nothing was
    // computed), with the messages that stopped it, each as its log line
    // reads without the leading tab. Kept until the next run starts. This is
    // the one record of whether the design's results are current: while it
    // says stopped, nothing that shows results (the report, text frames,
    // print, the programming hand-off) gives figures, which could only be
    // those of an earlier design.
    bool LastRunStopped() const { return lastRun.stopped; }
    const std::vector<std::string>& LastRunErrors() const { return lastRun.errors; }
    // The last run ended otherwise than the one before it: it stopped where
    // that one completed, or the other way round, or with other errors.
    bool RunOutcomeChanged() const { return !(lastRun == runBefore); }
    // `lead` and then each error that stopped the last run on a line of its
    // own: what a command that refuses a design it could not analyse says.
    std::string StoppedRunText(const std::string& lead) const;

    int autoRecalc = 1;
    qw::LogSink* logView = nullptr;
    // Warnings written in the current run; model objects add 1 for each.
    std::int32_t warningCount = 0;
    std::int32_t failed = 0;
    std::int32_t validating = 0;
    std::int32_t errorCount = 0;
    std::int32_t fullRunPending = 0;
    std::int32_t pendingRecalcAll = 0;
    // A failed check of a run (not of a value being entered).
    void NoteRunError(int messageId, const std::string& detail);

    // A run that keeps being asked for again by its own computations stops
    // after this many follow-up runs; what is left waits for the next request.
    static constexpr int kMaxFollowUpRuns = 64;

private:
    friend class YADataSource;
    std::vector<YADataSource*> deferred;

    static constexpr std::uint8_t kRegistered = 0x1;
    static constexpr std::uint8_t kInChanged = 0x2;
    static constexpr std::uint8_t kInErrors = 0x4;
    static constexpr std::uint8_t kInWarnings = 0x8;
    static constexpr std::uint8_t kInRun = 0x10; // a starting source of the current incremental run

    // A set of sources; membership is a bit in the source, so testing it costs
    // nothing. `items` runs from the oldest member to the newest (the front).
    struct SourceSet {
        std::uint8_t bit;
        std::vector<YADataSource*> items;
    };
    static bool AddToSet(SourceSet& set, YADataSource* source);
    static bool RemoveFromSet(SourceSet& set, YADataSource* source);
    static std::vector<YADataSource*> FrontToBack(const SourceSet& set);

    // Which sources a failure invalidates.
    enum class RunStarts { kNone, kChanged, kAllSources };
    struct Failure {
        int quiet = 0;
        int messageId = 0;
        std::string message; // detail of a message id
        std::string line;    // the whole text when there is no message id
    };

    void RunIncremental();
    void RunFull(int all);
    void RunFollowUps();
    int ValidateErrorSet();
    void PropagateChanges();
    void FullRun(int type);
    void WriteSummary();
    // Forgets the last run's errors and counts, for the run that starts.
    void BeginRun();
    template <class Phase>
    bool Protect(Phase&& phase, RunStarts starts);
    void Fail(const Failure& failure, RunStarts starts);
    void Recover(const std::vector<YADataSource*>& starts);
    std::vector<YADataSource*> AllSources() const;
    void NoteCycle(YADataSource* source);
    [[noreturn]] void ThrowCycle(YADataSource* source) const;
    void CheckWalkFinished();
    std::string MessageText(int id);

    YADataSource* firstSource = nullptr;
    YADataSource* lastSource = nullptr;
    int sourceCount = 0;
    SourceSet changed{kInChanged, {}};
    SourceSet errors{kInErrors, {}};
    SourceSet warnings{kInWarnings, {}};

    // How a run ended (or, while it goes on, how far it has got).
    struct RunOutcome {
        bool stopped = false;
        std::vector<std::string> errors;
        bool operator==(const RunOutcome&) const = default;
    };
    RunOutcome lastRun;
    RunOutcome runBefore;

    bool running = false;
    bool followUpIncremental = false;
    bool followUpFull = false;
    int followUpAll = 0;
    // The starting sources of the current incremental run, most recent first;
    // a source destroyed during the run leaves a null here.
    std::vector<YADataSource*> runStarts;
    std::vector<YADataSource*> mergeBuffer;
    // The next source of a walk over all sources; kept valid when sources die.
    YADataSource* walkNext = nullptr;
    YADataSource* cycleNode = nullptr;
    bool ignoreCycles = false;
};
