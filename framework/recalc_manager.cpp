/*
 * Runs the workbook's recalculations. Registered sources form a doubly linked list in creation
 * order, and the changed, error and warning sets mirror their membership as bits in each source.
 * Recalc and RecalcAll refuse to nest through `running`: a request made during a run only sets
 * follow-up flags, and RunFollowUps works through them for at most kMaxFollowUpRuns rounds. Each
 * run goes BeginRun, then validation, then PropagateChanges or FullRun, then WriteSummary. Every
 * phase runs under Protect, which turns any exception into a Failure; Fail then recovers the run's
 * starting sources and writes the message.
 */
#include "framework/recalc_manager.h"

#include "framework/message_texts.h"
#include "framework/object_tree.h"
#include "platform/errors.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

// Written to the log after the line of every failure that is not quiet.
const char* const kTerminated = "\tProcessing Terminated due to error";
const char* const kHelpHint =
    "\t\tFor help on messages, right click on the message and select 'Message Help'";

// Shows the busy cursor for the lifetime of the object.
class WaitCursor {
public:
    explicit WaitCursor(qw::RecalcUi* ui) : ui(ui) {
        if (ui) ui->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (ui) ui->EndWaitCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    qw::RecalcUi* ui;
};

// Sets a flag for the lifetime of the object and restores the old value.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& target, T value) : target(target), saved(target) { target = value; }
    ~ScopedValue() { target = saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& target;
    T saved;
};

// A node on a cycle of links below the given sources, or null when there is
// none (a depth-first search that meets a node still on its path).
YADataSource* FindCycleBelow(const std::vector<YADataSource*>& starts) {
    // A node missing from the map is unvisited. Meeting a node that is still kOnPath means the
    // search has come back to its own path, which is a cycle.
    enum Colour { kOnPath = 1, kDone = 2 };
    std::unordered_map<YADataSource*, int> colour;
    // Each frame keeps the next outgoing link still to follow, so the search needs no recursion
    // and picks up where it left off after a child is popped.
    struct Frame {
        YADataSource* node;
        YADataLink* nextLink;
    };
    std::vector<Frame> path;
    for (YADataSource* start : starts) {
        // Null starts and starts already reached from an earlier start are skipped, so each node
        // is searched at most once.
        if (!start || colour.count(start)) continue;
        colour[start] = kOnPath;
        path.push_back({start, start->outputs});
        while (!path.empty()) {
            // `top` is advanced before any push_back. A push can reallocate `path`, and `top` is
            // not used after it in the same pass.
            Frame& top = path.back();
            if (!top.nextLink) {
                colour[top.node] = kDone;
                path.pop_back();
                continue;
            }
            YADataLink* link = top.nextLink;
            top.nextLink = link->nextInSource;
            // A link whose user is not a data source leads nowhere further and is skipped.
            auto* below = dynamic_cast<YADataSource*>(link->user);
            if (!below) continue;
            auto found = colour.find(below);
            if (found == colour.end()) {
                colour[below] = kOnPath;
                path.push_back({below, below->outputs});
            } else if (found->second == kOnPath) {
                return below;
            }
        }
    }
    return nullptr;
}

} // namespace

// A null message is stored as an empty string.
XRecalc::XRecalc(int id, const char* message) : message(message ? message : ""), messageId(id) {}

XRecalc::XRecalc(int id, const std::string& message) : message(message), messageId(id) {}

// ---------------------------------------------------------------------------
// Registration and the sets

YARecalcManager::YARecalcManager(qw::WorkbookHost* document) : YAWorkbookDocObject(document) {}

YARecalcManager::~YARecalcManager() {
    // The sources are not ours: they are normally gone already. Any that are
    // left forget this manager, so that dying later they do not call back.
    for (YADataSource* s = firstSource; s;) {
        YADataSource* following = s->nextSource;
        s->prevSource = s->nextSource = nullptr;
        s->memberships = 0;
        s->manager = nullptr;
        s = following;
    }
}

// A source that is already registered is ignored. Appending at the tail keeps the list in creation
// order.
void YARecalcManager::AddSource(YADataSource* source) {
    if (!source || (source->memberships & kRegistered)) return;
    source->memberships |= kRegistered;
    source->prevSource = lastSource;
    source->nextSource = nullptr;
    if (lastSource) {
        lastSource->nextSource = source;
    } else {
        firstSource = source;
    }
    lastSource = source;
    ++sourceCount;
}

void YARecalcManager::RemoveSource(YADataSource* source) {
    if (!source) return;
    if (source->memberships & kRegistered) {
        // When a walk over all sources is about to visit this source, it moves on to the following
        // one, so the walk never reaches a removed source.
        if (walkNext == source) walkNext = source->nextSource;
        if (source->prevSource) {
            source->prevSource->nextSource = source->nextSource;
        } else {
            firstSource = source->nextSource;
        }
        if (source->nextSource) {
            source->nextSource->prevSource = source->prevSource;
        } else {
            lastSource = source->prevSource;
        }
        source->prevSource = source->nextSource = nullptr;
        --sourceCount;
    }
    // `deferred` has no membership bit, so every copy is searched for and erased.
    deferred.erase(std::remove(deferred.begin(), deferred.end(), source), deferred.end());
    RemoveFromSet(changed, source);
    RemoveFromSet(errors, source);
    RemoveFromSet(warnings, source);
    // Entries are replaced with null rather than erased, so the indices PropagateChanges loops
    // over stay valid. Every loop over runStarts skips nulls.
    if (source->memberships & kInRun)
        std::replace(runStarts.begin(), runStarts.end(), source, static_cast<YADataSource*>(nullptr));
    if (cycleNode == source) cycleNode = nullptr;
    source->memberships = 0;
}

bool YARecalcManager::AddToSet(SourceSet& set, YADataSource* source) {
    // Returns false for null or for a source already in the set; the bit alone decides.
    if (!source || (source->memberships & set.bit)) return false;
    set.items.push_back(source);
    source->memberships |= set.bit;
    return true;
}

bool YARecalcManager::RemoveFromSet(SourceSet& set, YADataSource* source) {
    if (!source || !(source->memberships & set.bit)) return false;
    // The bit is set only while the source is in `items`, so find always succeeds here.
    set.items.erase(std::find(set.items.begin(), set.items.end(), source));
    // The cast is needed because `~` promotes the bit to int.
    source->memberships &= static_cast<std::uint8_t>(~set.bit);
    return true;
}

std::vector<YADataSource*> YARecalcManager::FrontToBack(const SourceSet& set) {
    // A reversed copy: newest first. The caller may change the set while it walks the copy.
    return std::vector<YADataSource*>(set.items.rbegin(), set.items.rend());
}

void YARecalcManager::AddChanged(YADataSource* source) {
    AddToSet(changed, source);
}

void YARecalcManager::Defer(YADataSource* source) {
    if (source && std::find(deferred.begin(), deferred.end(), source) == deferred.end())
        deferred.push_back(source);
}

bool YARecalcManager::CatchUpShown() {
    // During a run nothing is caught up and the deferred list stays as it is.
    if (deferred.empty() || running) return false;
    bool any = false;
    for (auto it = deferred.begin(); it != deferred.end();) {
        YADataSource* s = *it;
        // A source that still feeds only hidden displays stays deferred.
        if (s->FeedsOnlyHiddenDisplays()) {
            ++it;
            continue;
        }
        it = deferred.erase(it);
        s->YADataUser::flags |= 1;
        AddChanged(s);
        any = true;
    }
    // All caught-up sources go into one incremental run, which runs at once because `running` was
    // checked above.
    if (any) Recalc();
    return any;
}

void YARecalcManager::AddToErrorSet(YADataSource* source) {
    AddToSet(errors, source);
}

void YARecalcManager::AddWarningSource(YADataSource* source) {
    AddToSet(warnings, source);
}

std::vector<YADataSource*> YARecalcManager::AllSources() const {
    std::vector<YADataSource*> all;
    all.reserve(static_cast<std::size_t>(sourceCount));
    for (YADataSource* s = firstSource; s; s = s->nextSource) all.push_back(s);
    return all;
}

// ---------------------------------------------------------------------------
// Requests

void YARecalcManager::Recalc() {
    // A nested request only sets a flag; the outer call's RunFollowUps carries it out after the
    // current run.
    if (running) {
        followUpIncremental = true;
        return;
    }
    // `running` is restored even when an exception leaves the run.
    ScopedValue<bool> busy(running, true);
    RunIncremental();
    RunFollowUps();
}

void YARecalcManager::RecalcAll(int all) {
    if (running) {
        followUpFull = true;
        // The flags are OR'ed, so one Recalc All among several requests wins: requests with 0 and
        // then 1 give 1.
        followUpAll |= all;
        return;
    }
    ScopedValue<bool> busy(running, true);
    RunFull(all);
    RunFollowUps();
}

void YARecalcManager::RunFollowUps() {
    for (int round = 0; round < kMaxFollowUpRuns; ++round) {
        // A full request goes first. A pending incremental flag stays set and runs in the next
        // round.
        if (followUpFull) {
            int all = followUpAll;
            followUpFull = false;
            followUpAll = 0;
            RunFull(all);
        } else if (followUpIncremental) {
            followUpIncremental = false;
            RunIncremental();
        } else {
            return;
        }
    }
    // The computations keep asking for more. Changes stay in the changed set
    // and a full run stays pending, so the next request picks them up.
    if (followUpFull) {
        // The leftover full request becomes a pending full run, which the next RunIncremental does
        // first. The incremental flag is dropped, but its changes stay in the changed set.
        if (fullRunPending) {
            pendingRecalcAll |= followUpAll;
        } else {
            fullRunPending = 1;
            pendingRecalcAll = followUpAll;
        }
    }
    followUpFull = followUpIncremental = false;
    followUpAll = 0;
}

void YARecalcManager::RunIncremental() {
    // A full run left pending by an earlier failure or follow-up goes first. If it is still
    // pending afterwards, it failed again, so the incremental run is skipped.
    if (fullRunPending) {
        RunFull(pendingRecalcAll);
        if (fullRunPending) return;
    }
    BeginRun();
    // When the error set still has errors, nothing is computed and the run counts as stopped.
    if (ValidateErrorSet()) {
        PropagateChanges();
    } else {
        lastRun.stopped = true;
    }
    WriteSummary();
    // Cleared only after WriteSummary, which reads `failed` to word the summary.
    failed = 0;
}

void YARecalcManager::RunFull(int all) {
    // Merges with the pending request, so a pending 1 and a request with 0 run as Recalc All.
    if (fullRunPending) {
        pendingRecalcAll |= all;
        all = pendingRecalcAll;
    } else {
        fullRunPending = 1;
        pendingRecalcAll = all;
    }
    // autoRecalc is 1 for the whole full run and gets its old value back afterwards.
    ScopedValue<int> automatic(autoRecalc, 1);
    BeginRun();

    int valid = 0;
    if (all) {
        errorCount = 0;
        bool checked = Protect(
            [this] {
                // Walks through walkNext, so a source that RemoveSource drops during validation
                // does not break the walk.
                for (walkNext = firstSource; walkNext;) {
                    YADataSource* s = walkNext;
                    walkNext = s->nextSource;
                    s->Validate(-1);
                }
            },
            RunStarts::kNone);
        walkNext = nullptr;
        // Valid only when nothing was thrown and validation counted no errors.
        valid = checked && errorCount == 0;
    } else {
        valid = ValidateErrorSet();
    }
    if (valid) {
        FullRun(all ? kRecalcAllRun : kManualRun);
    } else {
        lastRun.stopped = true;
    }
    WriteSummary();
    // The pending flag is kept after a failure or failed validation, so the next request retries
    // the full run.
    if (valid && !failed) fullRunPending = 0;
    failed = 0;
}

// ---------------------------------------------------------------------------
// The phases of a run

void YARecalcManager::BeginRun() {
    failed = 0;
    warningCount = 0;
    // The previous outcome is kept for RunOutcomeChanged.
    runBefore = std::move(lastRun);
    lastRun = RunOutcome{};
    if (logView) logView->ClearLog();
}

int YARecalcManager::ValidateErrorSet() {
    int clean = 0;
    Protect(
        [this, &clean] {
            ScopedValue<std::int32_t> revalidating(validating, 1);
            errorCount = 0;
            for (YADataSource* member : FrontToBack(errors)) {
                // The snapshot can hold sources that an earlier member's validation removed from
                // the set.
                if (!InErrorSet(member)) continue; // gone meanwhile
                const std::int32_t before = errorCount;
                member->Validate(-1);
                // A member leaves the error set only when its own validation added no errors.
                if (errorCount == before) RemoveFromSet(errors, member);
            }
            clean = errorCount == 0;
        },
        RunStarts::kNone);
    return clean;
}

void YARecalcManager::PropagateChanges() {
    if (changed.items.empty()) return;
    // The run starts from the members of the changed set. The set itself starts
    // afresh, so that a change reported while the run goes on (even by a
    // source that already fired) is kept for the next run.
    runStarts.assign(changed.items.rbegin(), changed.items.rend());
    changed.items.clear();
    for (YADataSource* s : runStarts) {
        // kInChanged is cleared to match the emptied set. kInRun makes RemoveSource null the
        // source's entry in runStarts.
        s->memberships &= static_cast<std::uint8_t>(~kInChanged);
        s->memberships |= kInRun;
    }

    const bool completed = Protect(
        [this] {
            cycleNode = nullptr;
            // Every start marks its nodes pending before anything computes. NoteCycle can record a
            // cycle during this, and it is thrown before any computation.
            for (YADataSource* s : runStarts)
                if (s) s->AddPending();
            if (cycleNode) ThrowCycle(cycleNode);
            WaitCursor cursor(document ? document->GetRecalcUi() : nullptr);
            // Indexed, because entries may turn null during the run; the vector keeps its size.
            for (std::size_t i = 0; i < runStarts.size(); ++i)
                if (YADataSource* s = runStarts[i]) s->InputChanged(0, this);
        },
        RunStarts::kChanged);

    // Prune: a starting source leaves the set once it has computed; one that
    // could not compute keeps its aspects and stays, and after a failure all
    // stay. They go behind the changes reported during the run, keeping their
    // own order.
    std::vector<YADataSource*> keep;
    for (YADataSource* s : runStarts) {
        if (!s) continue;
        s->memberships &= static_cast<std::uint8_t>(~kInRun);
        // After a failure every start is kept. Otherwise only a start with aspects still changed
        // is kept.
        if (!completed || s->changedAspects != 0) keep.push_back(s);
    }
    runStarts.clear();
    mergeBuffer.clear();
    // `keep` is newest first, so walking it backwards gives the oldest-first order of `items`. For
    // example, starts C, B, A with C and A kept, and D reported during the run, give items A, C,
    // D: front to back D, C, A.
    for (auto it = keep.rbegin(); it != keep.rend(); ++it) {
        if (IsChanged(*it)) continue; // reported again during the run: it keeps that place
        mergeBuffer.push_back(*it);
        (*it)->memberships |= kInChanged;
    }
    mergeBuffer.insert(mergeBuffer.end(), changed.items.begin(), changed.items.end());
    changed.items.swap(mergeBuffer);
}

void YARecalcManager::FullRun(int type) {
    Protect(
        [this, type] {
            WaitCursor cursor(document ? document->GetRecalcUi() : nullptr);
            for (walkNext = firstSource; walkNext;) {
                YADataSource* s = walkNext;
                walkNext = s->nextSource;
                // Walks through walkNext, so sources removed during the full update do not break
                // the walk.
                s->FullUpdate(0, type, this);
            }
            // Reached only when the walk finished without a throw.
            CheckWalkFinished();
        },
        RunStarts::kAllSources);
    walkNext = nullptr;
}

// After a full walk every node has heard from all its inputs. A source still
// waiting sits on a cycle of links (reported as a failure) or was linked while
// the walk was going on (its counts are cleared; its flags wait for the next run).
void YARecalcManager::CheckWalkFinished() {
    std::vector<YADataSource*> waiting;
    for (YADataSource* s = firstSource; s; s = s->nextSource)
        if (s->arrivals != 0) waiting.push_back(s);
    if (waiting.empty()) return;
    // A cycle is thrown here and Protect turns it into a failure. Otherwise the waiting sources
    // were linked during the walk, and only their counts are cleared.
    if (YADataSource* onCycle = FindCycleBelow(waiting)) ThrowCycle(onCycle);
    YADataSource::ResetCountsFrom(waiting);
}

void YARecalcManager::NoteCycle(YADataSource* source) {
    // Keeps the first node reported. Nothing is recorded while Recover sets ignoreCycles.
    if (!ignoreCycles && !cycleNode) cycleNode = source;
}

void YARecalcManager::ThrowCycle(YADataSource* source) const {
    std::string who = "an unnamed object";
    // Only a YASymbol has a name to show.
    if (auto* symbol = dynamic_cast<YASymbol*>(source)) who = "\"" + symbol->GetQualifiedName() + "\"";
    // With message id 0, Fail writes the whole line, which reads "In data flow Error: ...".
    XRecalc failure(0, "the data links form a cycle through " + who + ", which cannot be recalculated");
    failure.context = "data flow";
    throw failure;
}

void YARecalcManager::WriteSummary() {
    Protect(
        [this] {
            // Newest first. A member leaves the set when it reports no standing warnings. The
            // membership check skips members removed during the loop.
            for (YADataSource* member : FrontToBack(warnings)) {
                if (!InWarningSet(member)) continue;
                if (!member->ReportStandingWarnings()) RemoveFromSet(warnings, member);
            }
        },
        RunStarts::kNone);
    if (logView) {
        // The summary line is written only after warnings or a failure; the log is shown either
        // way.
        if (warningCount > 0 || failed) {
            // A run that ended in an error did not complete: its summary
            // says it stopped, not that processing is complete.
            const char* const ending =
                failed ? (warningCount == 1 ? " warning, processing stopped by the error"
                                            : " warnings, processing stopped by the error")
                       : (warningCount == 1 ? " warning,  processing complete "
                                            : " warnings,  processing complete ");
            logView->WriteLine("\t\t" + std::to_string(warningCount) + ending);
            logView->WriteLine(kHelpHint);
        }
        logView->ShowLog();
    }
    // Called after every run, stopped or not.
    if (document) document->OnAfterRecalc();
}

// ---------------------------------------------------------------------------
// Failures

template <class Phase>
bool YARecalcManager::Protect(Phase&& phase, RunStarts starts) {
    // Except for XRecalc, a failure has message id 0 and is never quiet.
    Failure failure;
    try {
        phase();
        return true;
    } catch (const XRecalc& e) {
        failure.quiet = e.quiet;
        failure.messageId = e.messageId;
        failure.message = e.message;
        failure.line = "In " + e.context + " Error: " + e.message + e.extra;
    } catch (const XMemError& e) {
        failure.line = "In calculation Error: out of memory in " + e.text;
    } catch (const XError& e) {
        failure.line = "In calculation Error: " + e.text;
    } catch (const QLM_error& e) {
        failure.line = "In calculation Error: unreadable text form " + e.construct;
    } catch (const std::bad_alloc&) {
        failure.line = "In calculation Error: out of memory";
    } catch (const std::exception& e) {
        failure.line = std::string("In calculation Error: ") + e.what();
    } catch (...) {
        failure.line = "In calculation Error: unknown failure";
    }
    Fail(failure, starts);
    return false;
}

void YARecalcManager::Fail(const Failure& failure, RunStarts starts) {
    // A quiet failure also marks the run as failed and stopped.
    failed = 1;
    lastRun.stopped = true;
    // Validation phases pass kNone, so they recover nothing.
    if (starts == RunStarts::kChanged) {
        Recover(runStarts);
    } else if (starts == RunStarts::kAllSources) {
        Recover(AllSources());
    }
    // A quiet failure still recovers its sources but adds no error and writes nothing.
    if (failure.quiet) return;
    // The run's error list gets the text without the leading tab.
    lastRun.errors.push_back(
        failure.messageId != 0 ? MessageLine(MessageText(failure.messageId), failure.message) : failure.line);
    qw::RecalcUi* ui = document ? document->GetRecalcUi() : nullptr;
    // The message goes to the log view if there is one, else to a message box, else to stderr.
    if (failure.messageId != 0) {
        if (logView) {
            logView->LogMessage(failure.messageId, failure.message);
            logView->WriteLine(kTerminated);
        } else if (ui) {
            ui->ShowMessageWithHelp(MessageLine(MessageText(failure.messageId), failure.message),
                                    msg::HelpId(failure.messageId));
        } else {
            std::fprintf(stderr, "%s\n",
                         MessageLine(MessageText(failure.messageId), failure.message).c_str());
        }
    } else {
        if (logView) {
            logView->WriteLine(failure.line);
            logView->WriteLine(kTerminated);
        } else if (ui) {
            ui->ShowMessage(failure.line);
        } else {
            std::fprintf(stderr, "%s\n", failure.line.c_str());
        }
    }
}

// Brings the nodes below the run's starting sources back to zero counts with
// their flags set, so the next run that reaches them recomputes them.
void YARecalcManager::Recover(const std::vector<YADataSource*>& starts) {
    // Counts start from zero, so AddPending counts each node afresh.
    YADataSource::ResetCountsFrom(starts);
    {
        // With ignoreCycles set, a cycle met during recovery is not recorded as cycleNode.
        ScopedValue<bool> quiet(ignoreCycles, true);
        try {
            for (YADataSource* s : starts)
                if (s) s->AddPending();
            // Invalidation starts only after every start has marked its nodes pending.
            for (YADataSource* s : starts)
                if (s) s->Invalidate(1);
        } catch (...) {
            // The walk only marks nodes; whatever stopped it, the counts are
            // cleared below and the marked flags stay.
        }
    }
    // A walk that could not finish (a cycle of links) must not leave counts behind.
    YADataSource::ResetCountsFrom(starts);
}

// ---------------------------------------------------------------------------
// Messages

std::string YARecalcManager::MessageText(int id) {
    // The text is empty when there is no document or no string table.
    const qw::StringTable* table = document ? document->GetStringTable() : nullptr;
    return table ? table->GetString(id) : std::string();
}

std::string YARecalcManager::StoppedRunText(const std::string& lead) const {
    std::string text = lead;
    // When the last run had no errors, the text is `lead` alone.
    for (const std::string& error : lastRun.errors) text += "\n" + error;
    return text;
}

void YARecalcManager::NoteRunError(int messageId, const std::string& detail) {
    lastRun.errors.push_back(MessageLine(MessageText(messageId), detail));
}

void YARecalcManager::LogMessage(int messageId, const std::string& detail) {
    // With a log view the message is only logged and the log is shown; no box is used.
    if (logView) {
        logView->LogMessage(messageId, detail);
        logView->ShowLog();
        return;
    }
    qw::RecalcUi* ui = document ? document->GetRecalcUi() : nullptr;
    const std::string text = MessageText(messageId);
    // A message with detail gets a box with help for its id; one without detail gets a plain box
    // with the bare text.
    if (!detail.empty()) {
        if (ui) {
            ui->ShowMessageWithHelp(MessageLine(text, detail), msg::HelpId(messageId));
        } else {
            std::fprintf(stderr, "%s\n", MessageLine(text, detail).c_str());
        }
    } else if (ui) {
        ui->ShowMessage(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}
