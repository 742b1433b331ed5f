/*
 * Checks the rectangle and text drawing objects against a recording device context that logs each
 * call, so tests compare call summaries rather than pixels. Both objects are taken through
 * placing, handles, drawing, their binary and text records, and assigning back from a clone into a
 * sheet. The text tests add font roles, line splitting and layout around an anchor.
 */
#include "drawing/draw_rectangle.h"
#include "drawing/draw_text.h"
#include "drawing/drawing_test_support.h"
#include "drawing/worksheet.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

namespace {

using drawtest::Put16;
using drawtest::Put32;
using drawtest::Stored;
using drawtest::Text;
using drawtest::TextError;
using qw::Point;
using qw::Rect;

TEST(DrawOptions, Defaults) {
    YADrawOptions o;
    EXPECT_EQ(o.penWidth, 1);
    EXPECT_EQ(o.lineColour, 0u);
    EXPECT_EQ(o.lineStyle, qw::PenSolid);
    EXPECT_EQ(o.textFlags, kTextLeft | kTextBottom);
    EXPECT_EQ(o.dotRadius, 3);
    EXPECT_EQ(o.worksheet, nullptr);
}

// Handle 6 sets the top-left corner and handle 3 the opposite one, but that corner is stored one
// unit further right and lower: (300, 0) becomes right 301, bottom -1.
TEST(DrawRectangle, PlacedCornerToCornerWithTheFrameOffByOne) {
    YADrawRectangle r(YADrawOptions{});
    r.SetHandlePoint(6, {0, 90});
    r.SetHandlePoint(3, {300, 0});
    EXPECT_EQ(r.frame, (Rect{0, 90, 301, -1}));
    // Bounds list the lower y first and reach one unit past the frame's right and bottom, so (0,
    // 90, 301, -1) gives (0, -2, 302, 90).
    r.RecalcBounds();
    EXPECT_EQ(r.bounds, (Rect{0, -2, 302, 90}));
    r.ToggleHighlight();
    EXPECT_EQ(r.lineColour, 0xFF00FFu);
    r.ToggleHighlight();
    EXPECT_EQ(r.lineColour, 0u);
}

// Only a band of the tolerance either side of the bounds' edges hits: the left edge at x 0 answers
// from -5 to 5, so -6, 6 and the centre all miss.
TEST(DrawRectangle, HitsTheOutlineOnly) {
    YADrawRectangle r;
    r.SetRect({0, 0, 999, -1001}); // bounds (0, -1002, 1000, 0)
    const struct {
        Point p;
        bool hit;
    } cases[] = {
        {{500, -500}, false},                    // the centre
        {{0, -500}, true},                       // on the left edge
        {{-3, -500}, true},                      // within the tolerance outside
        {{-6, -500}, false},                     // beyond it
        {{5, -500}, true},                       // within the tolerance inside
        {{6, -500}, false},    {{500, 2}, true}, // over the top edge
        {{1005, -1002}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(r.HitTest(c.p, 5), c.hit) << c.p.x << "," << c.p.y;
}

// Handles 1 to 3 run along the bottom from left to right, 4 and 5 are the side midpoints, and 6 to
// 8 run along the top. Midpoints use integer division, so (100 + -1) / 2 gives 49. Handle 9
// answers two corners.
TEST(DrawRectangle, HandlesNamePointsOfTheFrame) {
    YADrawRectangle r;
    r.SetRect({0, 100, 201, -1}); // left 0, top 100, right 201, bottom -1
    const struct {
        int type;
        Point point;
    } points[] = {{1, {0, -1}},   {2, {100, -1}}, {3, {201, -1}},  {4, {0, 49}},
                  {5, {201, 49}}, {6, {0, 100}},  {7, {100, 100}}, {8, {201, 100}}};
    for (const auto& c : points) {
        Point p;
        r.GetHandlePoints(c.type, &p, 1);
        EXPECT_EQ(p, c.point) << c.type;
    }
    Point whole[2];
    r.GetHandlePoints(9, whole, 2);
    EXPECT_EQ(whole[0], (Point{0, 100}));
    EXPECT_EQ(whole[1], (Point{201, -1}));

    // Handle 2 ignores x; handle 8 sets both right and top.
    r.DragHandle(2, {55, -50}); // bottom only
    EXPECT_EQ(r.frame, (Rect{0, 100, 201, -50}));
    r.DragHandle(8, {300, 150});
    EXPECT_EQ(r.frame, (Rect{0, 150, 300, -50}));
    // A 300 by 200 frame moved to top-left (10, 20) ends at (310, -180).
    r.MoveHandle(9, {10, 20}); // moves, keeping the size
    EXPECT_EQ(r.frame, (Rect{10, 20, 310, -180}));
    EXPECT_EQ(r.bounds, (Rect{10, -181, 311, 20}));
    r.Offset({-10, -20});
    EXPECT_EQ(r.frame, (Rect{0, 0, 300, -200}));
}

// Four lines go clockwise from the top-left corner, each drawn with the rectangle's pen.
TEST(DrawRectangle, DrawsItsOutlineWithLines) {
    YADrawRectangle r;
    r.SetRect({0, 90, 300, 0});
    r.penWidth = 2;
    r.penStyle = qw::PenDash;
    qw::RecordingContext dc;
    r.Draw(dc, false);
    const std::vector<std::string> expect = {"Line (0,90)-(300,90)", "Line (300,90)-(300,0)",
                                             "Line (300,0)-(0,0)", "Line (0,0)-(0,90)"};
    EXPECT_EQ(dc.Summary(), expect);
    EXPECT_EQ(dc.Calls()[0].pen, (qw::Pen{qw::PenDash, 2, 0}));
}

// Both forms hold the type code 4, then the frame and three numbers; the record writes a 16-bit
// code and seven int32 values. Either loader must restore the colour and style changed after
// writing.
TEST(DrawRectangle, RecordTextFormAndAssign) {
    YADrawRectangle r;
    r.SetRect({0, 90, 300, 0});
    EXPECT_EQ(Text(r), "{4 {l:0,t:90,r:300,b:0}1 0 0 }");
    std::vector<std::uint8_t> expect;
    Put16(expect, 4);
    for (std::int64_t v : {0, 90, 300, 0, 1, 0, 0}) Put32(expect, v);
    EXPECT_EQ(Stored(r), expect);
    r.lineColour = 0x123456;
    r.penStyle = qw::PenDot;
    for (const auto& copy : {drawtest::Loaded(Stored(r)), drawtest::FromText(Text(r))}) {
        auto* c = dynamic_cast<YADrawRectangle*>(copy.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->frame, r.frame);
        EXPECT_EQ(c->bounds, r.bounds);
        EXPECT_EQ(c->lineColour, r.lineColour);
        EXPECT_EQ(c->penStyle, r.penStyle);
    }
    // A wrong closing bracket fails the object as a whole, while parentheses around the frame fail
    // the rect part.
    EXPECT_EQ(TextError("{4 {l:0,t:90,r:300,b:0}1 0 0 ]"), "cptText");
    EXPECT_EQ(TextError("{4 (l:0,t:90,r:300,b:0)1 0 0 }"), "rect");
    EXPECT_EQ(r.Dump(false), "DrawRectangle (0, 90, 300, 0)\n");

    // An unchanged clone assigns as no change. Once the clone takes new colours, the assignment
    // copies them and marks the sheet modified.
    CYADoc sheet;
    auto copy = r.Clone(true);
    EXPECT_FALSE(r.AssignFrom(*copy, &sheet));
    EXPECT_FALSE(sheet.IsModified());
    YADrawOptions options;
    options.lineColour = 0xFF;
    copy->OnViewCommand(ViewCommand::ApplyColours, 0, &options);
    EXPECT_TRUE(r.AssignFrom(*copy, &sheet));
    EXPECT_EQ(r.lineColour, 0xFFu);
    EXPECT_TRUE(sheet.IsModified());
}

// Each test holds a FontManagerScope for its whole run, and the tests read its roles through
// YAFontManager::Instance.
class DrawTextTest : public ::testing::Test {
protected:
    drawtest::FontManagerScope fonts;
};

// Roles 0, 2 and 4 are 20, 30 and 50 high. Role 9 has none, so a text given it draws in the
// default GUI font.
TEST_F(DrawTextTest, FontRolesComeFromTheManager) {
    const YAFontManager& m = *YAFontManager::Instance();
    ASSERT_NE(m.GetFont(2), nullptr);
    EXPECT_EQ(m.GetFont(2)->height, 30);
    EXPECT_EQ(m.GetFont(2)->face, "Arial");
    EXPECT_EQ(m.GetFont(0)->height, 20);
    EXPECT_EQ(m.GetFont(4)->height, 50);
    EXPECT_EQ(m.GetFont(9), nullptr);
    EXPECT_EQ(m.fonts.Count(), 9);
    EXPECT_EQ(m.fonts.head->roleId, 8); // each new role went to the front
    EXPECT_EQ(m.fonts.head->name, "Chip Pin Number");

    YADrawText text({0, 0}, "x", kTextLeft | kTextBottom, 0, 9);
    EXPECT_FALSE(text.font.has_value()); // drawn in the default font
    qw::RecordingContext dc;
    text.Draw(dc, false);
    EXPECT_EQ(dc.Calls("Text").at(0).font, qw::DefaultGuiFont());
}

// Runs of breaks collapse into one, "\r\n" counts as a single break, and a leading break leaves an
// empty first line.
TEST_F(DrawTextTest, LinesAreCutAtRunsOfBreaks) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(YADrawText::SplitLines("a\n\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(YADrawText::SplitLines("a\r\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(YADrawText::SplitLines("\nb"), (Lines{"", "b"}));
    EXPECT_EQ(YADrawText::SplitLines("ab"), (Lines{"ab"}));
}

// The recording context measures a cell of h units as h high and h / 2 per
// character; role 2 is 30 high, so a character is 15 wide.
TEST_F(DrawTextTest, LayoutPlacesTheBlockByTheAnchor) {
    struct Case {
        int flags;
        std::string text;
        Rect bounds;
    };
    // "abcd" measures 60 by 30. Bottom puts anchor y 200 on the lower edge (200 to 230), top hangs
    // the block to 170 to 200, and middle centres it. Centre and right move x left by half or all
    // of the width, giving 70 to 130 or 40 to 100.
    const Case cases[] = {
        {kTextLeft | kTextBottom, "abcd", {100, 200, 160, 230}},    // 60 x 30 standing on y 200
        {kTextCentre | kTextTop, "abcd", {70, 170, 130, 200}},      // hangs below
        {kTextRight | kTextMiddle, "abcd", {40, 185, 100, 215}},    // centred on y
        {kTextLeft | kTextBottom, "a\n\nbb", {100, 200, 130, 260}}, // two lines, 30 wide
        {kTextLeft | kTextTop, "\nb", {100, 140, 115, 200}},        // an empty first line
        {kTextLeft | kTextSingleLine, "abcd", {100, 200, 160, 230}},
        {0, "ab", {100, 200, 130, 230}}, // no flags: left, standing on the anchor
    };
    for (const auto& c : cases) {
        YADrawText text({100, 200}, c.text, c.flags);
        // Measuring validates the bounds and must put back the context's font.
        EXPECT_FALSE(text.AreBoundsValid());
        qw::RecordingContext dc;
        text.UpdateBounds(dc);
        EXPECT_EQ(text.bounds, c.bounds) << c.text << " " << c.flags;
        EXPECT_TRUE(text.AreBoundsValid());
        EXPECT_EQ(dc.GetFont(), qw::DefaultGuiFont()); // the font was put back
    }
}

TEST_F(DrawTextTest, LineHeightNeverShrinks) {
    YADrawText text({0, 0}, "a\nb", kTextLeft | kTextTop, 0, 4); // role 4: 50 high
    qw::RecordingContext dc;
    text.UpdateBounds(dc);
    EXPECT_EQ(text.lineHeight, 50);
    text.SetFontRole(0); // 20 high
    text.UpdateBounds(dc);
    // The width follows the new font, 10 for "a", but the height keeps two lines of 50.
    EXPECT_EQ(text.lineHeight, 50);
    EXPECT_EQ(text.bounds, (Rect{0, -100, 10, 0}));
}

TEST_F(DrawTextTest, DrawWritesEachLineFromTheUpperEdge) {
    YADrawText text({100, 200}, "ab\ncd\n\nef", kTextLeft | kTextBottom, 0x0000FF);
    qw::RecordingContext dc;
    text.Draw(dc, false);
    // Three lines of 30: bounds (100, 200, 130, 290); lines at y 290 and 260,
    // the empty run counting as one break.
    const std::vector<std::string> expect = {"Text (100,290) \"ab\"", "Text (100,260) \"cd\"",
                                             "Text (100,230) \"ef\""};
    EXPECT_EQ(dc.Summary(), expect);
    // Lines go out top-aligned, with a transparent background, in the text colour; a highlighted
    // draw uses the system window colour instead.
    const auto& call = dc.Calls()[0];
    EXPECT_EQ(call.textAlign, qw::TextAlignLeft | qw::TextAlignTop);
    EXPECT_EQ(call.bkMode, qw::BkMode::Transparent);
    EXPECT_EQ(call.textColour, 0x0000FFu);
    EXPECT_EQ(call.font.height, 30);
    dc.Clear();
    text.Draw(dc, true);
    EXPECT_EQ(dc.Calls()[0].textColour, qw::SystemWindowColour());
    // The single-line form is drawn in one piece at the upper left.
    YADrawText one({0, 0}, "a\nb", kTextLeft | kTextTop | kTextSingleLine);
    dc.Clear();
    one.Draw(dc, false);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].ToString(), "Text (0,0) \"a\nb\"");
}

TEST_F(DrawTextTest, RecordAndTextForm) {
    YADrawText text({10, 20}, "Hello", 33);
    text.flags = 33; // as after drawing
    EXPECT_EQ(Text(text), "{3 {x:10,y:20}{5 Hello}33 0 2}");
    // The string goes out as a length byte then its characters, between the anchor's two int32
    // values and three more.
    std::vector<std::uint8_t> expect;
    Put16(expect, 3);
    Put32(expect, 10);
    Put32(expect, 20);
    expect.push_back(5);
    for (char c : std::string("Hello")) expect.push_back(static_cast<std::uint8_t>(c));
    for (std::int64_t v : {33, 0, 2}) Put32(expect, v);
    EXPECT_EQ(Stored(text), expect);

    // Both loaders must bring back these later changes except the bounds, and the font is looked
    // up again from role 5, 30 high.
    text.bounds = {1, 2, 3, 4};
    text.text = "two {braced}\nlines";
    text.textColour = 0xABCDEF;
    text.SetFontRole(5);
    for (const auto& copy : {drawtest::Loaded(Stored(text)), drawtest::FromText(Text(text))}) {
        auto* t = dynamic_cast<YADrawText*>(copy.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text, text.text);
        EXPECT_EQ(t->anchor, text.anchor);
        EXPECT_EQ(t->textColour, text.textColour);
        EXPECT_EQ(t->fontRole, 5);
        ASSERT_TRUE(t->font.has_value());
        EXPECT_EQ(t->font->height, 30);
        // Measured again before it is first drawn.
        EXPECT_EQ(t->flags, 33 | kTextExtentPending);
        EXPECT_EQ(t->bounds, (Rect{0, 0, 0, 0}));
    }
    // A length of 9 over five characters fails the string part.
    EXPECT_EQ(TextError("{3 {x:10,y:20}{5 Hello}33 0 2]"), "cptText");
    EXPECT_EQ(TextError("{3 {x:10,y:20}{9 Hello}33 0 2}"), "string");
}

TEST_F(DrawTextTest, MovingAndAssigning) {
    YADrawText text({100, 200}, "ab", kTextLeft | kTextBottom);
    qw::RecordingContext dc;
    text.UpdateBounds(dc); // (100, 200, 130, 230)
    // Handle 1 moves the anchor, and the measured bounds shift by the same step, (10, -10).
    text.DragHandle(1, {110, 190});
    EXPECT_EQ(text.anchor, (Point{110, 190}));
    EXPECT_EQ(text.bounds, (Rect{110, 190, 140, 220}));
    text.Offset({-10, 10});
    EXPECT_EQ(text.bounds, (Rect{100, 200, 130, 230}));
    EXPECT_EQ(text.Dump(true), "B(100, 200, 130, 230) - DrawText at (100, 200) \"ab\"\n");

    // Assigning from an unchanged clone is no change. After the clone moves by (5, 5) it is a
    // change, and the sheet is marked modified.
    CYADoc sheet;
    auto copy = text.Clone(true);
    EXPECT_FALSE(text.AssignFrom(*copy, &sheet));
    EXPECT_FALSE(sheet.IsModified());
    EXPECT_FALSE(text.AreBoundsValid()); // always measured again
    copy->Offset({5, 5});
    EXPECT_TRUE(text.AssignFrom(*copy, &sheet));
    EXPECT_TRUE(sheet.IsModified());
    EXPECT_EQ(text.anchor, (Point{105, 205}));
    YADrawOptions options;
    options.textColour = 0x00FF00;
    text.OnViewCommand(ViewCommand::ApplyColours, 0, &options);
    EXPECT_EQ(text.textColour, 0x00FF00u);
    // The outline is the measured box.
    dc.Clear();
    text.DrawOutline(dc);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].op, "Rectangle");
    EXPECT_TRUE(dc.Calls()[0].brush.hollow);
}

} // namespace
