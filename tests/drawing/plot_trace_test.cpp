#include "drawing/clipped_dc.h"
#include "drawing/plot_trace.h"

#include "drawing/plot_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using plottest::Lines;
using plottest::LooseResults;
using plottest::SetSamples;
using qw::Point;
using Segment = std::pair<Point, Point>;

// Both axes 0 .. 10 on pixels 0 .. 1000: a value maps to 100 times itself.
struct Axes {
    Axes() {
        for (RectPlotAxis* a : {&x, &y, &y2}) {
            a->pixelStart = 0;
            a->pixelEnd = 1000;
            a->SetLinearScale(10, 0.0, 10.0, false, 0);
        }
    }
    RectPlotAxis x, y, y2;
};

struct Traces : ::testing::Test {
    CYAWorkbookDoc doc;
    LooseResults results{doc};
    Axes axes;
    qw::RecordingContext dc;

    // A trace bound to a result with these flags, samples over 0 .. count-1.
    YAPlotTrace& Bound(std::uint32_t flags, std::vector<double> samples, int points = -1, int auxiliary = 0) {
        YARealResult* r = results.Make("R" + std::to_string(made.size()), flags);
        SetSamples(*r,
                   std::make_unique<YALinearRange>(0.0, (points < 0 ? samples.size() : points) - 1.0,
                                                   points < 0 ? static_cast<int>(samples.size()) : points),
                   samples);
        r->auxiliary = auxiliary;
        r->valid = 1;
        made.push_back(std::make_unique<YAPlotTrace>());
        made.back()->colour = 0x0000FF;
        made.back()->Bind(r);
        return *made.back();
    }
    void Draw(YAPlotTrace& t) {
        ClippedDC clipped(dc, {0, 0, 1000, 1000});
        t.Draw(clipped, axes.x, axes.y, axes.y2);
    }
    std::vector<std::unique_ptr<YAPlotTrace>> made;
};

TEST_F(Traces, BindingCopiesTheResultAndFollowsIt) {
    YARealResult* r = results.Make("Gain", 3);
    r->displayName = "Loop gain";
    r->y2 = 1;
    r->yResolution = 0.5;
    r->styleCode = 3;
    SetSamples(*r, std::make_unique<YALinearRange>(0.0, 2.0, 3), {1.0, 2.0, 3.0});
    YAPlotTrace t;
    EXPECT_EQ(t.Bind(r), r);
    // Not valid yet: bound and linked, nothing copied.
    EXPECT_EQ(t.hasData, 0);
    EXPECT_EQ(t.sampleCount, 0);
    EXPECT_EQ(t.legendName, "Loop gain");
    EXPECT_EQ(t.onY2, 1);
    EXPECT_DOUBLE_EQ(t.minimumYStep, 0.5);
    EXPECT_EQ(t.components, 1);
    ASSERT_NE(t.inputs, nullptr);
    EXPECT_EQ(t.inputs->source, static_cast<YADataSource*>(r));

    r->valid = 1;
    t.Recompute(nullptr, 0);
    EXPECT_EQ(t.hasData, 1);
    EXPECT_EQ(t.visible, 1);
    EXPECT_EQ(t.name, "Loop gain");
    ASSERT_EQ(t.sampleCount, 3);
    EXPECT_DOUBLE_EQ(t.samples[2], 3.0);
    ASSERT_NE(t.range, nullptr);
    EXPECT_DOUBLE_EQ(t.range->GetStop(), 2.0);

    // An invalid result keeps the last samples but is not visible.
    r->valid = 0;
    t.Recompute(nullptr, 0);
    EXPECT_EQ(t.visible, 0);
    EXPECT_EQ(t.sampleCount, 3);

    // The hide flag hides a trace that has data; a range of another kind is
    // cloned in place of the copy.
    r->valid = 1;
    r->plotFlags |= YAResult::kTraceHidden;
    r->range = std::make_unique<YALogarithmicRange>(1.0, 100.0, 1.0);
    t.Recompute(nullptr, 0);
    EXPECT_EQ(t.visible, 0);
    EXPECT_TRUE(t.range->IsLogarithmic());

    // A companion binds to the result whose data it shows.
    YARealResult* companion = results.Make("Companion");
    companion->linkSource = r;
    YAPlotTrace c;
    c.Bind(companion);
    EXPECT_EQ(c.inputs->source, static_cast<YADataSource*>(r));
    EXPECT_EQ(c.legendName, "Companion"); // no display name: the result's own name
}

TEST_F(Traces, ALineJoinsTheSamples) {
    Draw(Bound(3, {1.0, 2.0, 4.0}));
    EXPECT_EQ(Lines(dc), (std::vector<Segment>{{{0, 100}, {100, 200}}, {{100, 200}, {200, 400}}}));
    ASSERT_FALSE(dc.Calls().empty());
    EXPECT_EQ(dc.Calls()[0].pen, (qw::Pen{qw::PenSolid, 1, 0x0000FF}));
}

TEST_F(Traces, MarkersOnlyDrawCirclesOfThreePixelsAt96Dpi) {
    Draw(Bound(3 | YAPlotTrace::kNoLine | YAPlotTrace::kMarkers, {1.0, 2.0, 4.0}));
    EXPECT_TRUE(Lines(dc).empty());
    auto ellipses = dc.Calls("Ellipse");
    ASSERT_EQ(ellipses.size(), 3u);
    // Half size 96 / 50 = 1: the box (x - 1, y - 1) .. (x + 2, y + 2).
    EXPECT_EQ(ellipses[1].points, (std::vector<Point>{{99, 199}, {102, 202}}));
    EXPECT_EQ(ellipses[1].pen.colour, 0x000080u);
    EXPECT_TRUE(ellipses[1].brush.hollow);
    // The trace's pen is back afterwards.
    EXPECT_EQ(dc.GetPen(), qw::Pen{});
}

TEST_F(Traces, StemsStepsAndBars) {
    Draw(Bound(3 | YAPlotTrace::kNoLine | YAPlotTrace::kStems, {1.0, 3.0}));
    EXPECT_EQ(Lines(dc), (std::vector<Segment>{{{0, 0}, {0, 100}}, {{100, 0}, {100, 300}}}));

    dc.Clear();
    Draw(Bound(3 | YAPlotTrace::kNoLine | YAPlotTrace::kSteps, {1.0, 3.0, 2.0}));
    EXPECT_EQ(Lines(dc), (std::vector<Segment>{{{0, 100}, {100, 100}},
                                               {{100, 100}, {100, 300}},
                                               {{100, 300}, {200, 300}},
                                               {{200, 300}, {200, 200}}}));

    // Bars stand under every interval at the height of its first sample.
    dc.Clear();
    Draw(Bound(3 | YAPlotTrace::kNoLine | YAPlotTrace::kBars, {1.0, 3.0, 2.0}));
    auto bars = dc.Calls("Rectangle");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].points, (std::vector<Point>{{0, 0}, {100, 100}}));
    EXPECT_EQ(bars[1].points, (std::vector<Point>{{100, 0}, {200, 300}}));
    EXPECT_EQ(bars[0].brush, qw::Brush::Solid(0x9696E6));
}

TEST_F(Traces, SegmentModeDrawsAtMostTheWindowsTheSamplesHold) {
    // 1000 samples over 201 points with a stride of 100: (1000 - 201) / 100
    // = 7 windows starting at samples 0, 100 ... 600.
    std::vector<double> samples(1000);
    for (int i = 0; i < 1000; ++i) samples[i] = i / 1000.0;
    YAPlotTrace& t = Bound(3 | YAResult::kSegmentMode, samples, 201, 100);
    axes.x.SetLinearScale(10, 0.0, 200.0, false, 0); // point k at pixel 5 k
    EXPECT_EQ(t.line, 0);
    EXPECT_EQ(t.segmentStride, 100);
    Draw(t);
    auto lines = Lines(dc);
    ASSERT_EQ(lines.size(), 7u * 200u);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(lines[200 * j].first, (Point{0, 10 * j})) << j; // sample 100 j = j / 10
    }
}

TEST_F(Traces, OverlayShapes) {
    // Stepped path: (1, 0, 1), (2, 1, 0), (2, 0, 0) draws (1, 1) to (2, 1),
    // down to (2, 0), and the repeated x breaks the path.
    YAPlotTrace& path = Bound(3 | YAResult::kOverlayMode, {1, 0, 1, 2, 1, 0, 2, 0, 0}, 9, 1);
    EXPECT_EQ(path.colour, 0xC000C0u);
    EXPECT_EQ(path.traceFlags, 3u);
    Draw(path);
    EXPECT_EQ(Lines(dc), (std::vector<Segment>{{{100, 100}, {200, 100}}, {{200, 100}, {200, 0}}}));

    // Two filled triangles at (sample 2, sample 1) and (sample 4, sample 5).
    dc.Clear();
    Draw(Bound(3 | YAResult::kOverlayMode, {1, 5, 2, 7, 8, 4, 9}, 7, 2));
    auto triangles = dc.Calls("Polygon");
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].points, (std::vector<Point>{{170, 500}, {200, 500}, {200, 530}}));
    EXPECT_EQ(triangles[1].points, (std::vector<Point>{{830, 400}, {800, 400}, {800, 430}}));
    EXPECT_EQ(triangles[0].brush, qw::Brush::Solid(0xC000C0));

    // Pairs of full-height lines.
    dc.Clear();
    Draw(Bound(3 | YAResult::kOverlayMode, {2, 3, 6, 7}, 4, 3));
    EXPECT_EQ(Lines(dc), (std::vector<Segment>{{{200, 0}, {200, 1000}},
                                               {{300, 0}, {300, 1000}},
                                               {{600, 0}, {600, 1000}},
                                               {{700, 0}, {700, 1000}}}));

    // Circles of radius 5 where the first value of each triple is positive.
    dc.Clear();
    Draw(Bound(3 | YAResult::kOverlayMode, {1, 2, 3, 0, 5, 6}, 6, 4));
    auto circles = dc.Calls("Ellipse");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].points, (std::vector<Point>{{195, 295}, {205, 305}}));
}

TEST_F(Traces, FewerSamplesThanPointsAreDrawnAsFarAsTheyGo) {
    YAPlotTrace& t =
        Bound(3 | YAPlotTrace::kMarkers | YAPlotTrace::kStems | YAPlotTrace::kSteps | YAPlotTrace::kBars,
              {1.0, 2.0}, 5);
    EXPECT_EQ(t.UsableCount(), 2);
    Draw(t);
    EXPECT_EQ(dc.Calls("Ellipse").size(), 2u);
    EXPECT_EQ(dc.Calls("Rectangle").size(), 1u);
    double y = 0;
    int index = 0;
    double x = 3.0;
    EXPECT_FALSE(t.ValueAt(x, index, y)); // point 3 has no sample
    EXPECT_FALSE(t.InterpolateAt(3.5, y, index));
    EXPECT_TRUE(t.InterpolateAt(0.5, y, index));
    EXPECT_DOUBLE_EQ(y, 1.0); // a steps trace takes the interval's first sample
    t.steps = 0;
    // Between the last sample and a point without one: the last sample.
    EXPECT_TRUE(t.InterpolateAt(1.5, y, index));
    EXPECT_DOUBLE_EQ(y, 2.0);
    EXPECT_TRUE(t.InterpolateAt(0.5, y, index));
    EXPECT_DOUBLE_EQ(y, 1.5);
}

TEST_F(Traces, ReadOutLookups) {
    // Samples x^2 over 0 .. 4.
    YAPlotTrace& t = Bound(3, {0.0, 1.0, 4.0, 9.0, 16.0});
    double y = 0;
    int index = -1;
    EXPECT_TRUE(t.InterpolateAt(2.25, y, index));
    EXPECT_EQ(index, 2);
    EXPECT_DOUBLE_EQ(y, 0.75 * 4.0 + 0.25 * 9.0);
    // At the last point: the interval below it, fraction 1.
    EXPECT_TRUE(t.InterpolateAt(4.0, y, index));
    EXPECT_DOUBLE_EQ(y, 16.0);
    double x = 2.6;
    EXPECT_TRUE(t.ValueAt(x, index, y));
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_DOUBLE_EQ(y, 9.0);
    // A steps trace reads the sample at the start of the interval.
    t.steps = 1;
    EXPECT_TRUE(t.InterpolateAt(2.9, y, index));
    EXPECT_DOUBLE_EQ(y, 4.0);

    double low = 1e9, high = -1e9;
    EXPECT_TRUE(t.GetXRange(low, high));
    EXPECT_DOUBLE_EQ(low, 0.0);
    EXPECT_DOUBLE_EQ(high, 4.0);
    low = 1e9, high = -1e9;
    EXPECT_TRUE(t.GetYRange(low, high));
    EXPECT_DOUBLE_EQ(high, 16.0);

    YAPlotTrace empty;
    EXPECT_FALSE(empty.GetXRange(low, high));
    EXPECT_FALSE(empty.GetYRange(low, high));
    EXPECT_FALSE(empty.ValueAt(x, index, y));
}

TEST_F(Traces, SavedCopiesAreLighterOrBlue) {
    YAPlotTrace& t = Bound(3, {1.0, 2.0});
    t.kind = 1;
    auto copy = t.MakeSavedCopy(false);
    // Each channel c becomes c + floor(5 (255 - c) / 8): 0 -> 159 (0x9F).
    EXPECT_EQ(copy->colour, 0x9F9FFFu);
    EXPECT_EQ(copy->kind, 101);
    EXPECT_EQ(copy->result, nullptr);
    EXPECT_EQ(copy->inputs, nullptr);
    ASSERT_NE(copy->range, nullptr);
    EXPECT_NE(copy->range.get(), t.range.get());
    EXPECT_EQ(copy->sampleCount, 2);
    EXPECT_EQ(t.MakeSavedCopy(true)->colour, 0xFF0000u);
    t.colour = qw::MakeRGB(0x40, 0x80, 0xFF); // 64 -> 64 + 119, 128 -> 128 + 79
    EXPECT_EQ(t.MakeSavedCopy(false)->colour, qw::MakeRGB(183, 207, 255));
}

TEST_F(Traces, UnmappableValuesOnALogAxisStayOffThePicture) {
    axes.y.pixelStart = 0;
    axes.y.pixelEnd = 1000;
    ASSERT_EQ(axes.y.SetLogScale(1.0, 1000.0, 0), 0);
    Draw(Bound(3 | YAPlotTrace::kMarkers | YAPlotTrace::kBars, {10.0, 0.0, -1.0, 100.0}));
    // Only the first and last samples map; nothing is drawn at the far-away
    // pixel of the two that do not.
    for (const auto& c : dc.Calls())
        for (const Point& p : c.points) {
            EXPECT_GT(p.y, -100000) << c.ToString();
            EXPECT_LT(p.y, 100000) << c.ToString();
        }
    EXPECT_EQ(dc.Calls("Ellipse").size(), 2u);
}

} // namespace
