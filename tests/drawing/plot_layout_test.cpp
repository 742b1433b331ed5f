// Layout and drawing of a plot against the recording context, whose text
// model makes the tick label font (cell height 30) measure h = 30, ascent 24,
// no external leading and 15 units per character: cw = 15, lh = 30.

#include "drawing/plot_document.h"

#include "drawing/plot_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using plottest::LooseResults;
using plottest::SetSamples;
using qw::Point;

const qw::Rect kFrame{0, -1000, 1500, 0};

struct Layouts : ::testing::Test {
    CYAWorkbookDoc doc;
    LooseResults results{doc};
    qw::RecordingContext dc;

    YARealResult* Valid(const std::string& name, std::uint32_t flags, const std::vector<double>& samples) {
        return results.Valid(name, flags, samples);
    }
    YARealResult* Companion(YARealResult* primary, const std::string& name, std::vector<double> samples) {
        auto* c = new YARealResult(results.owner, name, 1, 0);
        c->linkSource = primary;
        SetSamples(
            *c, std::make_unique<YALinearRange>(0.0, samples.size() - 1.0, static_cast<int>(samples.size())),
            samples);
        c->valid = 1;
        YAResult** tail = &primary->nextCompanion;
        while (*tail) tail = &(*tail)->nextCompanion;
        *tail = c;
        return c;
    }
    std::vector<qw::RecordedCall> TextsAt(int y) {
        std::vector<qw::RecordedCall> out;
        for (const auto& c : dc.Calls("Text"))
            if (c.points[0].y == y) out.push_back(c);
        return out;
    }
};

TEST_F(Layouts, MarginsFollowTheFontAndTheOptions) {
    PlotDocument p("Title");
    p.Layout(dc, kFrame);
    const PlotLayout& L = p.layout;
    EXPECT_EQ(L.charWidth, 15);
    EXPECT_EQ(L.lineHeight, 30);
    EXPECT_EQ(L.frameBottom, -1000);
    EXPECT_EQ(L.frameTop, 0);
    EXPECT_EQ(L.plotLeft, 180);    // 12 cw
    EXPECT_EQ(L.plotRight, 1470);  // 2 cw
    EXPECT_EQ(L.plotBottom, -910); // 3 lh
    EXPECT_EQ(L.plotTop, -60);     // a line, and one for the title
    EXPECT_EQ(L.titleX, 750);
    EXPECT_EQ(L.titleY, -45);    // plot top + lh / 2
    EXPECT_EQ(L.xTickLength, 7); // h / 4
    EXPECT_EQ(L.xLabelGap, 7);
    EXPECT_EQ(L.yTickLength, 15); // cw
    EXPECT_EQ(L.yLabelGap, 7);    // cw / 2
    EXPECT_EQ(L.yLabelDrop, 12);  // ascent / 2
    EXPECT_EQ(L.xLabelSlots, 10); // 1290 / 120
    EXPECT_EQ(L.yLabelSlots, 18); // 2 * 850 / 90
    EXPECT_EQ((Point{p.yAxis.titleX, p.yAxis.titleY}), (Point{15, -485}));
    EXPECT_EQ((Point{p.xAxis.titleX, p.xAxis.titleY}), (Point{1470, -954}));
    EXPECT_EQ(p.xAxis.pixelStart, 180);
    EXPECT_EQ(p.xAxis.pixelEnd, 1470);
    EXPECT_EQ(p.yAxis.pixelStart, -910);
    EXPECT_EQ(p.y2Axis.pixelEnd, -60);
    // The read-out's line lies below the X title (font height 32).
    EXPECT_EQ((Point{p.marker.textX, p.marker.textY}), (Point{180, -986}));
    EXPECT_EQ(p.layoutPending, 0);

    // Without a title the plot gains a line.
    PlotDocument untitled("");
    untitled.Layout(dc, kFrame);
    EXPECT_EQ(untitled.layout.plotTop, -30);

    // A second Y axis takes 12 character widths on the right.
    p.hasY2 = 1;
    p.Layout(dc, kFrame);
    EXPECT_EQ(p.layout.plotRight, 1320);
    EXPECT_EQ((Point{p.y2Axis.titleX, p.y2Axis.titleY}), (Point{1425, -485}));
}

TEST_F(Layouts, LegendsTakeARowOrAColumnThatMustFit) {
    PlotDocument p("Title");
    p.legendMode = PlotDocument::kLegendRow | PlotDocument::kLegendShown;
    p.Layout(dc, kFrame);
    EXPECT_EQ(p.layout.plotTop, -90);
    EXPECT_EQ(p.layout.legendX, 180);
    EXPECT_EQ(p.layout.legendY, -83);     // plot top + lh / 4
    EXPECT_EQ(p.layout.legendLineY, -68); // and lh / 2 above

    p.legendMode = PlotDocument::kLegendColumn | PlotDocument::kLegendShown;
    p.Layout(dc, kFrame);
    EXPECT_EQ(p.layout.legendColumnRight, 1470);
    EXPECT_EQ(p.layout.legendX, 1245); // 15 cw left of the plot's right edge
    EXPECT_EQ(p.layout.legendY, -60);
    EXPECT_EQ(p.layout.plotRight, 1230); // 16 cw given up
    EXPECT_TRUE(p.LegendShown());

    // 390 units of plot width are not more than 30 cw: the column is hidden.
    p.Layout(dc, {0, -1000, 600, 0});
    EXPECT_FALSE(p.LegendShown());
    EXPECT_EQ(p.layout.plotRight, 570);
}

TEST_F(Layouts, ATinyFrameStillGivesTheAutoscaleOneSlot) {
    PlotDocument p("Title");
    p.AddTraces(Valid("Tiny", 3, {0.0, 3.0, 7.0}));
    p.Layout(dc, {0, -100, 100, 0});
    EXPECT_EQ(p.layout.xLabelSlots, 1);
    EXPECT_EQ(p.layout.yLabelSlots, 1);
    p.OnAutoScaleAll();
    // The whole range is the step hint: g = max(0.2, 2) -> step 2.
    EXPECT_DOUBLE_EQ(p.xAxis.step, 2.0);
    EXPECT_DOUBLE_EQ(p.yAxis.step, 10.0); // hint 7: g = 7 -> mantissa 10
    EXPECT_TRUE(std::isfinite(p.xAxis.scale));
    p.DrawPlot(dc); // draws without trouble
    EXPECT_FALSE(dc.Calls().empty());
}

TEST_F(Layouts, DrawingPaintsGridAxesTracesTitleInOrder) {
    PlotDocument p("Gain");
    YARealResult* r = Valid("Curve", 3, {-1.0, -0.5, 0.0, 0.5, 1.0});
    r->yTitle = "Level";
    r->yUnits = "V";
    p.AddTraces(r);
    p.Layout(dc, kFrame);
    // Y -1 .. 1 in steps of 0.2 (scaled with ten slots before the layout).
    ASSERT_DOUBLE_EQ(p.yAxis.step, 0.2);
    p.DrawPlot(dc);
    const auto& calls = dc.Calls();
    ASSERT_FALSE(calls.empty());
    // The grid first: dotted lines in the grid colour.
    EXPECT_EQ(calls[0].op, "Line");
    EXPECT_EQ(calls[0].pen, (qw::Pen{qw::PenDot, 1, 0x008000}));
    // The X axis line along the bottom of the plot area.
    auto axis = std::find_if(calls.begin(), calls.end(), [](const qw::RecordedCall& c) {
        return c.op == "Line" && c.pen.colour == qw::kBlack;
    });
    ASSERT_NE(axis, calls.end());
    EXPECT_EQ(axis->points, (std::vector<Point>{{180, -910}, {1470, -910}}));
    // Y labels right-aligned on their baseline, the middle one "0" (not a
    // tiny negative number); in the prefixed unit "mV" they would read
    // -1000 .. 1000, but v = 0.83 gives group -1: "Level (mV)".
    std::vector<std::string> yLabels;
    for (const auto& c : dc.Calls("Text"))
        if (c.textAlign == (qw::TextAlignRight | qw::TextAlignBaseline)) yLabels.push_back(c.text);
    ASSERT_EQ(yLabels.size(), 11u);
    EXPECT_EQ(yLabels[5], "0");
    EXPECT_EQ(yLabels.front(), "-1000");
    EXPECT_EQ(p.yAxis.compositeTitle, "Level (mV)");
    // The vertical title reads upwards along the axis.
    auto title = std::find_if(calls.begin(), calls.end(), [](const qw::RecordedCall& c) {
        return c.op == "Text" && c.text == "Level (mV)";
    });
    ASSERT_NE(title, calls.end());
    EXPECT_EQ(title->font.escapement, 900);
    EXPECT_EQ(title->points[0], (Point{15, -485}));
    // The trace (one polyline) after the axes, in red; the plot title last but one.
    auto trace = std::find_if(calls.begin(), calls.end(), [](const qw::RecordedCall& c) {
        return c.op == "Polyline" && c.pen.colour == 0x0000FF;
    });
    ASSERT_NE(trace, calls.end());
    EXPECT_GT(trace - calls.begin(), title - calls.begin());
    EXPECT_EQ(calls.back().text, "Gain");
    EXPECT_EQ(calls.back().textAlign, qw::TextAlignCentre | qw::TextAlignBottom);
    EXPECT_EQ(calls.back().font, (qw::Font{"Arial", 40, 700}));

    // Solid black grid lines on request; a hidden plot draws nothing.
    dc.Clear();
    p.OnSolidGrid();
    p.OnBlackWhite();
    p.DrawGrid(dc);
    EXPECT_EQ(dc.Calls()[0].pen, (qw::Pen{qw::PenSolid, 1, qw::kBlack}));
    dc.Clear();
    p.plotVisible = 0;
    p.DrawPlot(dc);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(Layouts, MinorTicsAddGridLinesOnALogAxis) {
    PlotDocument p("");
    YARealResult* r = Valid("Noise", 3 | PlotDocument::kLogX, {-80, -100, -120});
    r->range = std::make_unique<YALogarithmicRange>(1e3, 1e5, 1.0);
    p.AddTraces(r);
    p.Layout(dc, kFrame);
    ASSERT_EQ(p.xAxis.minorTics, 9); // two decades
    dc.Clear();
    p.DrawGrid(dc);
    // X: 3 decade lines and 16 minor ones; Y -120 .. -80 in steps of 5: 9.
    EXPECT_EQ(dc.Calls("Line").size(), 3u + 16u + 9u);
}

TEST_F(Layouts, RowLegendsListHiddenTracesAndColumnLegendsDoNot) {
    PlotDocument p("");
    YARealResult* r = Valid("Main", 3 | PlotDocument::kShowLegend, {0, 1});
    r->displayName = "Total";
    YARealResult* hidden = Companion(r, "Hidden", {1, 2});
    hidden->displayName = "Ref";
    hidden->plotFlags |= YAResult::kTraceHidden;
    Companion(r, "Vco", {2, 3})->displayName = "VCO";
    p.AddTraces(r);
    ASSERT_EQ(p.legendMode & 0xF, PlotDocument::kLegendRow);
    p.OnViewLegend(); // the primary had data when bound: the bit is off until asked for
    ASSERT_TRUE(p.LegendShown());
    p.Layout(dc, kFrame);
    dc.Clear();
    p.DrawLegend(dc);
    auto row = TextsAt(p.layout.legendY);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].text, "Total");
    EXPECT_EQ(row[1].text, "Ref");
    // x advances by 4 cw + the name's width (5 characters of 15) + 3 cw.
    EXPECT_EQ(row[0].points[0].x, 180 + 60);
    EXPECT_EQ(row[1].points[0].x, 180 + 60 + 75 + 45 + 60);
    auto strokes = dc.Calls("Line");
    ASSERT_EQ(strokes.size(), 3u);
    const int lineY = p.layout.legendLineY; // -60 + 7 + 15
    EXPECT_EQ(lineY, -38);
    EXPECT_EQ(strokes[1].points, (std::vector<Point>{{360, lineY}, {405, lineY}}));
    EXPECT_EQ(strokes[1].pen.colour, 0xFF0000u);

    // Column: visible traces only, names cut to 11 characters.
    PlotDocument q("");
    YARealResult* s = Valid("Sum", 3, {0, 1});
    s->displayName = "A very long legend name";
    YARealResult* gone = Companion(s, "Gone", {1, 2});
    gone->plotFlags |= YAResult::kTraceHidden;
    Companion(s, "Two", {1, 2});
    Companion(s, "Three", {1, 2});
    q.AddTraces(s);
    ASSERT_EQ(q.legendMode & 0xF, PlotDocument::kLegendColumn);
    q.OnViewLegend();
    q.Layout(dc, kFrame);
    dc.Clear();
    q.DrawLegend(dc);
    std::vector<std::string> names;
    for (const auto& c : dc.Calls("Text")) names.push_back(c.text);
    EXPECT_EQ(names, (std::vector<std::string>{"A very long", "Two", "Three"}));
    auto texts = dc.Calls("Text");
    // From a line below the plot's top (-30), one line further each.
    EXPECT_EQ(texts[0].points[0], (Point{1245 + 45, -30 - 30}));
    EXPECT_EQ(texts[1].points[0], (Point{1245 + 45, -30 - 60}));
}

TEST_F(Layouts, SavedCopiesFirstThePrimaryLastAndComponentsTogether) {
    PlotDocument p("");
    YARealResult* r = Valid("Sum", 3, {0, 1});
    r->styleCode = 3; // the companions are components
    Companion(r, "Part", {1, 2});
    p.AddTraces(r);
    EXPECT_EQ(p.componentsPresent, 1);
    EXPECT_EQ(p.showComponents, 1);
    p.OnSaveTrace();
    p.Layout(dc, kFrame);
    auto colours = [&] {
        dc.Clear();
        p.DrawTraces(dc);
        std::vector<qw::Colour> seen;
        for (const auto& c : dc.Calls("Line"))
            if (seen.empty() || seen.back() != c.pen.colour) seen.push_back(c.pen.colour);
        return seen;
    };
    const qw::Colour red = 0x0000FF, blue = 0xFF0000, lightRed = 0x9F9FFF, lightBlue = 0xFF9F9F;
    EXPECT_EQ(colours(), (std::vector<qw::Colour>{lightRed, lightBlue, blue, red}));
    // Components hidden: their saved copies go with them.
    p.OnViewComponents();
    EXPECT_EQ(colours(), (std::vector<qw::Colour>{lightRed, red}));
    // The saved copies hidden.
    p.OnViewSavedTrace();
    EXPECT_EQ(colours(), (std::vector<qw::Colour>{red}));
    // A primary without data: nothing at all.
    p.traces.head->visible = 0;
    EXPECT_TRUE(colours().empty());
}

// The rectangle a recorded text covers (y up), from its font's extent and its
// alignment; for text turned a quarter turn, both sides of its anchor.
qw::Rect TextCover(const qw::RecordedCall& c) {
    qw::RecordingContext measure;
    measure.SelectFont(c.font);
    const qw::Size e = measure.GetTextExtent(c.text);
    const Point p = c.points[0];
    if (c.font.escapement != 0) return {p.x - e.cy, p.y - e.cx / 2, p.x + e.cy, p.y + e.cx / 2};
    const unsigned h = c.textAlign & qw::kTextAlignHorizontalMask;
    const int left = h == qw::TextAlignCentre ? p.x - e.cx / 2 : h == qw::TextAlignRight ? p.x - e.cx : p.x;
    const qw::TextMetrics m = measure.GetTextMetrics();
    int top = p.y;
    switch (c.textAlign & qw::kTextAlignVerticalMask) {
    case qw::TextAlignBottom:
        top = p.y + e.cy;
        break;
    case qw::TextAlignBaseline:
        top = p.y + m.ascent;
        break;
    default:
        break;
    }
    return {left, top - e.cy, left + e.cx, top}; // left, bottom, right, top
}

bool Meet(const qw::Rect& a, const qw::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The marker's read-out has a line of its own: at every frame size it meets
// no other text of the plot (axis titles, tick labels, plot title) and stays
// inside the frame. In the narrow frames the read-out is longer than the room
// left of the right-aligned X title.
TEST_F(Layouts, TheMarkerReadoutMeetsNoOtherText) {
    struct Case {
        qw::Rect frame;
        bool y2;
    };
    const Case cases[] = {
        {kFrame, false},
        {kFrame, true},
        {{0, -450, 700, 0}, false},
        {{0, -450, 700, 0}, true},
        {{100, -700, 560, -400}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.frame.right - k.frame.left << " x "
                                        << k.frame.bottom - k.frame.top << (k.y2 ? " with Y2" : ""));
        PlotDocument p("Open Loop Gain");
        YARealResult* r = Valid("Gain", 3, {40.0, 20.0, 0.0, -20.0, -40.0});
        r->xTitle = "Frequency";
        r->xUnits = "Hz";
        r->yTitle = "Gain";
        r->yUnits = "dB";
        p.AddTraces(r);
        if (k.y2) {
            p.hasY2 = 1;
            p.y2Axis.title = "Phase";
            p.y2Axis.units = "deg";
            p.y2Axis.showTitle = 1;
        }
        p.Layout(dc, k.frame);
        p.OnMarkerEnable();
        p.marker.SetPosition(1.37);
        p.Layout(dc, k.frame);
        dc.Clear();
        p.DrawPlot(dc);

        std::vector<qw::RecordedCall> texts = dc.Calls("Text");
        auto readout = std::find_if(texts.begin(), texts.end(),
                                    [&](const qw::RecordedCall& c) { return c.text == p.marker.text; });
        ASSERT_NE(readout, texts.end());
        const qw::Rect mine = TextCover(*readout);
        EXPECT_GE(mine.top, k.frame.top) << "below the frame";
        bool sawXTitle = false;
        for (auto c = texts.begin(); c != texts.end(); ++c) {
            if (c == readout) continue;
            sawXTitle = sawXTitle || c->text == p.xAxis.compositeTitle;
            EXPECT_FALSE(Meet(mine, TextCover(*c))) << "the read-out meets \"" << c->text << "\"";
        }
        EXPECT_TRUE(sawXTitle);
    }
}

} // namespace
