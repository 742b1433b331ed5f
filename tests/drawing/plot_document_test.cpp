#include "drawing/plot_document.h"

#include "drawing/plot_fixture.h"
#include "platform/ui_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using plottest::FakeDialogs;
using plottest::LooseResults;
using plottest::SetSamples;

struct Plots : ::testing::Test {
    CYAWorkbookDoc doc;
    LooseResults results{doc};

    YARealResult* Valid(const std::string& name, std::uint32_t flags, const std::vector<double>& samples) {
        return results.Valid(name, flags, samples);
    }
    // A result with `n` companions, none valid yet.
    YARealResult* WithCompanions(int n) {
        YARealResult* r = results.Make("Main");
        YAResult** tail = &r->nextCompanion;
        for (int i = 0; i < n; ++i) {
            // Companions belong to their primary's chain, not to the model.
            auto* c = new YARealResult(results.owner, "C" + std::to_string(i), 1, 0);
            c->linkSource = r;
            *tail = c;
            tail = &c->nextCompanion;
        }
        return r;
    }
    std::vector<int> Kinds(const PlotDocument& p) {
        std::vector<int> k;
        for (YAPlotTrace* t = p.traces.head; t; t = t->next) k.push_back(t->kind);
        return k;
    }
};

TEST_F(Plots, CompanionsGetTracesColoursAndALegendMode) {
    PlotDocument p("");
    YARealResult* r = WithCompanions(3);
    r->title = "Phase noise";
    r->nextCompanion->nextCompanion->y2 = 1; // the second companion asks for Y2
    p.AddTraces(r);
    EXPECT_EQ(Kinds(p), (std::vector<int>{0, 1, 1, 3}));
    EXPECT_EQ(p.hasY2, 1);
    std::vector<qw::Colour> colours;
    for (YAPlotTrace* t = p.traces.head; t; t = t->next) colours.push_back(t->colour);
    EXPECT_EQ(colours, (std::vector<qw::Colour>{0x0000FF, 0xFF0000, 0x00FF00, 0xD11AE6}));
    EXPECT_EQ(p.legendMode, PlotDocument::kLegendColumn); // four traces, not shown
    EXPECT_EQ(p.GetTitle(), "Phase noise");
    EXPECT_EQ(p.titleShown, 1);

    PlotDocument q("Kept");
    q.AddTraces(WithCompanions(2));
    EXPECT_EQ(Kinds(q), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(q.legendMode, PlotDocument::kLegendRow);
    EXPECT_EQ(q.GetTitle(), "Kept");
    // A later result puts its primary (kind 2) at the head.
    q.AddTraces(WithCompanions(0));
    EXPECT_EQ(Kinds(q), (std::vector<int>{2, 0, 1, 2}));
}

TEST_F(Plots, FirstDataTakesTitlesUnitsScalesAndTheLegendFlag) {
    PlotDocument p("Gain");
    YARealResult* r = WithCompanions(1);
    r->plotFlags = 3 | PlotDocument::kShowLegend;
    r->xTitle = "Frequency";
    r->xUnits = "Hz";
    r->yTitle = "Gain";
    r->yUnits = "dB";
    p.AddTraces(r);
    EXPECT_EQ(p.LegendShown(), 0);
    // The first data arrives through the data flow.
    SetSamples(*r, std::make_unique<YALinearRange>(0.0, 12000.0, 13),
               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    r->valid = 1;
    p.traces.head->Recompute(nullptr, 0);
    EXPECT_EQ(p.LegendShown(), 1);
    EXPECT_EQ(p.xAxis.compositeTitle, "Frequency (kHz)");
    EXPECT_EQ(p.layoutPending, 1);
    EXPECT_EQ(p.marker.primaryTrace, p.traces.head);
    // Ten label slots before the first layout: a step hint of 1200, the
    // same as a tenth of the range; log10(1200) has the fraction 0.079 -> 1.
    EXPECT_DOUBLE_EQ(p.xAxis.step, 1000.0);
    EXPECT_DOUBLE_EQ(p.yAxis.start, 0.0);
    EXPECT_DOUBLE_EQ(p.yAxis.stop, 12.0);
    EXPECT_EQ(p.yAxis.compositeTitle, "Gain (dB)");

    // A logarithmic range makes the X axis logarithmic; a linear one later
    // makes it linear again over the same limits.
    YARealResult* log = Valid("Log", 3, {1, 2, 3});
    log->range = std::make_unique<YALogarithmicRange>(10.0, 1000.0, 1.0);
    PlotDocument q("");
    q.AddTraces(log);
    EXPECT_EQ(q.xAxis.logarithmic, 1);
    EXPECT_DOUBLE_EQ(q.xAxis.start, 10.0);
    EXPECT_DOUBLE_EQ(q.xAxis.stop, 1000.0);
    log->range = std::make_unique<YALinearRange>(0.0, 2.0, 3);
    log->plotFlags = 3 | YAResult::kAlwaysFirstData;
    q.traces.head->Recompute(nullptr, 0);
    EXPECT_EQ(q.xAxis.logarithmic, 0);
    EXPECT_DOUBLE_EQ(q.xAxis.stop, 2.0);
}

TEST_F(Plots, ResultLimitsWinOverTheData) {
    // Flags 0x1 | 0x4: X from the result's limits 0 .. 7.3 widened to the
    // 1-2-5 grid (step 1 from g = 0.73 against a hint of 0), though the data
    // covers 0 .. 2.
    YARealResult* r = Valid("Limited", 0x1 | 0x4 | 0x8, {1, 2, 3});
    r->xMin = 0.0;
    r->xMax = 7.3;
    r->yMin = -1.0;
    r->yMax = 1.0;
    PlotDocument p("");
    p.AddTraces(r);
    EXPECT_DOUBLE_EQ(p.xAxis.start, 0.0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 8.0);
    EXPECT_DOUBLE_EQ(p.yAxis.step, 0.2);
    EXPECT_DOUBLE_EQ(p.yAxis.start, -1.0);
    // Flag 0x2 clear: new data within the same limits leave the scale alone.
    r->samples[2] = 1.5;
    p.traces.head->Recompute(nullptr, 0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 8.0);
    // Limits that moved are followed (0 .. 100: g = 10, step 10), so that
    // nothing is cut off or shrunk into a corner; the y axis, whose limits
    // still scale it to -1 .. 1, stays.
    r->xMax = 100.0;
    p.traces.head->Recompute(nullptr, 0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 100.0);
    EXPECT_DOUBLE_EQ(p.yAxis.step, 0.2);
    r->xMax = 7.3;
    p.traces.head->Recompute(nullptr, 0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 8.0);
    // A scale the user set stays as set.
    p.xAxis.SetLinearScale(4, 0.0, 8.0, false, 0);
    r->xMax = 200.0;
    p.traces.head->Recompute(nullptr, 0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 8.0);
}

TEST_F(Plots, AutoScaleFromDataFallsBackAndHonoursTheMinimumStep) {
    PlotDocument p("");
    YARealResult* r = Valid("Deep", 3, {-2e300, -5e300});
    p.AddTraces(r);
    EXPECT_DOUBLE_EQ(p.yAxis.start, 0.0);
    EXPECT_DOUBLE_EQ(p.yAxis.stop, 10.0);

    // Samples 0 .. 0.3 would give a step of 0.05 (hint 0.03); the result's
    // resolution of 0.1 wins.
    PlotDocument q("");
    YARealResult* fine = Valid("Fine", 3, {0.0, 0.3});
    fine->yResolution = 0.1;
    q.AddTraces(fine);
    EXPECT_DOUBLE_EQ(q.yAxis.step, 0.1);

    // Traces left out of autoscaling (overlays) do not widen the range.
    PlotDocument m("");
    YARealResult* mask = Valid("Mask", 3 | YAResult::kOverlayMode, {0.0, 50.0, 0.0});
    mask->auxiliary = 1;
    m.AddTraces(Valid("Main2", 3, {0.0, 1.0}));
    m.AddTraces(mask);
    m.OnAutoScaleY();
    EXPECT_DOUBLE_EQ(m.yAxis.stop, 1.0);
}

TEST_F(Plots, AutoScaleThenLastSwapsBackAndForth) {
    PlotDocument p("");
    YARealResult* r = Valid("Sweep", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    p.AddTraces(r);
    ASSERT_DOUBLE_EQ(p.xAxis.stop, 10.0);
    ASSERT_EQ(p.xAxis.SetLinearScale(4, 2.0, 6.0, false, 0), 0);
    p.OnAutoScaleX();
    EXPECT_DOUBLE_EQ(p.xAxis.start, 0.0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 10.0);
    qw::CmdUI ui(PlotDocument::kCmdScaleLast);
    ASSERT_TRUE(p.OnUpdateCommand(ui));
    EXPECT_TRUE(ui.enabled);
    ASSERT_TRUE(p.OnCommand(PlotDocument::kCmdScaleLast));
    EXPECT_DOUBLE_EQ(p.xAxis.start, 2.0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 6.0);
    EXPECT_EQ(p.xAxis.autoScale, 0);
    p.OnCommand(PlotDocument::kCmdScaleLast);
    EXPECT_DOUBLE_EQ(p.xAxis.start, 0.0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 10.0);
}

TEST_F(Plots, SaveTraceKeepsOneCopyPerTrace) {
    PlotDocument p("");
    YARealResult* r = Valid("Main3", 3, {1, 2});
    auto* c = new YARealResult(results.owner, "Comp", 1, 0);
    c->linkSource = r;
    SetSamples(*c, std::make_unique<YALinearRange>(0.0, 1.0, 2), {3, 4});
    c->valid = 1;
    r->nextCompanion = c;
    p.AddTraces(r);
    qw::CmdUI before(PlotDocument::kCmdViewSavedTrace);
    p.OnUpdateCommand(before);
    EXPECT_FALSE(before.enabled);

    p.OnCommand(PlotDocument::kCmdSaveTrace);
    p.OnCommand(PlotDocument::kCmdSaveTrace);
    EXPECT_EQ(Kinds(p), (std::vector<int>{0, 1, 100, 101}));
    // Two traces in the plot: lightened, not blue.
    // The companion is blue (0xFF0000): red and green 0 -> 159.
    EXPECT_EQ(p.traces.tail->colour, qw::MakeRGB(0x9F, 0x9F, 0xFF));
    EXPECT_EQ(p.hasSaved, 1);
    EXPECT_EQ(p.showSaved, 1);

    qw::CmdUI ui(PlotDocument::kCmdViewSavedTrace);
    p.OnUpdateCommand(ui);
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.checked);
    p.OnCommand(PlotDocument::kCmdViewSavedTrace);
    EXPECT_EQ(p.showSaved, 0);
    EXPECT_EQ(p.traces.tail->drawn, 0);

    // The only trace of a plot is saved in blue.
    PlotDocument q("");
    q.AddTraces(Valid("Alone", 3, {1, 2}));
    q.OnSaveTrace();
    EXPECT_EQ(q.traces.tail->colour, 0xFF0000u);
}

TEST_F(Plots, HideFlagsHideTheWholePlotOrOneTrace) {
    PlotDocument p("");
    YARealResult* r = Valid("Hidden", 3 | YAResult::kFrameHidden | YAResult::kCopyTitle, {1, 2});
    r->title = "From the result";
    p.AddTraces(r);
    EXPECT_EQ(p.plotVisible, 0);
    EXPECT_EQ(p.GetTitle(), "From the result");
    r->plotFlags = 3;
    p.traces.head->Recompute(nullptr, 0);
    EXPECT_EQ(p.plotVisible, 1);
    // An invalid result with the flag hides the plot too.
    r->valid = 0;
    r->plotFlags = 3 | YAResult::kFrameHidden;
    p.traces.head->Recompute(nullptr, 0);
    EXPECT_EQ(p.plotVisible, 0);
    EXPECT_EQ(p.traces.head->visible, 0);
}

TEST_F(Plots, PendingNamesWaitForTheSetUp) {
    YARealResult* r = Valid("LoopGain", 3, {1, 2, 3});
    (void)r;
    PlotDocument p("");
    ASSERT_EQ(doc.setUpDue, 1);
    p.AddTracesByName("LOOSE.LoopGain", &doc);
    p.AddTracesByName("LOOSE.Missing", &doc);
    EXPECT_EQ(p.traces.Count(), 0);
    EXPECT_TRUE(p.HasPendingNames());
    doc.setUpDue = 0;
    p.ResolvePendingTraces();
    EXPECT_FALSE(p.HasPendingNames());
    EXPECT_EQ(p.pendingWorkbook, nullptr);
    ASSERT_EQ(p.traces.Count(), 1); // the unknown name adds nothing
    EXPECT_EQ(p.traces.head->result, r);
    p.AddTracesByName("LOOSE.LoopGain", &doc);
    EXPECT_EQ(p.traces.Count(), 2);
}

TEST_F(Plots, MenuCommandsAndTheirStates) {
    PlotDocument p("");
    p.AddTraces(Valid("One", 3, {1, 2}));
    auto check = [&](qw::CommandId id) {
        qw::CmdUI ui(id);
        p.OnUpdateCommand(ui);
        return std::pair<bool, bool>(ui.enabled, ui.checked);
    };
    EXPECT_EQ(check(PlotDocument::kCmdSolidGrid), (std::pair<bool, bool>(true, false)));
    p.OnCommand(PlotDocument::kCmdSolidGrid);
    EXPECT_EQ(check(PlotDocument::kCmdSolidGrid), (std::pair<bool, bool>(true, true)));
    p.OnCommand(PlotDocument::kCmdBlackWhite);
    EXPECT_EQ(p.blackAndWhite, 1);
    EXPECT_FALSE(check(PlotDocument::kCmdWhatsThis).first);
    EXPECT_FALSE(check(PlotDocument::kCmdViewLegend).first); // one trace
    EXPECT_FALSE(check(PlotDocument::kCmdViewComponents).first);
    EXPECT_FALSE(check(PlotDocument::kCmdScaleLast).first);
    // "Copy" is the view's; "Load Trace" is taken and does nothing.
    EXPECT_FALSE(p.HasCommand(PlotDocument::kCmdCopy));
    EXPECT_TRUE(p.HasCommand(PlotDocument::kCmdLoadTrace));
    EXPECT_TRUE(p.OnCommand(PlotDocument::kCmdLoadTrace));

    p.helpId = 0x20123;
    qw::GetHeadlessPresenter().helpRequests.clear();
    EXPECT_TRUE(check(PlotDocument::kCmdWhatsThis).first);
    p.OnCommand(PlotDocument::kCmdWhatsThis);
    EXPECT_EQ(qw::GetHeadlessPresenter().helpRequests, std::vector<int>{0x20123});

    // Every command of the menu is handled here, except "Copy".
    std::vector<qw::CommandId> ids;
    std::function<void(const std::vector<qw::MenuItemDef>&)> walk = [&](const auto& items) {
        for (const qw::MenuItemDef& i : items) {
            if (i.IsPopup()) walk(i.items);
            if (i.id) ids.push_back(i.id);
        }
    };
    walk(PlotDocument::ContextMenu());
    EXPECT_EQ(ids.size(), 18u);
    for (qw::CommandId id : ids) EXPECT_EQ(p.HasCommand(id), id != PlotDocument::kCmdCopy) << id;
}

TEST_F(Plots, TheAxisSheetAppliesItsRecordsAndRemembersTheLast) {
    FakeDialogs dialogs;
    plottest::DialogsScope scope(&dialogs);
    PlotDocument p("");
    p.AddTraces(Valid("Axes", 3, {0, 1, 2, 3, 4, 5}));
    dialogs.edit = [](AxisSettings& x, AxisSettings&) {
        x.startOrCentre = 1.0;
        x.stopOrSpan = 3.0;
        x.divisions = 4;
        x.autoScale = 0;
    };
    p.OnCommand(PlotDocument::kCmdAxes);
    EXPECT_EQ(dialogs.axesShown, 1);
    EXPECT_FALSE(dialogs.hadY2);
    EXPECT_DOUBLE_EQ(p.xAxis.start, 1.0);
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 3.0);
    EXPECT_EQ(p.xAxis.autoScale, 0);
    EXPECT_EQ(p.lastXValid, 1);
    p.OnScaleLast();
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 5.0);
    // Cancel changes nothing.
    dialogs.ok = false;
    p.OnAxes();
    EXPECT_DOUBLE_EQ(p.xAxis.stop, 5.0);
}

} // namespace
