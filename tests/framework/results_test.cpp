#include "framework/results.h"

#include "framework/flow_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

using flowtest::FakeHost;

// A computing object with results: it counts the fills of each result and
// writes three samples into real results. With `copyAspects` the aspects it
// reports changed select its result links directly.
struct Owner : YAResultsSource {
    Owner(FakeHost& host, std::string name) : YAResultsSource(std::move(name), &host.owner) {}

    int FillResult(YAResult* result, int context) override {
        ++fills[result];
        lastContext = context;
        if (auto* real = dynamic_cast<YARealResult*>(result)) {
            real->samples.dimension(3);
            for (int i = 0; i < 3; ++i) real->samples[i] = 10.0 * i;
        }
        return failFills ? 0 : 1;
    }
    void MarkDirtyAspect() override {
        if (copyAspects) {
            changedAspects = YADataUser::flags;
        } else {
            YADataSource::MarkDirtyAspect();
        }
    }
    // Every request for a declared result builds a new one, kept here.
    YAResult* CreateResult(int kind, const YARange*) override {
        built.push_back(std::make_unique<YARealResult>(this, "LoopGain", kind, 0xFFFFFFFFu));
        return built.back().get();
    }

    std::map<const YAResult*, int> fills;
    int lastContext = -1;
    bool failFills = false;
    bool copyAspects = false;
    std::vector<std::unique_ptr<YARealResult>> built;
};

struct Results : ::testing::Test {
    FakeHost host;
    void Change(YADataSource& source, std::uint32_t aspects) {
        source.NotifyChanged(aspects);
        host.Pump();
    }
};

TEST_F(Results, SymbolAnswersAndOwnership) {
    Owner owner(host, "FREQ_DOMAIN");
    EXPECT_EQ(owner.GetSymbolType(), 5);
    EXPECT_EQ(owner.IsResultsSource(), 1);
    auto* declared = new YAResult(&owner, "LoopGain", 7, 0);
    owner.AddChild(declared);
    EXPECT_EQ(declared->GetSymbolType(), 4);
    EXPECT_EQ(declared->IsResult(), 1);
    EXPECT_EQ(declared->IsPlaceholder(), 1);
    EXPECT_EQ(declared->GetResultType(), 0);
    EXPECT_EQ(declared->plotFlags, 3u);
    EXPECT_EQ(declared->autoFill, 0);
    EXPECT_EQ(declared->valid, 0);
    EXPECT_EQ(declared->GetQualifiedName(), "FREQ_DOMAIN.LoopGain");

    // A result built by its constructor names the owner as parent but is not
    // one of its children until the owner adds it.
    YARealResult loose(&owner, "Loose", 1, 0);
    EXPECT_EQ(loose.parent, &owner);
    EXPECT_EQ(owner.FindChild("Loose"), nullptr);
    EXPECT_EQ(loose.IsPlaceholder(), 0);
    EXPECT_EQ(loose.autoFill, 1);
    EXPECT_EQ(loose.manager, owner.manager);
    EXPECT_EQ(loose.ownerSource, static_cast<YADataSource*>(&owner));

    // Asking for the declared result builds a concrete one, every time.
    YAResult* first = owner.ResolvePath("LoopGain", nullptr);
    YAResult* second = owner.ResolvePath("LoopGain", nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetResultKind(), 7);
    Change(owner, 1);
    EXPECT_EQ(owner.fills[first], 1);
    EXPECT_EQ(owner.fills[second], 1);
    EXPECT_EQ(owner.fills[&loose], 0); // mask 0
    EXPECT_EQ(owner.lastContext, 1);
}

TEST_F(Results, MaskZeroIsNeverRefilledByIncrementalRuns) {
    Owner owner(host, "PLL");
    YARealResult own(&owner, "Own", 1, 0);
    YARealResult linked(&owner, "Linked", 2, 0xFFFFFFFFu);
    EXPECT_EQ(own.inputs, nullptr);
    ASSERT_NE(linked.inputs, nullptr);
    EXPECT_EQ(linked.inputs->aspectMask, 0xFFFFFFFFu);
    EXPECT_EQ(linked.inputs->flagValue, 1u);
    for (int run = 0; run < 3; ++run) Change(owner, 1);
    EXPECT_EQ(owner.fills[&own], 0);
    EXPECT_EQ(owner.fills[&linked], 3);
    EXPECT_EQ(own.valid, 0);
    EXPECT_FALSE(own.HasData());
    EXPECT_EQ(linked.valid, 1);
    EXPECT_TRUE(linked.HasData());
}

TEST_F(Results, AspectMaskSelectsTheOwnerChangesThatRefill) {
    Owner owner(host, "VCO");
    owner.copyAspects = true;
    YARealResult masked(&owner, "Masked", 1, 3);
    YARealResult all(&owner, "All", 2, 0xFFFFFFFFu);
    // A plot trace linked to the masked result hears of every refill.
    flowtest::Journal journal;
    flowtest::Sink trace("trace", journal);
    YADataLink::Connect(&trace, &masked);

    struct Case {
        std::uint32_t aspects;
        int maskedFills; // running totals
        int allFills;
    };
    const Case cases[] = {
        {1, 1, 1}, // bit 1 meets mask 3
        {2, 2, 2}, // bit 2 meets mask 3
        {4, 2, 3}, // bit 4 only: the masked result completes its count without refilling
        {6, 3, 4}, // bits 2 and 4
    };
    for (const auto& c : cases) {
        Change(owner, c.aspects);
        EXPECT_EQ(owner.fills[&masked], c.maskedFills) << c.aspects;
        EXPECT_EQ(owner.fills[&all], c.allFills) << c.aspects;
        EXPECT_EQ(static_cast<int>(journal.computed.size()), c.maskedFills) << c.aspects;
        EXPECT_EQ(masked.pending, 0);
        EXPECT_EQ(trace.pending, 0);
    }
}

TEST_F(Results, FailedFillLeavesTheResultInvalid) {
    Owner owner(host, "PLL");
    YARealResult result(&owner, "Gain", 1, 0xFFFFFFFFu);
    Change(owner, 1);
    EXPECT_TRUE(result.HasData());
    owner.failFills = true;
    Change(owner, 1);
    EXPECT_EQ(result.valid, 0);
    EXPECT_EQ(result.samples.size, 3); // the samples are there, but not valid
    EXPECT_FALSE(result.HasData());
}

TEST_F(Results, WithoutAutoFillTheOwnerWritesTheResult) {
    Owner owner(host, "PACKET_FORMAT");
    YAStringResult text(&owner, "Schematic", 3, 0xFFFFFFFFu);
    YADualRealResult dual(&owner);
    Change(owner, 1);
    EXPECT_EQ(owner.fills[&text], 0);
    EXPECT_EQ(owner.fills[&dual], 0);
    // An empty text is no data.
    EXPECT_EQ(text.GetResultType(), 4);
    EXPECT_FALSE(text.HasData());
    text.text = "PA_Match";
    EXPECT_TRUE(text.HasData());

    EXPECT_EQ(dual.name, "VCOToOutput");
    EXPECT_EQ(dual.kind, 1);
    EXPECT_EQ(dual.autoFill, 0);
    ASSERT_NE(dual.inputs, nullptr);
    EXPECT_EQ(dual.inputs->aspectMask, 0xFFFFFFFFu);
    dual.samples.dimension(2);
    EXPECT_FALSE(dual.HasData()); // needs both curves
    dual.secondSamples.dimension(2);
    EXPECT_TRUE(dual.HasData());
    dual.secondText = "second";
    EXPECT_EQ(dual.GetText27(), "second");
    EXPECT_EQ(dual.GetSamples(0), &dual.samples);
}

TEST_F(Results, FormattedTextLineGaps) {
    Owner owner(host, "RADIO_LINK");
    YAFormattedTextResult text(&owner, "Summary", 1);
    EXPECT_EQ(text.autoFill, 1);
    EXPECT_FALSE(text.HasData());
    text.lines.dimension(2);
    EXPECT_TRUE(text.HasData());
    struct Case {
        double rows;
        int gap; // 5 + trunc(40 * rows)
    };
    const Case cases[] = {{0.0, 5}, {0.5, 25}, {1.0, 45}, {2.0, 85}, {0.3, 17}, {0.33, 18}, {-0.5, -15}};
    for (const auto& c : cases) {
        text.SetLine("Range", c.rows, 1);
        EXPECT_EQ(text.lines[1].gap, c.gap) << c.rows;
        EXPECT_EQ(text.lines[1].height, 40);
    }
    EXPECT_EQ(text.lines[1].font, &text.normalFont);
    EXPECT_EQ(text.lines[1].bold, 0);
    text.SetBoldLine("Title", 0.5, 0);
    EXPECT_EQ(text.lines[0].text, "Title");
    EXPECT_EQ(text.lines[0].font, &text.boldFont);
    EXPECT_EQ(text.lines[0].bold, 1);
    EXPECT_EQ(text.boldFont.face, "Arial");
    EXPECT_EQ(text.boldFont.height, 40);
    EXPECT_EQ(text.titleFont.height, 50);
    EXPECT_EQ(text.normalFont.weight, 400);

    // An index at or beyond the line count (or below 0) changes nothing.
    text.SetLine("Beyond", 1.0, 2);
    text.SetBoldLine("Before", 1.0, -1);
    EXPECT_EQ(text.lines.size, 2);
    EXPECT_EQ(text.lines[0].text, "Title");
    EXPECT_EQ(text.lines[1].text, "Range");
}

TEST_F(Results, SampleResultAppendsUpToItsStore) {
    Owner owner(host, "REPORT");
    YASampleResult stats(&owner, "LockTimes", 4);
    EXPECT_EQ(stats.GetResultType(), 3);
    ASSERT_NE(stats.inputs, nullptr);
    EXPECT_FALSE(stats.HasData());
    stats.store.dimension(2);
    stats.SetSample(1.5, 99);
    stats.SetSample(2.5, 0);
    stats.SetSample(3.5, 0); // the store is full: dropped
    EXPECT_EQ(stats.storeCount, 2);
    EXPECT_EQ(stats.store[0], 1.5);
    EXPECT_EQ(stats.store[1], 2.5);
    EXPECT_TRUE(stats.HasData());

    YARealResult real(&owner, "Real", 1, 0);
    real.samples.dimension(2);
    real.SetSample(4.0, 1);
    real.SetSample(9.0, 2); // outside: ignored
    EXPECT_EQ(real.samples[1], 4.0);
}

// Counts its destruction, to see the companion chain go.
struct CountedResult : YARealResult {
    CountedResult(Owner& owner, std::string name, int* deaths)
        : YARealResult(&owner, std::move(name), 1, 0), deaths(deaths) {}
    ~CountedResult() override { ++*deaths; }
    int* deaths;
};

TEST_F(Results, CompanionsShareTheRangeAndDieWithTheirResult) {
    Owner owner(host, "FREQ_DOMAIN");
    int deaths = 0;
    {
        YARealResult primary(&owner, "PhaseNoise", 1, 0);
        primary.range = std::make_unique<YALogarithmicRange>(100.0, 1e7, 10);
        auto* first = new CountedResult(owner, "Ref", &deaths);
        auto* second = new CountedResult(owner, "VCO", &deaths);
        primary.nextCompanion = first;
        first->nextCompanion = second;
        first->linkSource = second->linkSource = &primary;
        EXPECT_EQ(first->GetRange(), primary.range.get());
        second->range = std::make_unique<YALinearRange>(0.0, 1.0, 2);
        EXPECT_EQ(second->GetRange(), second->range.get()); // its own range wins
        YARealResult orphan(&owner, "Orphan", 1, 0);
        EXPECT_EQ(orphan.GetRange(), nullptr);
    }
    EXPECT_EQ(deaths, 2);
}

TEST_F(Results, ResamplingInterpolatesLinearly) {
    Owner owner(host, "PLL");
    YARealResult source(&owner, "Source", 1, 0);
    source.range = std::make_unique<YALinearRange>(0.0, 10.0, 11);
    source.samples.dimension(11);
    for (int i = 0; i < 11; ++i) source.samples[i] = i * i; // y = x^2 at x = 0 .. 10

    YAVectorRange target;
    Vector<double> xs(5);
    xs[0] = 0.0, xs[1] = 2.5, xs[2] = 7.25, xs[3] = 10.0, xs[4] = 12.0;
    target.SetPoints(xs);
    Vector<double> out(5);
    EXPECT_EQ(YARealResult::ResampleInto(target, source, out), 1);
    // Chords of x^2 between neighbouring integers: at 2.5, (4 + 9) / 2; at
    // 7.25, 0.75 * 49 + 0.25 * 64; beyond the stop, the last sample.
    const double expect[] = {0.0, 6.5, 52.75, 100.0, 100.0};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(out[i], expect[i]) << i;

    // A logarithmic target over a logarithmic source of y = log10(x): the
    // chord in ln x is exact, so every point lands on log10(x).
    YARealResult decades(&owner, "Decades", 1, 0);
    decades.range = std::make_unique<YALogarithmicRange>(1.0, 1000.0, 1); // 1, 10, 100, 1000
    ASSERT_EQ(decades.range->GetCount(), 4);
    decades.samples.dimension(4);
    for (int i = 0; i < 4; ++i) decades.samples[i] = i;
    YALogarithmicRange fine(1.0, 1000.0, 10);
    Vector<double> logOut(fine.GetCount());
    EXPECT_EQ(YARealResult::ResampleInto(fine, decades, logOut), 1);
    for (int i = 0; i < fine.GetCount(); ++i)
        EXPECT_NEAR(logOut[i], std::log10(fine.PointValue(i)), 1e-12) << i;
}

TEST_F(Results, ResamplingRefusesMissingOrShortData) {
    Owner owner(host, "PLL");
    YARealResult source(&owner, "Source", 1, 0);
    YALinearRange target(0.0, 1.0, 3);
    Vector<double> out(3);
    EXPECT_EQ(YARealResult::ResampleInto(target, source, out), 0); // no range
    source.range = std::make_unique<YALinearRange>(0.0, 1.0, 5);
    source.samples.dimension(2); // fewer samples than the range has points
    source.samples[0] = 1.0, source.samples[1] = 3.0;
    out[2] = -1;
    EXPECT_EQ(YARealResult::ResampleInto(target, source, out), 0);
    EXPECT_EQ(out[0], 1.0);  // x = 0: the first sample
    EXPECT_EQ(out[2], -1.0); // x = 1 needs sample 4: left alone
    // A target array shorter than the target range is not overrun.
    source.samples.dimension(5);
    Vector<double> shortOut(1);
    EXPECT_EQ(YARealResult::ResampleInto(target, source, shortOut), 0);
}

TEST_F(Results, DestroyingAResultOrItsOwnerUnlinksBothEnds) {
    auto owner = std::make_unique<Owner>(host, "PLL");
    auto* result = new YARealResult(owner.get(), "Gain", 1, 0xFFFFFFFFu);
    owner->AddChild(result);
    ASSERT_NE(owner->outputs, nullptr);
    auto* loose = new YARealResult(owner.get(), "Loose", 1, 0xFFFFFFFFu);
    delete loose; // the owner loses that output
    ASSERT_NE(owner->outputs, nullptr);
    EXPECT_EQ(owner->outputs->user, static_cast<YADataUser*>(result));
    EXPECT_EQ(owner->outputs->nextInSource, nullptr);
    const int before = host.manager.CountSources();
    owner.reset(); // deletes the declared result with it
    EXPECT_EQ(host.manager.CountSources(), before - 2);
}

} // namespace
