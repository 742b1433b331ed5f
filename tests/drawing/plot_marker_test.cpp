#include "drawing/plot_marker.h"

#include "drawing/plot_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using plottest::LooseResults;
using plottest::SetSamples;

// A plot of x^2 over 0 .. 10 (11 points): X 0 .. 10 in steps of 1 and Y
// 0 .. 100 in steps of 10, both on pixels 0 .. 1000.
struct Markers : ::testing::Test {
    Markers() {
        r = results.Make("Square");
        std::vector<double> squares;
        for (int i = 0; i <= 10; ++i) squares.push_back(i * i);
        SetSamples(*r, std::make_unique<YALinearRange>(0.0, 10.0, 11), squares);
        r->valid = 1;
        plot.AddTraces(r);
        for (RectPlotAxis* a : {&plot.xAxis, &plot.yAxis, &plot.y2Axis}) {
            a->pixelStart = 0;
            a->pixelEnd = 1000;
            a->UpdateMapping();
        }
    }
    PlotMarker& marker() { return plot.marker; }

    CYAWorkbookDoc doc;
    LooseResults results{doc};
    YARealResult* r = nullptr;
    PlotDocument plot{""};
};

// Read-outs: the X value with 2 more digits than the labels (0 decimals + 2,
// with a blank where a prefix would stand), the Y value with 4 more, and six
// blanks at the end.
TEST_F(Markers, ReadsInterpolatedValuesOffThePrimaryTrace) {
    ASSERT_EQ(marker().primaryTrace, plot.traces.head);
    marker().SetPosition(2.5);
    // 0.5 * 4 + 0.5 * 9 = 6.5.
    EXPECT_EQ(marker().text, "2.50   6.5000       ");
    EXPECT_DOUBLE_EQ(marker().position, 2.5);
    EXPECT_EQ(marker().cursorX, 250);
    EXPECT_EQ(marker().boxX, 250);
    EXPECT_EQ(marker().boxY, 65);
    EXPECT_EQ(marker().valueVisible, 1);

    // Positions outside the axis are clamped to it.
    marker().SetPosition(-3.0);
    EXPECT_DOUBLE_EQ(marker().position, 0.0);
    marker().DragTo({5000, 40});
    EXPECT_DOUBLE_EQ(marker().position, 10.0);
    EXPECT_EQ(marker().handleX, 1000);
    marker().DragTo({400, 40});
    EXPECT_DOUBLE_EQ(marker().position, 4.0);
    EXPECT_EQ(marker().text, "4.00   16.0000       ");

    // A value below the Y axis has no visible box.
    plot.yAxis.SetLinearScale(10, 50.0, 100.0, false, 0);
    marker().SetPosition(2.0);
    EXPECT_EQ(marker().valueVisible, 0);
}

TEST_F(Markers, StemsSnapToTheNearestSampleAndStepsDoNotInterpolate) {
    YAPlotTrace& t = *plot.traces.head;
    t.stems = 1;
    marker().SetPosition(2.4);
    EXPECT_DOUBLE_EQ(marker().position, 2.0);
    EXPECT_EQ(marker().text, "2.00   4.0000       ");
    t.stems = 0;
    t.steps = 1;
    marker().SetPosition(2.4);
    EXPECT_DOUBLE_EQ(marker().position, 2.4);
    EXPECT_EQ(marker().text, "2.40   4.0000       ");
    // Without interpolation in the mode the nearest sample is read too.
    t.steps = 0;
    marker().mode &= ~PlotMarker::kInterpolate;
    marker().SetPosition(2.6);
    EXPECT_DOUBLE_EQ(marker().position, 3.0);
}

TEST_F(Markers, SecondTracesAndMissingTraces) {
    // A second trace without a range adds six blanks in place of its value
    // and ends the text there.
    YAPlotTrace second;
    marker().y2Trace = &second;
    marker().SetPosition(2.5);
    EXPECT_EQ(marker().text, "2.50   6.5000       ");
    EXPECT_EQ(marker().box2X, 250);

    // With a range: its value at the same position, against the Y axis
    // unless it is on Y2, and the position stays where it was.
    second.range = std::make_unique<YALinearRange>(0.0, 10.0, 11);
    second.samples.dimension(11);
    for (int i = 0; i <= 10; ++i) second.samples[i] = 2.0 * i;
    second.sampleCount = 11;
    second.stems = 1; // nearest point, on a copy of the position
    marker().SetPosition(2.5);
    EXPECT_DOUBLE_EQ(marker().position, 2.5);
    // 2.5 snaps to 3 (0.5 rounds up): 6 in the Y labels' digits + 2.
    EXPECT_EQ(marker().text, "2.50   6.5000   6.00       ");
    EXPECT_EQ(marker().box2Y, 60);

    // Without a primary trace: the X value and six blanks.
    marker().primaryTrace = nullptr;
    marker().y2Trace = nullptr;
    marker().SetPosition(7.0);
    EXPECT_EQ(marker().text, "7.00       ");
    EXPECT_EQ(marker().cursorX, 700);
}

TEST_F(Markers, EnablingPlacesTheMarkerAndNewDataKeepsIt) {
    plot.OnCommand(PlotDocument::kCmdMarkerEnable);
    EXPECT_EQ(plot.markerEnabled, 1);
    EXPECT_DOUBLE_EQ(marker().position, 5.0);
    EXPECT_EQ(marker().text, "5.00   25.0000       ");
    // New data: the read-out follows, the position stays.
    for (int i = 0; i <= 10; ++i) r->samples[i] = 2.0 * i * i;
    plot.traces.head->Recompute(nullptr, 0);
    EXPECT_DOUBLE_EQ(marker().position, 5.0);
    EXPECT_EQ(marker().text, "5.00   50.0000       "); // Y now 0 .. 200
    plot.OnCommand(PlotDocument::kCmdMarkerDisable);
    EXPECT_EQ(plot.markerEnabled, 0);

    // On a logarithmic X axis the marker starts at the geometric middle.
    plot.xAxis.SetLogScale(10.0, 1000.0, 0);
    plot.OnMarkerEnable();
    EXPECT_DOUBLE_EQ(marker().position, 100.0); // sqrt(10 * 1000)
}

TEST_F(Markers, TheTypedPositionGoesThroughTheDialog) {
    plottest::FakeDialogs dialogs;
    plottest::DialogsScope scope(&dialogs);
    plot.xAxis.units = "s";
    plot.OnMarkerEnable();
    dialogs.typed = 3.0;
    plot.OnCommand(PlotDocument::kCmdMarkerPosition);
    EXPECT_EQ(dialogs.shownUnits, "s");
    EXPECT_DOUBLE_EQ(dialogs.shownValue, 5.0);
    EXPECT_DOUBLE_EQ(marker().position, 3.0);
    dialogs.ok = false;
    dialogs.typed = 8.0;
    plot.OnMarkerPosition();
    EXPECT_DOUBLE_EQ(marker().position, 3.0);
}

TEST_F(Markers, DrawsInTheInvertingModeExceptTheText) {
    marker().Layout({10, -50});
    EXPECT_DOUBLE_EQ(marker().position, 0.0); // first layout: the axis start
    EXPECT_EQ(marker().positionSet, 1);
    marker().SetPosition(3.0);
    qw::RecordingContext dc;
    marker().Draw(dc);
    auto lines = dc.Calls("Line");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].points, (std::vector<qw::Point>{{300, 0}, {300, 1000}}));
    EXPECT_EQ(lines[0].pen, (qw::Pen{qw::PenDot, 1, 0x000080}));
    EXPECT_EQ(lines[0].rop, qw::Rop2::NotXorPen);
    // The box of +-3 units around (300, 90).
    EXPECT_EQ(lines[1].points, (std::vector<qw::Point>{{297, 87}, {297, 93}}));
    EXPECT_EQ(lines[4].points, (std::vector<qw::Point>{{303, 87}, {297, 87}}));
    EXPECT_EQ(lines[4].rop, qw::Rop2::NotXorPen);
    auto texts = dc.Calls("Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].points[0], (qw::Point{10, -50}));
    EXPECT_EQ(texts[0].rop, qw::Rop2::CopyPen);
    EXPECT_EQ(texts[0].font.height, 30);
    EXPECT_EQ(dc.GetROP2(), qw::Rop2::CopyPen);
}

TEST_F(Markers, ResetPositionPlacesTheHandleAndTheFirstBox) {
    marker().ResetPosition();
    EXPECT_EQ(marker().handleX, 0);
    EXPECT_EQ(marker().handleY, 0);
    EXPECT_EQ(marker().boxX, 0);
    EXPECT_EQ(marker().boxY, 0);
    marker().SetPosition(6.0);
    marker().ResetPosition();
    EXPECT_EQ(marker().handleX, 600);
    EXPECT_EQ(marker().boxY, 360); // from the read-out, not reset again
}

TEST(MarkerSymbol, SizeFollowsTheDeviceResolution) {
    qw::RecordingContext at96({1000, 1000}, 96);
    {
        YAPlotMarker m(&at96);
        EXPECT_EQ(m.halfSize, 1);
        m.DrawAt({50, 60});
    }
    auto e = at96.Calls("Ellipse");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].points, (std::vector<qw::Point>{{49, 59}, {52, 62}})); // 3 by 3 pixels
    EXPECT_EQ(at96.GetPen(), qw::Pen{});
    EXPECT_FALSE(at96.GetBrush().hollow);

    // At 600 dpi, under a y-up mapping of 254 units per inch: half size 12
    // pixels, a box 25 pixels (about 10.6 units) across.
    qw::RecordingContext at600({5000, 5000}, 600);
    at600.SetMapMode(qw::MapMode::Anisotropic);
    at600.SetWindowExt({254, -254});
    at600.SetViewportExt({600, 600});
    YAPlotMarker m(&at600);
    EXPECT_EQ(m.halfSize, 12);
    m.DrawAt({100, -100});
    const qw::Rect box = m.lastBox;
    EXPECT_LE(box.left, 95);
    EXPECT_GE(box.right, 105);
    EXPECT_LT(box.top, box.bottom);
}

} // namespace
