#include "flow_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using flowtest::FakeHost;
using flowtest::Journal;
using flowtest::Node;
using flowtest::Sink;

std::uint32_t& Flags(YADataUser& n) {
    return n.flags;
}

class DataFlow : public ::testing::Test {
protected:
    Node& Make(const char* name) {
        nodes.push_back(std::make_unique<Node>(host, name, journal));
        return *nodes.back();
    }
    // One incremental run from the given source, driven by hand: the counting
    // phase, then the source's own report.
    void Fire(Node& start) {
        start.AddPending();
        start.InputChanged(0, &host.manager);
    }
    static bool Idle(std::initializer_list<YADataUser*> all) {
        for (YADataUser* n : all)
            if (n->pending != 0 || n->arrivals != 0) return false;
        return true;
    }

    FakeHost host;
    Journal journal;
    std::vector<std::unique_ptr<Node>> nodes; // die before the host and its manager
};

TEST_F(DataFlow, DiamondCountsTwoReportsAndRecomputesTheJoinOnceAfterBoth) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& c = Make("C");
    Node& d = Make("D");
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&c, &a);
    YADataLink::Connect(&d, &b);
    YADataLink::Connect(&d, &c);
    EXPECT_EQ(d.inputCount, 3); // the manager's own call plus two links

    Flags(a) = 1;
    a.AddPending();
    EXPECT_EQ(a.pending, 1);
    EXPECT_EQ(b.pending, 1);
    EXPECT_EQ(c.pending, 1);
    EXPECT_EQ(d.pending, 2);
    EXPECT_FALSE(a.IsIdle());
    EXPECT_FALSE(a.AllUsersIdle());

    a.InputChanged(0, &host.manager);
    // Users hear from a source newest link first: C before B.
    EXPECT_EQ(journal.Joined(), "A C B D");
    EXPECT_EQ(d.seenFlags, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(d.lastContext, &host.manager);
    EXPECT_TRUE(Idle({&a, &b, &c, &d}));
    EXPECT_TRUE(a.IsIdle());
    for (Node* n : {&a, &b, &c, &d}) {
        EXPECT_EQ(Flags(*n), 0u) << n->name;
        EXPECT_EQ(n->changedAspects, 0u) << n->name;
    }
}

TEST_F(DataFlow, DoubleLinkCountsTwoReportsAndRecomputesOnce) {
    Node& a = Make("A");
    Sink trace("trace", journal);
    YADataLink::Connect(&trace, &a, 0xFFFFFFFFu, 1);
    YADataLink::Connect(&trace, &a, 0xFFFFFFFFu, 2);
    EXPECT_EQ(trace.inputCount, 2);
    Flags(a) = 1;
    a.AddPending();
    EXPECT_EQ(trace.pending, 2);
    a.InputChanged(0, &host.manager);
    EXPECT_EQ(journal.Joined(), "A trace");
    EXPECT_EQ(trace.seenFlags, (std::vector<std::uint32_t>{3})); // both links' flag values
    EXPECT_EQ(Flags(trace), 0u);
    EXPECT_TRUE(Idle({&a, &trace}));
}

TEST_F(DataFlow, AspectMaskMissCompletesTheCountWithoutRecomputing) {
    // The source reports aspect 4; one result depends on aspects 1 and 2 only.
    Node& vco = Make("VCO");
    vco.copyAspects = true;
    Sink tuning("tuning", journal);
    Sink noise("noise", journal);
    YADataLink::Connect(&tuning, &vco, 0x3, 1);
    YADataLink::Connect(&noise, &vco, 0x4, 2);
    Flags(vco) = 4;
    Fire(vco);
    EXPECT_EQ(journal.Joined(), "VCO noise");
    EXPECT_EQ(noise.seenFlags, (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(Idle({&vco, &tuning, &noise}));

    // A second input with a flag makes the missed one recompute after all.
    Node& other = Make("other");
    YADataLink::Connect(&tuning, &other);
    journal.computed.clear();
    Flags(vco) = 4;
    Flags(other) = 1;
    vco.AddPending();
    other.AddPending();
    vco.InputChanged(0, &host.manager);
    EXPECT_EQ(journal.Joined(), "VCO noise"); // tuning still waits for `other`
    other.InputChanged(0, &host.manager);
    EXPECT_EQ(journal.Joined(), "VCO noise other tuning");
    EXPECT_EQ(tuning.seenFlags, (std::vector<std::uint32_t>{1}));
}

TEST_F(DataFlow, SourceFiringWithoutFlagsPassesZerosDown) {
    Node& a = Make("A");
    Node& b = Make("B");
    Sink trace("trace", journal);
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&trace, &b);
    Fire(a);
    EXPECT_TRUE(journal.computed.empty());
    EXPECT_TRUE(Idle({&a, &b, &trace}));
    EXPECT_EQ(Flags(b) | Flags(trace), 0u);
}

TEST_F(DataFlow, InvalidatedNodesKeepTheirFlagsAndRecomputeOnTheNextRun) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& c = Make("C");
    Sink trace("trace", journal);
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&c, &b);
    YADataLink::Connect(&trace, &c);

    // The walk a failed run makes below B.
    b.AddPending();
    b.Invalidate(1);
    EXPECT_TRUE(journal.computed.empty());
    EXPECT_EQ(Flags(b), 1u);
    EXPECT_EQ(Flags(c), 1u);
    EXPECT_EQ(Flags(trace), 1u);
    EXPECT_EQ(b.invalidated + c.invalidated + trace.invalidated, 3);
    EXPECT_TRUE(Idle({&b, &c, &trace}));

    // A later run reaches B with a zero report only, and still recomputes it.
    Fire(a);
    EXPECT_EQ(journal.Joined(), "B C trace");
    EXPECT_EQ(Flags(b) | Flags(c) | Flags(trace), 0u);
}

TEST_F(DataFlow, InvalidInputStopsRecomputationUntilAFullRun) {
    Node& a = Make("A");
    Node& b = Make("B");
    Node& c = Make("C");
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&c, &b);
    Flags(b) = YADataUser::kInvalid; // an input arrived invalid earlier
    Flags(a) = 1;
    Fire(a);
    EXPECT_EQ(journal.Joined(), "A"); // B cannot compute; C hears that B is invalid
    EXPECT_EQ(Flags(b), YADataUser::kInvalid | 1u);
    EXPECT_EQ(b.changedAspects, 1u);
    EXPECT_EQ(Flags(c), YADataUser::kInvalid);
    EXPECT_TRUE(Idle({&a, &b, &c}));

    // Only a full run clears the invalid bit.
    journal.computed.clear();
    host.manager.RecalcAll(1);
    EXPECT_EQ(journal.Joined(), "A B C");
    EXPECT_EQ(Flags(b) | Flags(c), 0u);
    EXPECT_EQ(b.changedAspects, 0u);
}

TEST_F(DataFlow, FullRunsWaitForEveryInputAndForceOnlyForRecalcAll) {
    // Created in an order that puts users before their sources.
    Node& d = Make("D");
    Node& b = Make("B");
    Node& a = Make("A");
    Sink trace("trace", journal);
    YADataLink::Connect(&d, &b);
    YADataLink::Connect(&d, &a);
    YADataLink::Connect(&b, &a);
    YADataLink::Connect(&trace, &d);

    // Manual recalculation: only what is flagged, and what it flags.
    Flags(b) = 1;
    host.manager.RecalcAll(0);
    EXPECT_EQ(journal.Joined(), "B D trace");
    EXPECT_EQ(b.seenForced, (std::vector<int>{0}));

    // Recalc All: everything, sources forced, each after all its inputs.
    journal.computed.clear();
    host.manager.RecalcAll(1);
    EXPECT_EQ(journal.Joined(), "A B D trace");
    EXPECT_EQ(a.seenForced.back(), 1);
    EXPECT_EQ(d.seenForced.back(), 1);
    EXPECT_EQ(trace.seenForced.back(), 0);
    EXPECT_TRUE(Idle({&a, &b, &d, &trace}));
}

TEST_F(DataFlow, TransferLinksKeepsTheUsersCounts) {
    Node& oldFilter = Make("old");
    Node& newFilter = Make("new");
    Sink first("first", journal);
    Sink second("second", journal);
    YADataLink::Connect(&first, &oldFilter);
    YADataLink::Connect(&second, &oldFilter, 0xFFFFFFFFu, 2);
    oldFilter.TransferLinks(&newFilter);
    oldFilter.TransferLinks(nullptr);
    newFilter.TransferLinks(&newFilter);
    EXPECT_EQ(oldFilter.outputs, nullptr);
    EXPECT_EQ(first.inputCount, 1);
    EXPECT_EQ(second.inputCount, 1);
    ASSERT_NE(newFilter.outputs, nullptr);
    EXPECT_EQ(first.inputs->source, &newFilter);

    Flags(oldFilter) = 1;
    Fire(oldFilter);
    EXPECT_EQ(journal.Joined(), "old");
    Flags(newFilter) = 1;
    Fire(newFilter);
    // Moved one by one to the front: the old order is reversed.
    EXPECT_EQ(journal.Joined(), "old new first second");
    EXPECT_EQ(second.seenFlags, (std::vector<std::uint32_t>{2}));
}

TEST_F(DataFlow, DestroyingEitherEndRemovesTheLinkFromTheOther) {
    Node& a = Make("A");
    auto b = std::make_unique<Node>(host, "B", journal);
    auto trace = std::make_unique<Sink>("trace", journal);
    YADataLink::Connect(b.get(), &a);
    YADataLink::Connect(trace.get(), &a);
    YADataLink::Connect(trace.get(), b.get());
    YADataLink::Connect(trace.get(), b.get());
    EXPECT_EQ(trace->inputCount, 3);
    EXPECT_EQ(host.manager.CountSources(), 2);

    b.reset(); // its two links to the trace go, and its link from A
    EXPECT_EQ(trace->inputCount, 1);
    ASSERT_NE(trace->inputs, nullptr);
    EXPECT_EQ(trace->inputs->source, &a);
    EXPECT_EQ(trace->inputs->nextInUser, nullptr);
    ASSERT_NE(a.outputs, nullptr);
    EXPECT_EQ(a.outputs->user, trace.get());
    EXPECT_EQ(a.outputs->nextInSource, nullptr);
    EXPECT_EQ(host.manager.CountSources(), 1);

    trace.reset();
    EXPECT_EQ(a.outputs, nullptr);
    EXPECT_EQ(a.inputCount, 1); // a source's own count is not touched by its users
}

TEST(DataFlowLifetime, ASourceMayOutliveItsManager) {
    auto host = std::make_unique<FakeHost>();
    Journal journal;
    Node a(*host, "A", journal);
    Sink trace("trace", journal);
    YADataLink::Connect(&trace, &a);
    a.NotifyChanged(1);
    host.reset();
    EXPECT_EQ(a.manager, nullptr);
    EXPECT_EQ(trace.inputCount, 1); // the graph itself stays intact
}

TEST_F(DataFlow, ALinkMadeDuringARunDoesNotDisturbTheCounts) {
    Node& owner = Make("owner");
    Sink late("late", journal);
    Flags(owner) = 1;
    owner.onRecompute = [&] { YADataLink::Connect(&late, &owner); };
    Fire(owner);
    // The user joined after the counting: it keeps the flag for a later run.
    EXPECT_EQ(journal.Joined(), "owner");
    EXPECT_TRUE(Idle({&owner, &late}));
    EXPECT_EQ(Flags(late), 1u);
    owner.onRecompute = nullptr;
    Flags(owner) = 1;
    Fire(owner);
    EXPECT_EQ(journal.Joined(), "owner owner late");
}

TEST_F(DataFlow, NotifyChangedPostsOneMessagePerChange) {
    Node& a = Make("A");
    a.NotifyChanged(2);
    a.NotifyChanged(4);
    EXPECT_EQ(Flags(a), 6u);
    EXPECT_EQ(host.modified, 1);
    EXPECT_EQ(host.manager.ChangedSources(), (std::vector<YADataSource*>{&a}));
    EXPECT_EQ(host.view.Size(), 2u);
    EXPECT_TRUE(journal.computed.empty()); // nothing runs until the view handles the message
    EXPECT_EQ(host.Pump(), 2);
    EXPECT_EQ(journal.Joined(), "A");

    // Without a view, or when the view refuses the message, the run happens at once.
    host.hasView = false;
    a.NotifyChanged(1);
    host.hasView = true;
    host.view.SetRefuse(true);
    a.NotifyChanged(1);
    EXPECT_EQ(journal.Joined(), "A A A");

    // With automatic recalculation off the change only waits.
    host.manager.autoRecalc = 0;
    host.view.SetRefuse(false);
    a.NotifyChanged(1);
    EXPECT_EQ(host.view.Size(), 0u);
    EXPECT_EQ(journal.Joined(), "A A A");
    EXPECT_TRUE(host.manager.IsChanged(&a));
}

TEST_F(DataFlow, ReportErrorRefusesOnlyTheValueBeingEntered) {
    host.AttachLog();
    Node& a = Make("A");
    // The failed check concerns the parameter being entered: refused, not erring.
    EXPECT_EQ(a.ReportError(7, "R1 must be > 0", 7, 101, 1), 0);
    EXPECT_FALSE(host.manager.InErrorSet(&a));
    // Another parameter fails: reported, the object errs, the entry stands.
    EXPECT_EQ(a.ReportError(7, "C2 must be > 0", 9, 101, 1), 1);
    EXPECT_TRUE(host.manager.InErrorSet(&a));
    EXPECT_EQ(host.manager.errorCount, 2);
    EXPECT_EQ(host.log.lines, (std::vector<std::string>{"\tLoop filter: bad value - R1 must be > 0",
                                                        "\tLoop filter: bad value - C2 must be > 0"}));
    EXPECT_EQ(host.log.helpIds, (std::vector<int>{101 + 0x30000, 101 + 0x30000}));
}

// ---------------------------------------------------------------------------
// Display texts

struct View : ELStringView {
    void SetSource(YAStringSource* s, int k) override {
        ELStringView::SetSource(s, k);
        ++sourceCalls;
    }
    void SetText(const std::string& t) override { shown = t; }
    std::string GetText() override { return shown; }
    int SetTextColor(std::uint32_t c) override {
        colour = c;
        return answer;
    }
    void Refresh() override { ++refreshes; }
    std::string shown;
    std::uint32_t colour = 0;
    int answer = 0;
    int refreshes = 0;
    int sourceCalls = 0;
};

TEST(StringSource, AttachIsIdempotentAndDetachLeavesStrangersAlone) {
    YAStringSource value;
    value.text = "10 kHz";
    View cell, editor;
    value.AttachView(&cell);
    value.AttachView(&cell);
    value.AttachView(nullptr);
    EXPECT_EQ(cell.source, &value);
    EXPECT_EQ(cell.key, 1);
    EXPECT_EQ(cell.shown, "10 kHz");
    EXPECT_EQ(cell.sourceCalls, 1);
    value.AttachView(&editor);
    EXPECT_EQ(value.views, &editor); // newest first

    YAStringSource other;
    View stranger;
    other.AttachView(&stranger);
    EXPECT_EQ(value.DetachView(&stranger), 0);
    EXPECT_EQ(stranger.source, &other); // still attached where it was
    EXPECT_EQ(value.DetachView(nullptr), 0);
    EXPECT_EQ(value.DetachView(&editor), 1);
    EXPECT_EQ(editor.source, nullptr);
    EXPECT_EQ(editor.key, 0);
    EXPECT_EQ(value.DetachView(&editor), 0);
    EXPECT_EQ(value.views, &cell);

    // Attaching a view of another source moves it: it never hangs in two chains.
    value.AttachView(&stranger);
    EXPECT_EQ(other.views, nullptr);
    EXPECT_EQ(stranger.source, &value);
    EXPECT_EQ(stranger.shown, "10 kHz");
}

TEST(StringSource, TextColoursAndEditingReachEveryView) {
    YAStringSource value;
    View a, b;
    value.AttachView(&a);
    value.AttachView(&b);
    value.SetText("2.5 MHz");
    EXPECT_EQ(value.GetText(), "2.5 MHz");
    EXPECT_EQ(a.shown, "2.5 MHz");
    EXPECT_EQ(b.shown, "2.5 MHz");
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_EQ(b.refreshes, 1);

    a.answer = 7; // a was attached first, so it is told last
    b.answer = 3;
    EXPECT_EQ(value.SetViewsTextColor(0x0000FF), 7);
    EXPECT_EQ(a.colour, 0x0000FFu);

    EXPECT_EQ(value.FindEditingView(), nullptr);
    a.flags |= ELStringView::kCommitting;
    EXPECT_EQ(value.FindEditingView(), &a);
}

TEST(StringSource, EitherEndMayDieFirst) {
    View survivor;
    {
        YAStringSource value;
        value.AttachView(&survivor);
        auto shortLived = std::make_unique<View>();
        value.AttachView(shortLived.get());
        shortLived.reset(); // detaches itself
        EXPECT_EQ(value.views, &survivor);
    }
    EXPECT_EQ(survivor.source, nullptr);
    EXPECT_EQ(survivor.nextView, nullptr);
}

} // namespace
