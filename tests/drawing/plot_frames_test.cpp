#include "drawing/plot_frames.h"

#include "drawing/drawing_test_support.h"
#include "drawing/plot_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

using drawtest::Put16;
using drawtest::Put32;
using plottest::Model;
using plottest::SetSamples;
using plottest::Sheet;
using qw::Point;

void PutString(std::vector<std::uint8_t>& v, const std::string& s) {
    v.push_back(static_cast<std::uint8_t>(s.size()));
    v.insert(v.end(), s.begin(), s.end());
}

// The rectangle part of a frame record: codes, frame, pen width, style, colour.
std::vector<std::uint8_t> RectanglePart(int code, qw::Rect f, int width, int style, std::uint32_t colour) {
    std::vector<std::uint8_t> v;
    Put16(v, code);
    Put16(v, code);
    for (int x : {f.left, f.top, f.right, f.bottom, width, style}) Put32(v, x);
    Put32(v, colour);
    return v;
}

struct PlotFrames : ::testing::Test {
    Sheet sheet;
    Model* model = new Model(sheet.doc, "PLL"); // owned by the workbook
};

TEST_F(PlotFrames, APlotFrameRecordHoldsNameAndTitleButNoPlot) {
    sheet.options.lineColour = 0x123456;
    PlotDocContext frame(sheet.options, "PLL.Gain", "Loop gain", 77);
    frame.SetRect({10, -20, 310, -220});
    std::vector<std::uint8_t> expected = RectanglePart(5, {10, -20, 310, -220}, 1, 0, 0x123456);
    Put16(expected, 1);
    Put32(expected, 0);
    PutString(expected, "PLL.Gain");
    PutString(expected, "Loop gain");
    Put32(expected, 1);
    Put32(expected, 0);
    Put32(expected, 0x123456);
    Put32(expected, 0);
    const std::vector<std::uint8_t> bytes = drawtest::Stored(frame);
    EXPECT_EQ(bytes, expected);

    std::unique_ptr<DrawObject> loaded = drawtest::Loaded(bytes);
    auto* back = dynamic_cast<PlotDocContext*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frame, (qw::Rect{10, -20, 310, -220}));
    EXPECT_EQ(back->resultName, "PLL.Gain");
    EXPECT_EQ(back->title, "Loop gain");
    EXPECT_EQ(back->lineColour, 0x123456u);
    ASSERT_NE(back->plot, nullptr);
    EXPECT_EQ(back->plot->GetTitle(), "Loop gain");
    EXPECT_EQ(back->plot->helpId, 0); // the help id does not survive the record
    EXPECT_EQ(back->worksheet, nullptr);
    EXPECT_EQ(drawtest::Text(frame), "{5 {l:10,t:-20,r:310,b:-220}1 0 1193046 }");

    // Linked to a worksheet, the loaded frame binds its name there.
    YARealResult* gain = model->AddReal("Gain");
    back->SetLink(&sheet.worksheet);
    ASSERT_EQ(back->plot->traces.Count(), 1);
    EXPECT_EQ(back->plot->traces.head->result, gain);
    EXPECT_EQ(back->worksheet, &sheet.worksheet);

    // A record whose plot follows carries the plot's help id; a short one fails.
    std::vector<std::uint8_t> withPlot(bytes.begin(), bytes.end() - 4);
    Put32(withPlot, 1);
    Put16(withPlot, 1);
    Put32(withPlot, 4242);
    auto again = drawtest::Loaded(withPlot);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<PlotDocContext*>(again.get())->plot->helpId, 4242);
    std::vector<std::uint8_t> shortRecord(bytes.begin(), bytes.end() - 2);
    qw::Archive ar(shortRecord);
    EXPECT_THROW(LoadDrawObject(ar), qw::ArchiveError);
}

TEST_F(PlotFrames, TextFrameRecordsKeepTheirTabStopsAndRefuseMore) {
    PlotFormattedText frame(sheet.options, "PLL.Summary");
    frame.SetRect({0, 0, 500, -300});
    frame.helpId = 0x2001;
    frame.secondText = "kept";
    frame.tabCount = 2;
    frame.tabStops[0] = 0;
    frame.tabStops[1] = 400;
    // The frame keeps itself normalised.
    std::vector<std::uint8_t> head = RectanglePart(12, {0, -300, 500, 0}, 1, 0, 0);
    std::vector<std::uint8_t> expected = head;
    Put16(expected, 2);
    Put32(expected, 0);
    PutString(expected, "PLL.Summary");
    PutString(expected, "kept");
    for (int x : {1, 0, 0, 0x2001, 2, 0, 400}) Put32(expected, x);
    const std::vector<std::uint8_t> bytes = drawtest::Stored(frame);
    EXPECT_EQ(bytes, expected);
    auto loaded = drawtest::Loaded(bytes);
    auto* back = dynamic_cast<PlotFormattedText*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tabCount, 2);
    EXPECT_EQ(back->tabStops[1], 400);
    EXPECT_EQ(back->helpId, 0x2001);
    EXPECT_EQ(back->GetHelpId(), 0x2001);
    EXPECT_EQ(back->secondText, "kept");

    // Version 1 has no tab stops.
    auto v1 = [&](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> v = head;
        Put16(v, 1);
        Put32(v, 0);
        PutString(v, "X");
        PutString(v, "");
        for (int x : {1, 0, 0, 5}) Put32(v, x);
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    auto old = drawtest::Loaded(v1({}));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(static_cast<PlotFormattedText*>(old.get())->tabCount, 0);

    // Version 2 with a count of 12 or -1 is malformed, whatever follows.
    for (int count : {12, -1}) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> v = head;
        Put16(v, 2);
        Put32(v, 0);
        PutString(v, "X");
        PutString(v, "");
        for (int x : {1, 0, 0, 5, count}) Put32(v, x);
        for (int i = 0; i < 12; ++i) Put32(v, 100 * i);
        qw::Archive ar(v);
        try {
            LoadDrawObject(ar);
            ADD_FAILURE() << "loaded";
        } catch (const qw::ArchiveError& e) {
            EXPECT_EQ(e.kind, qw::ArchiveError::Malformed);
        }
    }
    // Ten stops are the most a frame holds.
    std::vector<std::uint8_t> ten = head;
    Put16(ten, 2);
    Put32(ten, 0);
    PutString(ten, "X");
    PutString(ten, "");
    for (int x : {1, 0, 0, 5, 10}) Put32(ten, x);
    for (int i = 0; i < 10; ++i) Put32(ten, 100 * i);
    auto full = drawtest::Loaded(ten);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(static_cast<PlotFormattedText*>(full.get())->tabStops[9], 900);
}

// The frame's own pen width replaces the rectangle's and is stored as the
// rectangle's again, so it is held to the same range when read: the fuzzer
// found a frame whose own pen width read but whose stored form did not.
TEST_F(PlotFrames, ATextFramePenWidthBeyondTheDrawingRangeIsRefused) {
    for (const std::int64_t width :
         {std::int64_t(kMaxDrawCoordinate), std::int64_t(kMaxDrawCoordinate) + 1}) {
        std::vector<std::uint8_t> v = RectanglePart(12, {0, -300, 500, 0}, 1, 0, 0);
        Put16(v, 1);
        Put32(v, 0);
        PutString(v, "X");
        PutString(v, "");
        for (std::int64_t x : {width, std::int64_t(0), std::int64_t(0), std::int64_t(5)}) Put32(v, x);
        if (width <= kMaxDrawCoordinate) {
            auto loaded = drawtest::Loaded(v);
            ASSERT_NE(loaded, nullptr);
            EXPECT_NO_THROW(drawtest::Loaded(drawtest::Stored(*loaded))); // what is stored reads back
        } else {
            EXPECT_THROW(drawtest::Loaded(v), qw::ArchiveError);
        }
    }
}

TEST_F(PlotFrames, TextFramesDrawLinesDownwardsInTabColumns) {
    auto* text = new YAFormattedTextResult(model, "Summary", 3);
    model->AddChild(text);
    text->lines.dimension(2);
    text->SetBoldLine("a\tb\tc", 0.0, 0);  // height 40, gap 5
    text->SetLine("\tright only", 1.0, 1); // gap 45
    PlotFormattedText frame(sheet.options, "PLL.Summary");
    frame.SetRect({100, -300, 900, -100}); // upper edge y = -100
    EXPECT_EQ(frame.result, text);
    frame.tabCount = 2;
    frame.tabStops[0] = 0;
    frame.tabStops[1] = 400;
    qw::RecordingContext dc;
    frame.Draw(dc, false);
    auto texts = dc.Calls("Text");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "a");
    EXPECT_EQ(texts[0].points[0], (Point{100, -140}));
    EXPECT_EQ(texts[0].textAlign, qw::TextAlignLeft | qw::TextAlignBottom);
    EXPECT_EQ(texts[0].font.weight, 700);
    EXPECT_EQ(texts[1].text, "b");
    EXPECT_EQ(texts[1].points[0], (Point{500, -140}));
    // "c" has no stop left; the second line's empty first column is skipped.
    EXPECT_EQ(texts[2].text, "right only");
    EXPECT_EQ(texts[2].points[0], (Point{500, -185})); // -140 - 5 - 40
    EXPECT_EQ(texts[2].font.weight, 400);

    // Without stops a line is drawn whole at the left edge.
    dc.Clear();
    frame.tabCount = 0;
    frame.Draw(dc, false);
    EXPECT_EQ(dc.Calls("Text")[0].text, "a\tb\tc");

    // A click anywhere inside the shown text hits the frame, as does one
    // within the view's tolerance of its outline; one outside misses.
    const qw::Rect b = frame.bounds;
    for (const Point p : {Point{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, Point{b.left, b.top},
                          Point{b.right - 1, b.bottom - 1}})
        EXPECT_TRUE(frame.HitTest(p, 2)) << p.x << "," << p.y;
    for (const Point p : {Point{b.left - 3, b.top}, Point{b.right + 3, b.bottom}})
        EXPECT_FALSE(frame.HitTest(p, 2)) << p.x << "," << p.y;

    EXPECT_EQ(frame.CopiedText(), "a\tb\tc\r\n\tright only\r\n");
    frame.CopyText();
    EXPECT_EQ(sheet.view.clipboard, "a\tb\tc\r\n\tright only\r\n");

    // Hidden results draw nothing; erasing invalidates the frame.
    text->plotFlags |= YAResult::kFrameHidden;
    dc.Clear();
    frame.Draw(dc, false);
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_FALSE(frame.HitTest({(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 2));
    text->plotFlags &= ~YAResult::kFrameHidden;
    sheet.view.invalidated.clear();
    frame.Draw(dc, true);
    EXPECT_EQ(sheet.view.invalidated, std::vector<qw::Rect>{frame.bounds});
}

TEST_F(PlotFrames, ATextFrameOnANumberResultBindsButDrawsNothing) {
    YARealResult* number = model->AddReal("Margin");
    PlotFormattedText frame(sheet.options, "PLL.Margin");
    EXPECT_EQ(frame.result, nullptr);
    ASSERT_NE(frame.inputs, nullptr);
    EXPECT_EQ(frame.inputs->source, static_cast<YADataSource*>(number));
    qw::RecordingContext dc;
    frame.Draw(dc, false);
    EXPECT_TRUE(dc.Calls().empty());
    // Its menu is the view's Copy alone.
    EXPECT_TRUE(frame.OnContextMenu({5, 5}, nullptr));
    ASSERT_EQ(sheet.view.menus.size(), 1u);
    const auto& menu = sheet.view.menus[0];
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "Copy");
    EXPECT_TRUE(menu[0].items.empty());
    EXPECT_EQ(menu[0].id, 57634u);
    // Nothing drawn, nothing to click.
    EXPECT_FALSE(frame.HitTest({(frame.bounds.left + frame.bounds.right) / 2, frame.bounds.top}, 2));
}

TEST_F(PlotFrames, NamesGivenBeforeTheSetUpBindWhenTheFramesAreLinked) {
    sheet.doc.setUpDue = 1;
    YARealResult* gain = model->AddReal("Gain");
    auto* text = new YAFormattedTextResult(model, "Summary", 3);
    model->AddChild(text);
    PlotDocContext plot(sheet.options, "PLL.Gain", "", 0);
    PlotFormattedText summary(sheet.options, "PLL.Summary");
    EXPECT_EQ(plot.plot->traces.Count(), 0);
    EXPECT_EQ(summary.result, nullptr);
    EXPECT_EQ(summary.pendingWorkbook, &sheet.doc);
    sheet.doc.setUpDue = 0;
    plot.SetLink(&sheet.worksheet);
    summary.SetLink(&sheet.worksheet);
    ASSERT_EQ(plot.plot->traces.Count(), 1);
    EXPECT_EQ(plot.plot->traces.head->result, gain);
    EXPECT_EQ(plot.plot->worksheet, &sheet.worksheet);
    EXPECT_EQ(summary.result, text);
    EXPECT_EQ(summary.pendingWorkbook, nullptr);
    // Linking lays the plot out in the view's context.
    EXPECT_GT(sheet.view.contextsMade, 0);
}

TEST_F(PlotFrames, ClonesShareThePlotWithoutOwningIt) {
    PlotDocContext frame(sheet.options, "PLL.None", "Title", 0);
    frame.SetRect({0, 0, 1000, -600});
    PlotDocument* plot = frame.plot.get();
    EXPECT_TRUE(frame.OwnsPlot());
    {
        std::unique_ptr<DrawObject> clone = frame.Clone(true);
        auto* c = static_cast<PlotDocContext*>(clone.get());
        EXPECT_EQ(c->plot.get(), plot);
        EXPECT_FALSE(c->OwnsPlot());
        c->DragHandle(5, {1200, -300});
        EXPECT_TRUE(frame.AssignFrom(*c, &sheet.worksheet));
        EXPECT_FALSE(frame.AssignFrom(*c, &sheet.worksheet));
    }
    EXPECT_EQ(frame.plot.get(), plot);
    EXPECT_EQ(plot->GetTitle(), "Title");
    EXPECT_EQ(frame.frame.right, 1200);
    EXPECT_TRUE(sheet.worksheet.IsModified());
    // An unknown name leaves a plot without traces that still draws.
    EXPECT_EQ(plot->traces.Count(), 0);
    qw::RecordingContext dc;
    frame.Draw(dc, false);
    EXPECT_FALSE(dc.Calls("Line").empty());
    EXPECT_EQ(dc.Calls("Text").back().text, "Title");

    // A text frame's clone is no data user.
    auto* text = new YAFormattedTextResult(model, "Summary", 3);
    model->AddChild(text);
    PlotFormattedText summary(sheet.options, "PLL.Summary");
    auto copy = summary.Clone(true);
    auto* c = static_cast<PlotFormattedText*>(copy.get());
    EXPECT_EQ(c->result, text);
    EXPECT_EQ(c->inputs, nullptr);
}

TEST_F(PlotFrames, BoundsHandlesAndTheMarkerHandle) {
    EXPECT_EQ(FrameBounds({0, 0, 100, -50}), (qw::Rect{0, -51, 101, 0}));
    EXPECT_EQ(FrameBounds({5, 5, 5, 5}), (qw::Rect{4, 3, 7, 6})); // widened where narrower than 2

    YARealResult* r = model->AddReal("Step");
    SetSamples(*r, std::make_unique<YALinearRange>(0.0, 10.0, 11), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    r->valid = 1;
    PlotDocContext frame(sheet.options, "PLL.Step", "", 0);
    frame.SetRect({0, 0, 1500, -1000});
    EXPECT_TRUE(frame.HitTest({700, -500}, 0));
    frame.plot->plotVisible = 0;
    EXPECT_FALSE(frame.HitTest({700, -500}, 0));
    frame.plot->plotVisible = 1;

    frame.plot->OnMarkerEnable();
    EXPECT_EQ(sheet.view.journal, (std::vector<std::string>{"end drag", "select anew"}));
    // Dragged beyond the right edge of the plot area: the axis's stop.
    frame.SaveOrigin(PlotDocContext::kMarkerHandle, {0, 0});
    frame.MoveHandle(PlotDocContext::kMarkerHandle, {5000, -900});
    EXPECT_DOUBLE_EQ(frame.plot->marker.position, 10.0);
    Point handle;
    frame.GetHandlePoints(PlotDocContext::kMarkerHandle, &handle, 1);
    EXPECT_EQ(handle.x, frame.plot->xAxis.pixelEnd);

    // Resizing invalidates the old and the new bounds once the frame moved.
    sheet.view.invalidated.clear();
    frame.SaveOrigin(5, {0, 0});
    frame.MoveHandle(5, {1400, -500});
    ASSERT_EQ(sheet.view.invalidated.size(), 2u);
    EXPECT_EQ(sheet.view.invalidated[0], FrameBounds({0, 0, 1500, -1000}));
    EXPECT_EQ(sheet.view.invalidated[1], frame.bounds);
    EXPECT_EQ(frame.plot->xAxis.pixelEnd, 1400 - 30 + 1); // laid out again: right edge + 1, less 2 cw

    EXPECT_TRUE(frame.OnContextMenu({1, 1}, nullptr));
    EXPECT_EQ(sheet.view.menus.back().size(), PlotDocument::ContextMenu().size());
}

// A result changed by a recalculation reaches its plot and text frame through
// the data flow: the traces take the new samples, the axes follow, and both
// frames repaint.
TEST_F(PlotFrames, ARecalculatedResultRedrawsItsBoundFrames) {
    double amplitude = 1.0;
    YARealResult* step = model->AddReal("Step");
    step->xTitle = "Time";
    step->xUnits = "s";
    step->yUnits = "V";
    model->fills[step] = [&](YAResult& r) {
        auto& real = static_cast<YARealResult&>(r);
        std::vector<double> v;
        for (int i = 0; i <= 100; ++i) v.push_back(amplitude * (1.0 - std::exp(-i / 20.0)));
        SetSamples(real, std::make_unique<YALinearRange>(0.0, 1e-3, 101), v);
    };
    auto* summary = new YAFormattedTextResult(model, "Summary", 3);
    model->AddChild(summary);
    model->fills[summary] = [&](YAResult& r) {
        auto& t = static_cast<YAFormattedTextResult&>(r);
        t.lines.dimension(1);
        t.SetLine("Final value " + std::to_string(amplitude), 0.0, 0);
    };

    auto plotFrame = std::make_unique<PlotDocContext>(sheet.options, "PLL.Step", "Step response", 0);
    plotFrame->SetRect({100, -100, 1600, -1100});
    auto textFrame = std::make_unique<PlotFormattedText>(sheet.options, "PLL.Summary");
    textFrame->SetRect({1700, -100, 2500, -400});
    PlotDocContext* pf = plotFrame.get();
    PlotFormattedText* tf = textFrame.get();
    sheet.worksheet.Add(std::move(plotFrame));
    sheet.worksheet.Add(std::move(textFrame));
    PlotDocument& plot = *pf->plot;
    ASSERT_EQ(plot.traces.Count(), 1);
    EXPECT_EQ(plot.traces.head->hasData, 0);

    sheet.view.invalidated.clear();
    model->NotifyChanged(1); // no workbook view: the run happens at once
    const YAPlotTrace& trace = *plot.traces.head;
    EXPECT_EQ(trace.hasData, 1);
    ASSERT_EQ(trace.sampleCount, 101);
    // 0 .. 1 ms: v = 1 ms / 1.2 lies in the micro group.
    EXPECT_EQ(plot.xAxis.compositeTitle, "Time (us)");
    EXPECT_DOUBLE_EQ(plot.yAxis.stop, 1.0);
    auto count = [&](const qw::Rect& r) {
        return std::count(sheet.view.invalidated.begin(), sheet.view.invalidated.end(), r);
    };
    EXPECT_GT(count(pf->bounds), 0);
    EXPECT_EQ(count(tf->bounds), 1);
    EXPECT_EQ(tf->CopiedText(), "Final value 1.000000\r\n");

    // A second run with a larger amplitude rescales Y and repaints again.
    amplitude = 4.0;
    sheet.view.invalidated.clear();
    model->NotifyChanged(1);
    EXPECT_NEAR(trace.samples[100], 4.0 * (1.0 - std::exp(-5.0)), 1e-12);
    EXPECT_DOUBLE_EQ(plot.yAxis.stop, 4.0);
    EXPECT_GT(count(pf->bounds), 0);
    EXPECT_EQ(count(tf->bounds), 1);
    qw::RecordingContext dc;
    sheet.worksheet.DrawAll(dc, false);
    bool sawText = false;
    for (const auto& c : dc.Calls("Text")) sawText |= c.text == "Final value 4.000000";
    EXPECT_TRUE(sawText);
}

TEST_F(PlotFrames, AFrameOutlivingItsResultForgetsIt) {
    auto* text = new YAFormattedTextResult(model, "Summary", 3);
    model->AddChild(text);
    text->lines.dimension(1);
    text->SetLine("x", 0.0, 0);
    PlotFormattedText frame(sheet.options, "PLL.Summary");
    ASSERT_EQ(frame.result, text);
    model->RemoveChild(text);
    delete text;
    qw::RecordingContext dc;
    frame.Draw(dc, false);
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_EQ(frame.CopiedText(), "");
}

} // namespace

TEST_F(PlotFrames, ADragCopyThatOutlivesItsFrameKeepsAPlotWithoutOwner) {
    auto frame = std::make_unique<PlotDocContext>(sheet.options, "PLL.None", "Title", 0);
    frame->SetRect({0, 0, 1000, -600});
    std::unique_ptr<DrawObject> clone = frame->Clone(true);
    auto* copy = static_cast<PlotDocContext*>(clone.get());
    frame.reset(); // the original goes first, as when a worksheet deletes a selected plot
    ASSERT_NE(copy->plot, nullptr);
    EXPECT_EQ(copy->plot->owner, nullptr);
    EXPECT_EQ(copy->plot->GetTitle(), "Title");
    EXPECT_FALSE(copy->OwnsPlot());
    // The copy goes on working, and the plot no longer calls back into the
    // deleted frame (the sanitizer build reports any use of freed memory).
    copy->DragHandle(5, {1200, -300});
    EXPECT_EQ(copy->frame.right, 1200);
    copy->plot->Refresh();
}
