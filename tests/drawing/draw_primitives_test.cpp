#include "drawing/draw_primitives.h"
#include "drawing/drawing_test_support.h"
#include "drawing/worksheet.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

namespace {

using drawtest::Loaded;
using drawtest::Put16;
using drawtest::Put32;
using drawtest::Stored;
using drawtest::Text;
using drawtest::TextError;
using qw::Point;
using qw::Rect;

TEST(DrawLine, BoundsWidenThinLinesAndHitTestUsesTheDistance) {
    DrawLine vertical({0, 0}, {0, 100}, qw::PenSolid);
    EXPECT_EQ(vertical.bounds, (Rect{-5, 0, 5, 100}));
    EXPECT_TRUE(vertical.HitTest({4, 50}, 2));  // 4 from the line, less than 2 + 5
    EXPECT_FALSE(vertical.HitTest({7, 50}, 2)); // outside the bounds
    // A diagonal: (30, 10) lies 20 / sqrt(2) = 14.1 from y = x.
    DrawLine diagonal({0, 0}, {100, 100}, qw::PenSolid);
    EXPECT_TRUE(diagonal.HitTest({30, 10}, 10));
    EXPECT_FALSE(diagonal.HitTest({30, 10}, 9));
    // A line of one point still has a box to click.
    DrawLine dot({7, 7}, {7, 7}, qw::PenSolid);
    EXPECT_EQ(dot.bounds, (Rect{2, 2, 12, 12}));
    EXPECT_TRUE(dot.HitTest({7, 7}, 0));
}

TEST(Line2d, NormalisedThroughTwoPoints) {
    Line2d l;
    EXPECT_TRUE(l.Set({0, 0}, {10, 0}));
    EXPECT_DOUBLE_EQ(l.a, 0);
    EXPECT_DOUBLE_EQ(l.b, 1);
    EXPECT_DOUBLE_EQ(l.c, 0);
    EXPECT_FALSE(l.Set({3, 4}, {3, 4}));
    EXPECT_DOUBLE_EQ(l.a, 0);
    EXPECT_DOUBLE_EQ(l.b, 0);
    EXPECT_DOUBLE_EQ(l.c, 0);
}

TEST(DrawLine, ArrowHeadsSitAtTheLeftEndWhateverWasDrawnFirst) {
    struct Case {
        Point start, end;
        int flags;
        std::vector<std::vector<Point>> heads; // tip first; by hand from L = 25 (40), W = 7 (11)
    };
    const Case cases[] = {
        // Drawn right to left: the Start head is still at (0, 0), pointing left.
        {{100, 0}, {0, 0}, kArrowStart | 1, {{{0, 0}, {25, 7}, {25, -7}}}},
        {{0, 0}, {100, 0}, kArrowEnd | 1, {{{100, 0}, {75, -7}, {75, 7}}}},
        // Centred at 50: tip 50 + 12.5 -> 63, base 50 - 12.5 = 37.5 -> 38.
        {{0, 0}, {100, 0}, kArrowMid | 1, {{{63, 0}, {38, -7}, {38, 7}}}},
        {{0, 0}, {100, 0}, kArrowMidReversed | 1, {{{38, 0}, {63, 7}, {63, -7}}}}, // -12.5 -> -12
        // Vertical: Start is the lower end. Large heads: 40 and 11.
        {{0, 100}, {0, 0}, kArrowStart | kArrowLarge | 1, {{{0, 0}, {-11, 40}, {11, 40}}}},
    };
    for (const auto& c : cases) {
        DrawLine line(c.start, c.end, qw::PenSolid);
        line.flags = c.flags;
        EXPECT_EQ(line.ArrowHeads(), c.heads) << c.flags;
    }
}

TEST(DrawLine, ZeroLengthArrowDrawsTheLineWithoutHeads) {
    DrawLine line({5, 5}, {5, 5}, qw::PenSolid);
    line.flags = kArrowStart | kArrowEnd | kArrowMid | 1;
    EXPECT_TRUE(line.ArrowHeads().empty());
    qw::RecordingContext dc;
    line.Draw(dc, false);
    EXPECT_EQ(dc.Calls("Polygon").size(), 0u);
    EXPECT_EQ(dc.Calls("Line").size(), 1u);
}

TEST(DrawLine, DrawUsesItsPenAndFillsHeadsInItsColour) {
    DrawLine line({0, 0}, {100, 0}, qw::PenDash);
    line.flags = kArrowEnd | 3;
    line.colour = 0x0000FF;
    qw::RecordingContext dc;
    line.Draw(dc, false);
    ASSERT_EQ(dc.Calls().size(), 2u);
    EXPECT_EQ(dc.Calls()[0].ToString(), "Line (0,0)-(100,0)");
    EXPECT_EQ(dc.Calls()[0].pen, (qw::Pen{qw::PenDash, 3, 0x0000FF}));
    EXPECT_EQ(dc.Calls()[1].ToString(), "Polygon (100,0)-(75,-7)-(75,7)");
    EXPECT_EQ(dc.Calls()[1].brush, qw::Brush::Solid(0x0000FF));
    EXPECT_EQ(dc.GetPen(), qw::Pen{}); // put back
    dc.Clear();
    line.Draw(dc, true); // erasing paints in the window colour
    EXPECT_EQ(dc.Calls()[0].pen.colour, qw::SystemWindowColour());
    EXPECT_EQ(dc.Calls()[1].brush.colour, qw::SystemWindowColour());
}

TEST(DrawLine, RecordAndTextForm) {
    DrawLine line({0, 0}, {100, -50}, qw::PenSolid);
    std::vector<std::uint8_t> expect;
    Put16(expect, 1);
    for (std::int64_t v : {0, 0, 100, -50, 1, 0, 0}) Put32(expect, v);
    EXPECT_EQ(Stored(line), expect);
    EXPECT_EQ(Text(line), "{1 {x:0,y:0}{x:100,y:-50}1 0 0}");

    line.flags = kArrowMid | 2;
    line.colour = 0xFF00FF;
    line.penStyle = qw::PenDot;
    for (const auto& copy : {Loaded(Stored(line)), drawtest::FromText(Text(line))}) {
        auto* l = dynamic_cast<DrawLine*>(copy.get());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->start, line.start);
        EXPECT_EQ(l->end, line.end);
        EXPECT_EQ(l->flags, line.flags);
        EXPECT_EQ(l->colour, line.colour);
        EXPECT_EQ(l->penStyle, line.penStyle);
        EXPECT_EQ(l->bounds, line.bounds);
    }
    EXPECT_EQ(TextError("{1 {x:0,y:0}{x:100,y:-50}1 0 0]"), "Line");
    EXPECT_EQ(TextError("{1 {x:0,y:0}{x:100,y:-50}1 zero 0}"), "Line");
    EXPECT_EQ(TextError("{1 {x:0,y:0}{x:100,y:-50}1 0 -1}"), "Line"); // colours are unsigned
    EXPECT_EQ(TextError("{1 {x:0,y:0}[x:100,y:-50]1 0 0}"), "point");

    // A record cut short in its points.
    auto bytes = Stored(line);
    bytes.resize(8);
    qw::Archive ar(bytes);
    EXPECT_THROW(LoadDrawObject(ar), qw::ArchiveError);
}

TEST(DrawLine, HandlesDumpHighlightAndAssign) {
    DrawLine line({0, 0}, {10, 0}, qw::PenSolid);
    line.DragHandle(3, {5, 5}); // the whole line follows its start
    EXPECT_EQ(line.start, (Point{5, 5}));
    EXPECT_EQ(line.end, (Point{15, 5}));
    line.MoveHandle(2, {15, 25});
    EXPECT_EQ(line.bounds, (Rect{5, 5, 15, 25}));
    Point both[2];
    line.GetHandlePoints(3, both, 2);
    EXPECT_EQ(both[1], (Point{15, 25}));
    EXPECT_EQ(line.Dump(false), "DrawLine from (5, 5) to (15, 25)\n");
    EXPECT_EQ(line.Dump(true), "B(5, 5, 15, 25) - DrawLine from (5, 5) to (15, 25)\n");
    line.ToggleHighlight();
    EXPECT_EQ(line.colour, 0xFF00FFu);
    line.ToggleHighlight();
    EXPECT_EQ(line.colour, 0u);

    CYADoc sheet;
    auto copy = line.Clone(true);
    EXPECT_FALSE(line.AssignFrom(*copy, &sheet));
    EXPECT_FALSE(sheet.IsModified());
    copy->Offset({10, -5});
    EXPECT_TRUE(line.AssignFrom(*copy, &sheet));
    EXPECT_TRUE(sheet.IsModified());
    EXPECT_EQ(line.start, (Point{15, 0}));
    EXPECT_EQ(line.bounds, (Rect{15, 0, 25, 20}));
    DrawDot other({0, 0}, 3);
    EXPECT_FALSE(line.AssignFrom(other, &sheet)); // another class is ignored
}

TEST(DrawPolyLine, BoundsHandlesAndDrawing) {
    DrawPolyLine poly({{0, 0}, {100, 0}, {100, 50}}, 2, qw::PenDot, 0x00FF00);
    EXPECT_EQ(poly.bounds, (Rect{0, 0, 100, 50}));
    DrawPolyLine flat({{0, 0}, {100, 0}});
    EXPECT_EQ(flat.bounds, (Rect{0, -1, 100, 1})); // height below 2: widened by 1
    EXPECT_TRUE(poly.IsInsideRect({0, 0, 101, 51}));
    EXPECT_FALSE(poly.IsInsideRect({0, 0, 100, 51}));
    poly.MoveHandle(1, {120, -10});
    EXPECT_EQ(poly.bounds, (Rect{0, -10, 120, 50}));
    poly.MoveHandle(7, {0, 0}); // no such point: ignored
    EXPECT_EQ(poly.Dump(false), "DrawPolyLine with 3 points: (0, 0) (120, -10) (100, 50) \n");
    qw::RecordingContext dc;
    poly.Draw(dc, false);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].ToString(), "Polyline (0,0)-(120,-10)-(100,50)");
    EXPECT_EQ(dc.Calls()[0].pen, (qw::Pen{qw::PenDot, 2, 0x00FF00}));
    EXPECT_EQ(poly.CreateHandles(nullptr, false), 5);
}

TEST(DrawPolyLine, RecordAndTextForm) {
    DrawPolyLine poly({{0, 0}, {10, -20}}, 1, 0, 255);
    std::vector<std::uint8_t> expect;
    Put16(expect, 2);
    for (std::int64_t v : {2, 0, 0, 10, -20, 1, 0, 255}) Put32(expect, v);
    EXPECT_EQ(Stored(poly), expect);
    EXPECT_EQ(Text(poly), "{2 2 {x:0,y:0}{x:10,y:-20}1 0 255}");
    auto loaded = Loaded(expect);
    auto* p = dynamic_cast<DrawPolyLine*>(loaded.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 2);
    EXPECT_EQ(p->points.Size(), 2);
    EXPECT_EQ(p->points[1], (Point{10, -20}));
    EXPECT_EQ(p->colour, 255u);
    auto read = drawtest::FromText(Text(poly));
    EXPECT_EQ(read->Dump(true), poly.Dump(true));

    EXPECT_EQ(TextError("{2 2 {x:0,y:0}{x:10,y:-20}1 0 255]"), "Polyline");
    EXPECT_EQ(TextError("{2 0 1 0 0}"), "Polyline");  // no points
    EXPECT_EQ(TextError("{2 -3 1 0 0}"), "Polyline"); // negative count
    // A count far above what the text holds fails on the missing points
    // instead of allocating for them.
    EXPECT_EQ(TextError("{2 1000000 {x:0,y:0}1 0 0}"), "point");
}

TEST(DrawPolyLine, RecordsWithoutPointsOrWithTooManyAreRefused) {
    for (std::int64_t count : {0, -1, 3, 1 << 30}) {
        std::vector<std::uint8_t> bytes;
        Put16(bytes, 2);
        Put32(bytes, count);
        for (std::int64_t v : {5, 5, 1, 0, 0}) Put32(bytes, v); // one point, then the pen
        qw::Archive ar(bytes);
        EXPECT_THROW(LoadDrawObject(ar), qw::ArchiveError) << count;
    }
}

// Coordinates from a damaged file beyond the drawing range are refused when
// read: the bounds are computed in int and would overflow. The first case is
// what the fuzzer found in a schematic cell (a line from 1879113678 to
// -2112593548, whose width overflowed); the last two sit on the limit.
TEST(DrawRecords, CoordinatesBeyondTheDrawingRangeAreRefused) {
    struct Case {
        int code;
        std::vector<std::int64_t> fields;
        bool loads;
    };
    const std::int64_t big = kMaxDrawCoordinate + 1LL;
    const Case cases[] = {
        {1, {1879113678, 0, -2112593548, 0, 1, 0, 0}, false},
        {1, {0, 0, 0, -big, 1, 0, 0}, false},
        {2, {2, 0, 0, big, 0, 1, 0, 0}, false}, // count, two points, then the pen
        {2, {1, 0, 0, -big, 0, 0}, false},      // a pen width out of range
        {4, {0, 0, big, 10, 1, 0, 0}, false},   // rectangle frame, pen
        {1, {-kMaxDrawCoordinate, 0, kMaxDrawCoordinate, 0, 1, 0, 0}, true},
        {4,
         {-kMaxDrawCoordinate, -kMaxDrawCoordinate, kMaxDrawCoordinate, kMaxDrawCoordinate, 1, 0, 0},
         true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        Put16(bytes, c.code);
        for (std::int64_t v : c.fields) Put32(bytes, v);
        qw::Archive ar(bytes);
        if (c.loads) {
            auto object = LoadDrawObject(ar);
            ASSERT_NE(object, nullptr) << c.code;
            EXPECT_TRUE(ar.AtEnd()) << c.code;
        } else {
            EXPECT_THROW(LoadDrawObject(ar), qw::ArchiveError) << c.code << " " << c.fields[0];
        }
    }
}

TEST(DrawDot, BoundsDrawingAndForms) {
    DrawDot zero({10, 10}, 0);
    EXPECT_EQ(zero.bounds, (Rect{9, 9, 11, 11})); // 2 x 2
    DrawDot dot({10, -20}, 3, 255);
    EXPECT_EQ(dot.bounds, (Rect{7, -23, 13, -17}));
    EXPECT_EQ(Text(dot), "{10 {x:10,y:-20}3 255 }");
    std::vector<std::uint8_t> expect;
    Put16(expect, 10);
    for (std::int64_t v : {10, -20, 3, 255}) Put32(expect, v);
    EXPECT_EQ(Stored(dot), expect);
    for (const auto& copy : {Loaded(expect), drawtest::FromText("{10 {x:10,y:-20}3 255 }")}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Dump(true), "B(7, -23, 13, -17) - DrawDot at (10, -20) rad 3\n");
    }
    EXPECT_EQ(TextError("{10 {x:10,y:-20}3 255 ]"), "Polyline"); // the dot's word is "Polyline"

    qw::RecordingContext dc;
    dot.Draw(dc, false);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].ToString(), "Ellipse (7,-23)-(13,-17)");
    EXPECT_EQ(dc.Calls()[0].brush, qw::Brush::Solid(255));
    EXPECT_EQ(dc.Calls()[0].pen.colour, 255u);

    // The handle is the whole dot: its rectangle, and moving it moves the centre.
    Point r[2];
    dot.GetHandlePoints(1, r, 2);
    EXPECT_EQ(r[0], (Point{7, -23}));
    EXPECT_EQ(r[1], (Point{13, -17}));
    dot.MoveHandle(1, {200, -100});
    EXPECT_EQ(dot.bounds, (Rect{197, -103, 203, -97}));
}

} // namespace
