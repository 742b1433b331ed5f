/*
 * Tests for the drawing-context layer. They cover MulDiv rounding; the worksheet mapping from
 * logical units to device pixels and back; window and viewport origins; the rules for each mapping
 * mode; the clip box under SaveDC and RestoreDC; pen and mode state; and what RecordingContext
 * stores for each drawing call. Most tests build a fresh RecordingContext and call
 * PrepareWorksheet with the same pixels per inch before converting any point, since the expected
 * pixels depend on that scale.
 */
#include "platform/gdi.h"
#include "platform/recording_dc.h"
#include "support/worksheet_mapping.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using qw::MapMode;
using qw::Point;
using qw::RecordingContext;
using qw::Rect;
using qw::Size;

using qwtest::PrepareWorksheet;

TEST(MulDiv, RoundsToNearestAndRefusesZeroAndOverflow) {
    // 10 times -50 is -500, and dividing by -100 gives exactly 5, so two negative signs give a
    // positive result.
    EXPECT_EQ(qw::MulDiv(10, -50, -100), 5);  // exact
    EXPECT_EQ(qw::MulDiv(1, 1, 2), 1);        // 0.5 rounds away from zero
    EXPECT_EQ(qw::MulDiv(-1, 1, 2), -1);      // -0.5 likewise
    EXPECT_EQ(qw::MulDiv(7, 1, 3), 2);        // 2.33
    EXPECT_EQ(qw::MulDiv(8, 1, 3), 3);        // 2.67
    EXPECT_EQ(qw::MulDiv(5, 5, 0), -1);       // zero divisor
    // INT_MAX times 2 is 4294967294, which no int can hold, so the failure value -1 comes back.
    EXPECT_EQ(qw::MulDiv(INT_MAX, 2, 1), -1); // beyond 32 bits
    // The product needs 62 bits; the quotient fits.
    EXPECT_EQ(qw::MulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX);
}

// At 254 units per inch, one logical unit is a tenth of a millimetre, and logical y grows upward,
// so a negative y maps to a positive pixel row.
TEST(Mapping, WorksheetUnitsToDeviceAndBackAtSeveralResolutions) {
    struct Case {
        int ppi;
        Point logical;
        // Worked example: 2600 * 110 / 254 = 1125.98, rounded to 1126.
        Point device; // hand-calculated: x * ppi / 254, -y * ppi / 254, rounded
    };
    const Case cases[] = {
        {110, {254, -254}, {110, 110}},     // one inch
        {110, {2600, -1900}, {1126, 823}},  // 1125.98, 822.83
        {110, {127, -127}, {55, 55}},       // exactly half an inch
        {110, {1, -1}, {0, 0}},             // 0.43 pixel
        {110, {-254, 254}, {-110, -110}},   // above and left of the page
        {96, {2600, -1900}, {983, 718}},    // 982.68, 718.11
        {300, {2600, -1900}, {3071, 2244}}, // 3070.87, 2244.09
        {254, {2600, -1900}, {2600, 1900}}, // one pixel per unit
    };
    for (const auto& c : cases) {
        // Each case gets a context of its own, so no scale from an earlier resolution carries
        // over.
        RecordingContext dc({4000, 4000}, c.ppi);
        PrepareWorksheet(dc, c.ppi);
        // The resolution and x are streamed so a failure names its case.
        EXPECT_EQ(dc.LPtoDP(c.logical), c.device) << c.ppi << " " << c.logical.x;
    }
    // Back from the device: 1126 * 254 / 110 = 2600.0, 823 * -254 / 110 = -1900.4.
    RecordingContext dc({4000, 4000}, 110);
    PrepareWorksheet(dc, 110);
    EXPECT_EQ(dc.DPtoLP(Point{1126, 823}), (Point{2600, -1900}));
    // 110 pixels at 110 per inch go back to exactly one inch, 254 units.
    EXPECT_EQ(dc.DPtoLP(Point{110, 110}), (Point{254, -254}));
    // One pixel is 2.31 units: 3 pixels are 6.93 units, rounded 7.
    EXPECT_EQ(dc.DPtoLPSize({3, 3}), (Size{7, 7}));
    // Sizes keep both signs positive, unlike LPtoDP, which flips y: 254 by 254 units is 110 by 110
    // pixels.
    EXPECT_EQ(dc.LPtoDPSize({254, 254}), (Size{110, 110}));
}

// The viewport origin is in pixels and the window origin in logical units; the window origin is
// taken away before scaling and the viewport origin added after.
TEST(Mapping, OriginsShiftBothWays) {
    RecordingContext dc({1000, 1000}, 110);
    PrepareWorksheet(dc, 110);
    dc.SetViewportOrg({-50, -20}); // scrolled by (50, 20) pixels
    EXPECT_EQ(dc.LPtoDP(Point{0, 0}), (Point{-50, -20}));
    EXPECT_EQ(dc.DPtoLP(Point{-50, -20}), (Point{0, 0}));
    dc.SetWindowOrg({100, -100});
    // Logical (354, -354) lies one inch right of and below the window origin.
    EXPECT_EQ(dc.LPtoDP(Point{354, -354}), (Point{60, 90}));
    EXPECT_EQ(dc.DPtoLP(Point{60, 90}), (Point{354, -354}));
}

// In text mode one unit is one pixel and extents can't be set; anisotropic mode refuses a zero
// extent and keeps the old one.
TEST(Mapping, TextModeIgnoresExtentsAndZeroExtentsAreRefused) {
    RecordingContext dc;
    EXPECT_FALSE(dc.SetWindowExt({10, 10}));
    EXPECT_EQ(dc.LPtoDP(Point{7, 9}), (Point{7, 9}));
    dc.SetMapMode(MapMode::Anisotropic);
    EXPECT_FALSE(dc.SetWindowExt({0, 10}));
    EXPECT_FALSE(dc.SetViewportExt({10, 0}));
    // The refused call left the 1 by 1 extent in place, so points still map one to one.
    EXPECT_EQ(dc.GetWindowExt(), (Size{1, 1}));
    EXPECT_EQ(dc.LPtoDP(Point{7, 9}), (Point{7, 9}));
}

TEST(Mapping, HugeCoordinatesSaturateInsteadOfWrapping) {
    RecordingContext dc;
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt({1, 1});
    dc.SetViewportExt({1000, -1000});
    // INT_MAX * 1000 and INT_MIN * -1000 are both far above INT_MAX, so both coordinates clamp
    // there instead of wrapping negative.
    Point d = dc.LPtoDP(Point{INT_MAX, INT_MIN});
    EXPECT_EQ(d.x, INT_MAX);
    EXPECT_EQ(d.y, INT_MAX);
}

// A surface of 1126 by 823 pixels at 110 per inch is 2600 by 1900 units, and with y growing upward
// it spans y from -1900 to 0.
TEST(ClipBox, IsTheSurfaceOrTheClipRectangleInLogicalUnits) {
    RecordingContext dc({1126, 823}, 110);
    PrepareWorksheet(dc, 110);
    EXPECT_EQ(dc.GetClipBox(), (Rect{0, -1900, 2600, 0})); // normalised, y up
    // Saving first lets RestoreDC bring back the unclipped surface.
    dc.SaveDC();
    dc.IntersectClipRect({0, -254, 254, 0});
    EXPECT_EQ(dc.GetClipBox(), (Rect{0, -254, 254, 0}));
    // Each intersection narrows the current clip, so a second rectangle that misses the first
    // leaves nothing.
    dc.IntersectClipRect({500, -600, 600, -500}); // disjoint: nothing is left
    EXPECT_TRUE(qw::IsRectEmpty(dc.GetClipBox()));
    ASSERT_TRUE(dc.RestoreDC());
    EXPECT_EQ(dc.GetClipBox(), (Rect{0, -1900, 2600, 0}));
    // Only one state was saved, so the second restore has nothing to pop.
    EXPECT_FALSE(dc.RestoreDC());
}

// A new context starts with Pen{}, Text mode and CopyPen; the saved state covers the pen, the
// mapping mode and the raster mode together.
TEST(DeviceContextState, SelectionsReturnTheOldObjectAndSaveRestoreCoversThem) {
    RecordingContext dc;
    qw::Pen red{qw::PenDash, 3, qw::MakeRGB(255, 0, 0)};
    qw::Pen old = dc.SelectPen(red);
    EXPECT_EQ(old, qw::Pen{});
    dc.SaveDC();
    dc.SelectPen(qw::Pen{});
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetROP2(qw::Rop2::NotXorPen);
    dc.RestoreDC();
    EXPECT_EQ(dc.GetPen(), red);
    EXPECT_EQ(dc.GetMapMode(), MapMode::Text);
    EXPECT_EQ(dc.GetROP2(), qw::Rop2::CopyPen);
    // MakeRGB puts red in the low byte, 0x00BBGGRR, so (1, 2, 3) packs to 0x030201.
    EXPECT_EQ(qw::MakeRGB(1, 2, 3), 0x030201u);
}

// Each drawing call is stored with the pen, brush and text alignment in force when it was made,
// and its points stay in logical units.
TEST(RecordingContext, RecordsFiguresWithTheirStateInLogicalUnits) {
    RecordingContext dc;
    dc.SelectPen({qw::PenDot, 1, 0x0000FF});
    // MoveTo records no figure; it only sets the start point for the next LineTo.
    dc.MoveTo({10, 10});
    dc.LineTo({50, 50});
    dc.LineTo({50, 50}); // zero length is still a call; the backend paints nothing
    dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle({0, 10, 20, 0});
    dc.SetTextAlign(qw::TextAlignRight | qw::TextAlignBaseline);
    dc.TextOut({5, 6}, "abc");
    dc.TextOut({5, 6}, ""); // empty text draws nothing
    const std::vector<std::string> expect = {"Line (10,10)-(50,50)", "Line (50,50)-(50,50)",
                                             "Rectangle (0,10)-(20,0)", "Text (5,6) \"abc\""};
    EXPECT_EQ(dc.Summary(), expect);
    // Entries 0, 2 and 3 are the first line, the rectangle and the text.
    EXPECT_EQ(dc.Calls()[0].pen.style, qw::PenDot);
    EXPECT_TRUE(dc.Calls()[2].brush.hollow);
    EXPECT_EQ(dc.Calls()[3].textAlign, qw::TextAlignRight | qw::TextAlignBaseline);
    // The position is where the last LineTo ended; the rectangle and the text leave it there.
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{50, 50}));
}

// A positive height is the cell height; a negative one is the em height. Advance is half the cell,
// the ascent four fifths of it, and internal leading is the cell minus the em.
TEST(RecordingContext, TextModelFollowsTheCellHeight) {
    RecordingContext dc;
    qw::Font f;
    f.height = 30; // cell height 30: advance 15, ascent 24, descent 6, em 25
    dc.SelectFont(f);
    // Three characters at an advance of 15 each make a width of 45.
    EXPECT_EQ(dc.GetTextExtent("abc"), (Size{45, 30}));
    EXPECT_EQ(dc.GetTextExtent("\xC2\xB5H"), (Size{30, 30})); // two characters in three bytes
    qw::TextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(m.height, 30);
    EXPECT_EQ(m.ascent, 24);
    EXPECT_EQ(m.descent, 6);
    EXPECT_EQ(m.internalLeading, 5);
    // An em of 25 gives back the same 30-unit cell, so the metrics match the positive case.
    f.height = -25; // em 25: cell 30
    dc.SelectFont(f);
    EXPECT_EQ(dc.GetTextMetrics().height, 30);
    EXPECT_EQ(dc.GetTextMetrics().internalLeading, 5);
}

// NormalizeRect orders the edges; UnionRect ignores an empty side; PtInRect treats the rectangle
// as half-open.
TEST(Rectangles, NormaliseUnionAndMembership) {
    EXPECT_EQ(qw::NormalizeRect({10, 5, 0, -5}), (Rect{0, -5, 10, 5}));
    EXPECT_EQ(qw::UnionRect({0, 0, 10, 10}, {5, -5, 20, 5}), (Rect{0, -5, 20, 10}));
    EXPECT_EQ(qw::UnionRect({}, {1, 2, 3, 4}), (Rect{1, 2, 3, 4}));
    // Left and top edges inside, right and bottom edges outside.
    EXPECT_TRUE(qw::PtInRect({0, 0, 10, 10}, {0, 0}));
    EXPECT_FALSE(qw::PtInRect({0, 0, 10, 10}, {10, 5}));
    EXPECT_FALSE(qw::PtInRect({0, 0, 10, 10}, {5, 10}));
}

} // namespace
