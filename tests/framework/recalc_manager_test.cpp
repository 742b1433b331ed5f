#include "flow_fixture.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using flowtest::FakeHost;
using flowtest::Journal;
using flowtest::Node;
using Lines = std::vector<std::string>;

const char* const kHint = "\t\tFor help on messages, right click on the message and select 'Message Help'";
const char* const kTerminated = "\tProcessing Terminated due to error";

std::uint32_t& Flags(YADataUser& n) {
    return n.flags;
}

class Recalc : public ::testing::Test {
protected:
    Recalc() { host.AttachLog(); }
    Node& Make(const char* name) {
        nodes.push_back(std::make_unique<Node>(host, name, journal));
        return *nodes.back();
    }
    bool AllIdle() const {
        for (const auto& n : nodes)
            if (n->pending != 0 || n->arrivals != 0) return false;
        return true;
    }
    // A node that writes one warning in every run while `active` is set, the
    // way the receiver repeats a low link margin.
    void MakeWarner(Node& n, const bool& active) {
        n.standingWarning = [this, &active] {
            if (!active) return 0;
            host.manager.logView->LogMessage(201, "");
            ++host.manager.warningCount;
            return 1;
        };
        host.manager.AddWarningSource(&n);
    }

    FakeHost host;
    Journal journal;
    std::vector<std::unique_ptr<Node>> nodes;
    YARecalcManager& manager = host.manager;
};

TEST_F(Recalc, ChangesOfOneActionRunTogetherAndTheNextMessageRepeatsTheWarnings) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& receiver = Make("RX");
    bool lowMargin = true;
    MakeWarner(receiver, lowMargin);

    a.NotifyChanged(1);
    b.NotifyChanged(1);
    EXPECT_EQ(host.view.Size(), 2u);
    ASSERT_EQ(host.Pump(), 2);
    EXPECT_EQ(journal.Joined(), "B A"); // the most recent change fires first, once each
    EXPECT_TRUE(manager.ChangedSources().empty());
    // The second message found nothing changed, yet cleared the log and wrote
    // the standing warning and the summary again.
    EXPECT_EQ(host.log.clears, 2);
    EXPECT_EQ(host.afterRecalc, 2);
    EXPECT_EQ(host.log.lines,
              (Lines{"\tWarning: link margin is low", "\t\t1 warning,  processing complete ", kHint}));
    EXPECT_EQ(host.log.helpIds[0], 201 + 0x30000);

    // Once the cause is gone the object leaves the warning set, and a quiet
    // run writes no summary at all.
    lowMargin = false;
    manager.Recalc();
    EXPECT_FALSE(manager.InWarningSet(&receiver));
    EXPECT_TRUE(host.log.lines.empty());
    EXPECT_GT(host.log.shows, 0);
}

TEST_F(Recalc, SummaryLinesFollowTheWarningCountAndTheFailure) {
    struct Case {
        int warnings;
        bool fails;
        Lines expected;
    };
    const std::string warning = "\tWarning: link margin is low";
    const Case cases[] = {
        {0, false, {}},
        {1, false, {warning, "\t\t1 warning,  processing complete ", kHint}},
        {3, false, {warning, warning, warning, "\t\t3 warnings,  processing complete ", kHint}},
        {0,
         true,
         {"\tCrystal frequency out of range", kTerminated, "\t\t0 warnings, processing stopped by the error",
          kHint}},
        // A run that ended in an error says it stopped, never "processing complete".
        {1,
         true,
         {warning, "\tCrystal frequency out of range", kTerminated,
          "\t\t1 warning, processing stopped by the error", kHint}},
        {2,
         true,
         {warning, warning, "\tCrystal frequency out of range", kTerminated,
          "\t\t2 warnings, processing stopped by the error", kHint}},
    };
    for (const Case& c : cases) {
        FakeHost h;
        h.AttachLog();
        Journal j;
        Node n(h, "XTAL", j);
        n.onRecompute = [&] {
            for (int i = 0; i < c.warnings; ++i) {
                h.manager.logView->LogMessage(201, "");
                ++h.manager.warningCount;
            }
            if (c.fails) throw XRecalc(102);
        };
        n.NotifyChanged(1);
        h.Pump();
        EXPECT_EQ(h.log.lines, c.expected) << c.warnings << " warnings, fails " << c.fails;
        EXPECT_EQ(h.manager.failed, 0); // describes the current run only
        // How the run ended stays known until the next one starts.
        EXPECT_EQ(h.manager.LastRunStopped(), c.fails);
        EXPECT_EQ(h.manager.LastRunErrors(), c.fails ? Lines{"Crystal frequency out of range"} : Lines{});
    }
}

TEST_F(Recalc, AnErringObjectBlocksPropagationUntilItValidates) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& filter = Make("FILTER");
    YADataLink::Connect(&b, &a);
    bool bad = true;
    filter.validate = [&](int scope) {
        return bad ? filter.ReportError(scope, "C2 must be > 0", 9, 101, 1) : 1;
    };

    // Entering parameter 5 finds parameter 9 wrong: the entry stands, the object errs.
    EXPECT_EQ(filter.Validate(5), 1);
    EXPECT_TRUE(manager.InErrorSet(&filter));

    a.NotifyChanged(1);
    host.Pump();
    EXPECT_TRUE(journal.computed.empty());
    EXPECT_EQ(host.log.lines, (Lines{"\tLoop filter: bad value - C2 must be > 0"}));
    // Nothing was computed: the run was stopped by the validation error.
    EXPECT_TRUE(manager.LastRunStopped());
    EXPECT_EQ(manager.LastRunErrors(), (Lines{"Loop filter: bad value - C2 must be > 0"}));
    EXPECT_EQ(manager.ChangedSources(), (std::vector<YADataSource*>{&a}));
    EXPECT_TRUE(AllIdle());

    b.NotifyChanged(1);
    host.Pump();
    EXPECT_TRUE(journal.computed.empty());
    EXPECT_EQ(host.log.lines.size(), 1u); // the same message again, once per run

    // Corrected: the object leaves the error set and the waiting changes flow.
    bad = false;
    manager.Recalc();
    EXPECT_FALSE(manager.InErrorSet(&filter));
    EXPECT_EQ(journal.Joined(), "A B"); // A fired first; B waited for A's report
    EXPECT_EQ(b.seenFlags, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(manager.ChangedSources().empty());
    EXPECT_TRUE(host.log.lines.empty());
    EXPECT_FALSE(manager.LastRunStopped());
    EXPECT_TRUE(manager.LastRunErrors().empty());
}

TEST_F(Recalc, APendingRecalcAllIsRetriedBeforeTheNextIncrementalRun) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& filter = Make("FILTER");
    YADataLink::Connect(&b, &a);
    bool bad = true;
    filter.validate = [&](int scope) {
        return bad ? filter.ReportError(scope, "C2 must be > 0", 9, 101, 1) : 1;
    };

    manager.RecalcAll(1);
    EXPECT_TRUE(journal.computed.empty());
    EXPECT_EQ(manager.fullRunPending, 1);
    EXPECT_EQ(manager.pendingRecalcAll, 1);
    EXPECT_TRUE(manager.InErrorSet(&filter));

    // A manual recalculation asked for meanwhile joins the pending Recalc All.
    manager.RecalcAll(0);
    EXPECT_EQ(manager.pendingRecalcAll, 1);
    EXPECT_EQ(manager.fullRunPending, 1);

    // While the full run cannot complete, no incremental run takes place.
    a.NotifyChanged(1);
    host.Pump();
    EXPECT_TRUE(journal.computed.empty());
    EXPECT_TRUE(manager.IsChanged(&a));
    EXPECT_EQ(host.log.lines, (Lines{"\tLoop filter: bad value - C2 must be > 0"}));

    bad = false;
    const int clearsBefore = host.log.clears;
    manager.Recalc();
    // The full run recomputed everything (forced), then the incremental run
    // found A's change already taken care of.
    EXPECT_EQ(journal.Joined(), "A B FILTER");
    EXPECT_EQ(a.seenForced, (std::vector<int>{1}));
    EXPECT_EQ(manager.fullRunPending, 0);
    EXPECT_FALSE(manager.InErrorSet(&filter));
    EXPECT_TRUE(manager.ChangedSources().empty());
    EXPECT_EQ(host.log.clears, clearsBefore + 2); // the full run's messages were replaced
    EXPECT_TRUE(AllIdle());
}

TEST_F(Recalc, AFailureMidRunFlagsEverythingBelowForTheNextRun) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& c = Make("C");
    Node& d = Make("D");
    Node& x = Make("X");
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&c, &b);
    YADataLink::Connect(&d, &a);
    bool failing = true;
    b.onRecompute = [&] {
        if (failing) throw XRecalc(101, "R3 too small");
    };

    a.NotifyChanged(1);
    host.Pump();
    EXPECT_EQ(journal.Joined(), "A D B");
    EXPECT_EQ(host.log.lines, (Lines{"\tLoop filter: bad value - R3 too small", kTerminated,
                                     "\t\t0 warnings, processing stopped by the error", kHint}));
    EXPECT_EQ(host.log.helpIds[0], 101 + 0x30000);
    EXPECT_TRUE(AllIdle());
    for (Node* n : {&a, &b, &c, &d}) EXPECT_NE(Flags(*n), 0u) << n->name;
    EXPECT_EQ(Flags(x), 0u);
    EXPECT_TRUE(manager.IsChanged(&a)); // no prune after a failure
    EXPECT_EQ(host.ui.depth, 0);        // the wait cursor came back
    EXPECT_GT(host.ui.begun, 0);

    // Any later change brings the stale nodes up to date.
    failing = false;
    journal.computed.clear();
    x.NotifyChanged(1);
    host.Pump();
    EXPECT_EQ(journal.Joined(), "X A D B C");
    EXPECT_TRUE(host.log.lines.empty());
    EXPECT_TRUE(manager.ChangedSources().empty());
    for (Node* n : {&a, &b, &c, &d}) EXPECT_EQ(Flags(*n), 0u) << n->name;
}

TEST_F(Recalc, EverythingBelowAFailedNodeLearnsItIsNoLongerCurrentOnce) {
    // A feeds B and D; B fails and feeds C and E, which both feed the
    // display S.
    Node& a = Make("A");
    Node& b = Make("B");
    Node& c = Make("C");
    Node& d = Make("D");
    Node& e = Make("E");
    flowtest::Sink s("S", journal);
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&d, &a);
    YADataLink::Connect(&c, &b);
    YADataLink::Connect(&e, &b);
    YADataLink::Connect(&s, &c);
    YADataLink::Connect(&s, &e);
    b.onRecompute = [] { throw XRecalc(101, "R3 too small"); };

    a.NotifyChanged(1);
    host.Pump();
    for (Node* n : {&c, &e}) EXPECT_EQ(n->failedAbove, 1) << n->name;
    EXPECT_EQ(s.failedAbove, 1);
    // Neither the failed node itself nor what does not depend on it.
    for (Node* n : {&a, &b, &d}) EXPECT_EQ(n->failedAbove, 0) << n->name;
}

TEST(RecalcFailures, EveryKindOfFailureGetsTheSameRecovery) {
    struct Case {
        const char* what;
        std::function<void()> thrower;
        Lines expected; // the log lines before the summary
    };
    auto withContext = [] {
        XRecalc e(0, "no lock within ");
        e.context = "PLL";
        e.extra = "10 ms";
        throw e;
    };
    auto quiet = [] {
        XRecalc e(101, "unused");
        e.quiet = 1;
        throw e;
    };
    const Case cases[] = {
        {"message id",
         [] { throw XRecalc(101, "R3 too small"); },
         {"\tLoop filter: bad value - R3 too small", kTerminated}},
        {"no message id", withContext, {"In PLL Error: no lock within 10 ms", kTerminated}},
        {"quiet", quiet, {}},
        {"XError",
         [] { throw XError("Bad dimension in Vector::Vector"); },
         {"In calculation Error: Bad dimension in Vector::Vector", kTerminated}},
        {"XMemError",
         [] { throw XMemError("Vector<T>::dimension"); },
         {"In calculation Error: out of memory in Vector<T>::dimension", kTerminated}},
        {"QLM_error",
         [] { throw QLM_error("point"); },
         {"In calculation Error: unreadable text form point", kTerminated}},
        {"standard", [] { throw std::runtime_error("boom"); }, {"In calculation Error: boom", kTerminated}},
        {"anything", [] { throw 42; }, {"In calculation Error: unknown failure", kTerminated}},
    };
    for (const Case& c : cases) {
        FakeHost h;
        h.AttachLog();
        Journal j;
        Node a(h, "A", j), b(h, "B", j), sink(h, "S", j);
        YADataLink::Connect(&b, &a);
        YADataLink::Connect(&sink, &b);
        bool failing = true;
        b.onRecompute = [&] {
            if (failing) c.thrower();
        };
        a.NotifyChanged(1);
        h.Pump();
        Lines expected = c.expected;
        // The run keeps what stopped it, as its log line reads.
        Lines stoppedBy;
        if (!expected.empty()) stoppedBy.push_back(expected[0].substr(expected[0][0] == '\t' ? 1 : 0));
        EXPECT_TRUE(h.manager.LastRunStopped()) << c.what;
        EXPECT_EQ(h.manager.LastRunErrors(), stoppedBy) << c.what;
        expected.push_back("\t\t0 warnings, processing stopped by the error");
        expected.push_back(kHint);
        EXPECT_EQ(h.log.lines, expected) << c.what;
        EXPECT_EQ(a.pending + a.arrivals + b.pending + b.arrivals + sink.pending + sink.arrivals, 0)
            << c.what;
        EXPECT_NE(Flags(sink), 0u) << c.what;
        EXPECT_EQ(h.ui.depth, 0) << c.what;

        failing = false;
        j.computed.clear();
        h.manager.Recalc();
        EXPECT_EQ(j.Joined(), "A B S") << c.what;
        EXPECT_TRUE(h.log.lines.empty()) << c.what;
        EXPECT_FALSE(h.manager.LastRunStopped()) << c.what;
        EXPECT_TRUE(h.manager.LastRunErrors().empty()) << c.what;
    }
}

TEST(RecalcFailures, WithoutALogFailuresAndMessagesGoToMessageBoxes) {
    FakeHost h;
    Journal j;
    Node a(h, "A", j);
    int thrown = 0;
    a.onRecompute = [&] {
        if (++thrown == 1) throw XRecalc(101, "R3 too small");
        XRecalc e(0, "no lock");
        e.context = "PLL";
        throw e;
    };
    h.hasView = false;
    a.NotifyChanged(1); // no workbook view either: the run happens at once
    h.manager.Recalc(); // the change stayed after the failure
    h.manager.LogMessage(101, "R1 must be > 0");
    h.manager.LogMessage(102, "");
    EXPECT_EQ(h.ui.boxes,
              (Lines{"Loop filter: bad value - R3 too small", "In PLL Error: no lock",
                     "Loop filter: bad value - R1 must be > 0", "Crystal frequency out of range"}));
    // Help opens the message's topic, as its log line would; 0: a plain box without Help.
    EXPECT_EQ(h.ui.boxHelp, (std::vector<int>{101 + 0x30000, 0, 101 + 0x30000, 0}));
}

TEST_F(Recalc, AFailedFullRunStaysPendingAndIsRetried) {
    Node& a = Make("A");
    Node& b = Make("B");
    YADataLink::Connect(&b, &a);
    bool failing = true;
    b.onRecompute = [&] {
        if (failing) throw XRecalc(101, "R3 too small");
    };
    manager.RecalcAll(1);
    EXPECT_EQ(manager.fullRunPending, 1);
    EXPECT_EQ(host.log.lines.back(), kHint);
    EXPECT_TRUE(manager.LastRunStopped());
    EXPECT_EQ(manager.LastRunErrors(), (Lines{"Loop filter: bad value - R3 too small"}));
    EXPECT_TRUE(AllIdle());
    EXPECT_EQ(manager.autoRecalc, 1);

    failing = false;
    journal.computed.clear();
    manager.Recalc();
    EXPECT_EQ(journal.Joined(), "A B");
    EXPECT_EQ(b.seenForced.back(), 1);
    EXPECT_EQ(manager.fullRunPending, 0);
    EXPECT_FALSE(manager.LastRunStopped());
}

TEST_F(Recalc, AChangeReportedDuringARunIsRecomputedByTheNextRun) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& x = Make("X");
    YADataLink::Connect(&b, &a);
    int bRuns = 0;
    b.onRecompute = [&] {
        if (++bRuns > 1) return;
        x.NotifyChanged(1); // not part of this run
        a.NotifyChanged(1); // already fired in this run
    };
    a.NotifyChanged(1);
    host.Pump(); // handles the messages posted during the run as well
    EXPECT_EQ(journal.Joined(), "A B A B X");
    EXPECT_TRUE(manager.ChangedSources().empty());
    EXPECT_TRUE(AllIdle());
}

TEST_F(Recalc, RequestsMadeDuringARunWithoutAViewWaitForTheRunToEnd) {
    host.hasView = false;
    Node& a = Make("A");
    Node& b = Make("B");
    Node& x = Make("X");
    YADataLink::Connect(&b, &a);
    int bRuns = 0;
    int clearsSeenByX = 0;
    x.onRecompute = [&] { clearsSeenByX = host.log.clears; };
    b.onRecompute = [&] {
        if (++bRuns > 1) return;
        x.NotifyChanged(1);                     // would start a run at once
        manager.RecalcAll(0);                   // and so would this
        EXPECT_TRUE(journal.Joined() == "A B"); // nothing ran inside this computation
    };
    a.NotifyChanged(1);
    // The first run finished, then the full run (manual: it recomputes X,
    // whose change waits in its flags), then the incremental run for X's
    // message found nothing left to do.
    EXPECT_EQ(journal.Joined(), "A B X");
    EXPECT_EQ(clearsSeenByX, 2); // X was recomputed by a run of its own, not inside the first
    EXPECT_EQ(x.seenForced, (std::vector<int>{0}));
    EXPECT_TRUE(manager.ChangedSources().empty());
    EXPECT_EQ(manager.fullRunPending, 0);
    EXPECT_TRUE(AllIdle());
    EXPECT_FALSE(manager.IsRunning());
}

TEST_F(Recalc, ChangesDuringAFullRunArePostedEvenWithAutomaticRecalculationOff) {
    Node& a = Make("A");
    Node& x = Make("X");
    manager.autoRecalc = 0;
    int aRuns = 0;
    a.onRecompute = [&] {
        if (++aRuns == 1) x.NotifyChanged(1);
    };
    manager.RecalcAll(1);
    EXPECT_EQ(manager.autoRecalc, 0);
    EXPECT_EQ(host.view.Size(), 1u);
    // X was walked after A, so the full run already brought it up to date.
    EXPECT_EQ(journal.Joined(), "A X");
    host.Pump();
    EXPECT_EQ(journal.Joined(), "A X");
    EXPECT_TRUE(manager.ChangedSources().empty());
}

TEST_F(Recalc, ACycleOfLinksIsReportedAndLeavesNoCountsBehind) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& c = Make("C");
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&c, &b);
    YADataLink::Connect(&b, &c);
    const Lines expected{
        "In data flow Error: the data links form a cycle through \"B\", which cannot be recalculated",
        kTerminated, "\t\t0 warnings, processing stopped by the error", kHint};

    a.NotifyChanged(1);
    host.Pump();
    EXPECT_EQ(host.log.lines, expected);
    EXPECT_TRUE(journal.computed.empty());
    EXPECT_TRUE(AllIdle());
    EXPECT_TRUE(manager.IsChanged(&a));

    manager.Recalc(); // reported again, never hangs
    EXPECT_EQ(host.log.lines, expected);
    EXPECT_TRUE(AllIdle());

    manager.RecalcAll(1);
    EXPECT_EQ(host.log.lines, expected);
    EXPECT_EQ(journal.Joined(), "A"); // the one node off the cycle
    EXPECT_EQ(manager.fullRunPending, 1);
    EXPECT_TRUE(AllIdle());
}

TEST_F(Recalc, SourcesDestroyedDuringARunAreForgotten) {
    Node& a = Make("A");
    Node& b = Make("B");
    auto doomed = std::make_unique<Node>(host, "doomed", journal);
    YADataLink::Connect(&b, &a);
    b.onRecompute = [&] { doomed.reset(); };
    doomed->NotifyChanged(1);
    a.NotifyChanged(1);
    host.Pump();
    EXPECT_EQ(journal.Joined(), "A B");
    EXPECT_TRUE(manager.ChangedSources().empty());
    EXPECT_EQ(manager.CountSources(), 2);
}

} // namespace
