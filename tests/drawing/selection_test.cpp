// The selection and its handles: hit areas, drags of each handle kind on the
// drag copies, commit and cancel, group moves and the handles each drawing
// object makes.

#include "drawing/draw_primitives.h"
#include "drawing/draw_rectangle.h"
#include "drawing/draw_text.h"
#include "drawing/selection.h"
#include "drawing_test_support.h"
#include "view_test_support.h"

#include <gtest/gtest.h>

namespace {

using qw::Point;
using qw::Rect;
using viewtest::ViewFixture;

// Selects one object as a click does and returns its drag copy.
template <class T>
T* SelectOne(ViewFixture& f, DrawObject* object) {
    // Handle sizes are set before BeginDrag builds the handles from them. Prepend puts this entry
    // at the head, so head->copy below is this object's drag copy. The dynamic_cast gives null if
    // the copy is not a T, which the callers assert against.
    f.view.selection.SetHandleSizes();
    auto* entry = new DrawSelectContext;
    entry->object = object;
    f.view.selection.entries.Prepend(entry);
    f.view.selection.BeginDrag();
    // Puts the view in the state a click on the object leaves it in.
    f.view.state = CYAView::Selected;
    return dynamic_cast<T*>(f.view.selection.entries.head->copy);
}

// Returns the first handle of that type in list order, or null when there is none.
SelectHandle* HandleOfType(SelectionManager& s, int type) {
    for (SelectHandle* h = s.handles.head; h; h = h->next)
        if (h->handleType == type) return h;
    return nullptr;
}

TEST(RectangularHandle, RingHitsOnlyTheBandJustInside) {
    ViewFixture f;
    DrawDot dot({0, 0}, 10);
    RectangularHandle h(HandleFlag::Ring | HandleFlag::WholeObject, 0, &dot, &f.view.selection, 1);
    // At one pixel per unit the small size (3, 3) is 3 units, doubled.
    EXPECT_EQ(h.size, (qw::Size{6, 6}));
    // With size 4 over (0, 0, 100, 100), only the 4-unit band inside the edge hits. The inner
    // rectangle (4, 4, 96, 96) misses, and the right and bottom edges are exclusive.
    h.size = {4, 4};
    h.hitRect = {0, 0, 100, 100};
    struct Case {
        Point p;
        int expected;
    } cases[] = {
        {{50, 50}, kHandleMiss},  // inside (4, 4, 96, 96)
        {{2, 50}, kHandleHit},    // in the band on the left
        {{97, 50}, kHandleHit},   // in the band on the right
        {{50, 99}, kHandleHit},   // the last row inside
        {{-1, 50}, kHandleMiss},  // outside the rectangle
        {{100, 50}, kHandleMiss}, // the right edge is outside
    };
    for (const Case& c : cases) EXPECT_EQ(h.HitTest(c.p), c.expected) << c.p.x << "," << c.p.y;
}

TEST(RectangularHandle, PointHandleMarkIsAnInvertedSquareThatSetsTheHitArea) {
    ViewFixture f;
    DrawLine line({100, -100}, {300, -100}, qw::PenSolid);
    f.view.selection.SetHandleSizes();
    RectangularHandle h(HandleFlag::Vertical | HandleFlag::Horizontal, 1, &line, &f.view.selection, 2);
    h.Update();
    // (300, -100) with size (3, 3): from x - 1 and y - 1, 3 wide (halves towards zero).
    EXPECT_EQ(h.hitRect, (Rect{299, -101, 302, -98}));
    // Window extent (254, -254) over viewport extent (254, 254) maps one logical unit to one
    // device unit and flips y. Logical (300, -100) becomes device (300, 100).
    qw::RecordingContext dc({1000, 1000}, 254);
    dc.SetMapMode(qw::MapMode::Anisotropic);
    dc.SetWindowExt({254, -254});
    dc.SetViewportExt({254, 254});
    h.Draw(dc);
    // The device square (300 +- 3, 100 +- 3) back in logical units.
    EXPECT_EQ(h.hitRect, (Rect{297, -103, 303, -97}));
    auto blt = dc.Calls("PatBlt");
    ASSERT_EQ(blt.size(), 1u);
    EXPECT_EQ(blt[0].blt, qw::BltOp::PatInvert);
    EXPECT_EQ(blt[0].brush.colour, qw::kLightGrey);
    EXPECT_EQ(h.HitTest({302, -100}), kHandleHit);
    EXPECT_EQ(h.HitTest({304, -100}), kHandleMiss);
}

TEST(LineSegmentHandle, HorizontalLineIsWidenedToTheTolerance) {
    ViewFixture f;
    f.view.selection.SetHandleSizes();
    DrawLine line({0, 0}, {100, 0}, qw::PenSolid);
    LineSegmentHandle h(&line, &f.view.selection);
    h.Update();
    // The width comes from SetHandleSizes. A line of height 0 is padded by 3 / 2 = 1 on each side.
    EXPECT_EQ(h.width, 3);
    // Height 0 < 3: widened by 3 / 2 = 1 on each side.
    EXPECT_EQ(h.rect, (Rect{0, -1, 100, 1}));
    for (int x : {0, 50, 99})
        for (int y : {-1, 0}) EXPECT_EQ(h.HitTest({x, y}), kHandleHit) << x << "," << y;
    // y = 1 and x = 100 lie on the exclusive edges, and x = -1 lies outside, so all three miss.
    for (Point p : {Point{50, 1}, Point{100, 0}, Point{-1, 0}}) EXPECT_EQ(h.HitTest(p), kHandleMiss);
}

TEST(SelectHandle, VerticalOnlyHandleKeepsItsX) {
    ViewFixture f;
    f.view.selection.SetHandleSizes();
    DrawLine line({0, 0}, {100, 0}, qw::PenSolid);
    // The handle is built on the line itself, not on a drag copy, so moving it edits line.end
    // directly.
    RectangularHandle h(HandleFlag::Vertical, 1, &line, &f.view.selection, 2);
    h.Update();
    h.BeginMove({100, 0});
    h.DragTo({137, 50});
    // With only the vertical flag, x stays at 100 for both the drag and the drop. Only y follows
    // the mouse.
    EXPECT_EQ(h.dragPoint, (Point{100, 50}));
    EXPECT_EQ(line.end, (Point{100, 50}));
    h.Drop({180, -20});
    EXPECT_EQ(h.dragPoint, (Point{100, -20}));
    EXPECT_EQ(h.point, (Point{100, -20}));
    EXPECT_EQ(line.end, (Point{100, -20}));
}

TEST(Selection, CancelLeavesTheWorksheetUnchangedAndPaintsTheLineAgain) {
    ViewFixture f;
    DrawLine* line = f.Add(std::make_unique<DrawLine>(Point{100, -100}, Point{300, -100}, qw::PenSolid));
    auto* copy = SelectOne<DrawLine>(f, line);
    ASSERT_NE(copy, nullptr);
    // While selected the original carries state 1. The cancel below returns it to 0.
    EXPECT_EQ(line->state, 1);
    SelectHandle* end = HandleOfType(f.view.selection, 2);
    end->BeginMove({300, -100});
    end->Drop({350, -150});
    EXPECT_EQ(copy->end, (Point{350, -150}));
    EXPECT_EQ(line->end, (Point{300, -100})); // never edited in place

    // The log is cleared so that the lines checked below come only from what EndDrag repaints.
    f.host.log.clear();
    // An argument of 1 cancels: the copies and handles are discarded and the original is left
    // untouched.
    f.view.selection.EndDrag(1);
    EXPECT_EQ(line->end, (Point{300, -100}));
    EXPECT_EQ(line->state, 0);
    EXPECT_FALSE(f.sheet.IsModified());
    EXPECT_EQ(f.view.selection.mode, SelectionManager::kNothing);
    EXPECT_EQ(f.view.selection.handles.Count(), 0);
    EXPECT_EQ(f.view.selection.dragCopies.Count(), 0);
    // The last line drawn is the object itself, in copy mode and its colour.
    auto lines = viewtest::OfKind(f.host.log, "Line");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().points, (std::vector<Point>{{100, -100}, {300, -100}}));
    EXPECT_EQ(lines.back().rop, qw::Rop2::CopyPen);
    EXPECT_EQ(lines.back().pen.colour, qw::kBlack);
}

TEST(Selection, CommitCopiesBackOnlyWhatChanged) {
    ViewFixture f;
    DrawLine* line = f.Add(std::make_unique<DrawLine>(Point{100, -100}, Point{300, -100}, qw::PenSolid));
    SelectOne<DrawLine>(f, line);
    // An argument of 0 commits. Nothing differs between copy and original, so the worksheet stays
    // unmodified.
    f.view.selection.EndDrag(0);
    EXPECT_FALSE(f.sheet.IsModified()); // nothing moved: AssignFrom found no difference

    SelectOne<DrawLine>(f, line);
    SelectHandle* start = HandleOfType(f.view.selection, 1);
    start->BeginMove({100, -100});
    start->Drop({75, -125});
    f.view.selection.EndDrag(0);
    EXPECT_TRUE(f.sheet.IsModified());
    EXPECT_EQ(line->start, (Point{75, -125}));
    EXPECT_EQ(line->state, 0);
}

TEST(Selection, GroupHandleMovesEveryObject) {
    ViewFixture f;
    DrawLine* line = f.Add(std::make_unique<DrawLine>(Point{100, -100}, Point{300, -100}, qw::PenSolid));
    DrawDot* dot = f.Add(std::make_unique<DrawDot>(Point{200, -300}, 20));
    SelectionManager& s = f.view.selection;
    s.SetHandleSizes();
    // Both objects fall inside the rectangle. With more than one entry, BeginDrag makes a single
    // group handle instead of per-object handles.
    ASSERT_TRUE(f.sheet.CollectInRect({0, -400, 400, 0}, s.entries));
    s.BeginDrag();
    EXPECT_EQ(s.mode, SelectionManager::kSeveralObjects);
    ASSERT_EQ(s.handles.Count(), 1);
    auto* group = dynamic_cast<GroupSelectionHandle*>(s.handles.head);
    ASSERT_NE(group, nullptr);
    // Union of the copies' bounds: the line (widened to 10 high) and the dot.
    Rect before{100, -320, 300, -95};
    EXPECT_EQ(s.groupRect, before);
    EXPECT_EQ(group->rect, before);

    group->BeginMove({150, -150});
    group->DragTo({155, -152});
    group->Drop({160, -155});
    // Only the press and drop points count: (160, -155) - (150, -150) = (10, -5), which moves
    // every bound by that amount. The intermediate DragTo does not add to it.
    EXPECT_EQ(s.groupRect, (Rect{110, -325, 310, -100}));
    s.EndDrag(0);
    EXPECT_EQ(line->start, (Point{110, -105}));
    EXPECT_EQ(line->end, (Point{310, -105}));
    EXPECT_EQ(dot->centre, (Point{210, -305}));
    EXPECT_TRUE(f.sheet.IsModified());
}

TEST(Selection, DotKeepsItsPlaceUnderTheCursor) {
    ViewFixture f;
    DrawDot* dot = f.Add(std::make_unique<DrawDot>(Point{100, -100}, 30));
    SelectOne<DrawDot>(f, dot);
    SelectHandle* h = f.view.selection.handles.head;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->flags, 0x13);
    EXPECT_EQ(h->cursor, CursorShape::SizeAll);
    // The dot's bounds are (70, -130, 130, -70), so the grab offset is centre (100, -100) minus
    // (70, -130).
    EXPECT_EQ(h->grabOffset, (qw::Size{30, 30})); // centre - (left, top) of (70, -130, 130, -70)
    h->BeginMove({95, -95});
    h->DragTo({195, -95});
    // The mouse moves +100 in x, so committing moves the centre from (100, -100) to (200, -100).
    h->Drop({195, -95});
    f.view.selection.EndDrag(0);
    EXPECT_EQ(dot->centre, (Point{200, -100}));
}

TEST(Selection, ObjectsMakeTheirHandles) {
    ViewFixture f;
    SelectionManager& s = f.view.selection;

    DrawLine* line = f.Add(std::make_unique<DrawLine>(Point{0, 0}, Point{100, -100}, qw::PenSolid));
    // The line makes two endpoint handles of types 1 and 2, followed by a segment handle at the
    // tail.
    EXPECT_EQ(SelectOne<DrawLine>(f, line)->CreateHandles(nullptr, false), 1);
    ASSERT_EQ(s.handles.Count(), 3);
    EXPECT_EQ(s.handles.head->handleType, 1);
    EXPECT_EQ(s.handles.head->cursor, CursorShape::Cross);
    EXPECT_EQ(s.handles.head->next->handleType, 2);
    EXPECT_NE(dynamic_cast<LineSegmentHandle*>(s.handles.tail), nullptr);
    // Cancelling between cases leaves an empty selection for the next object.
    s.EndDrag(1);

    auto poly = std::make_unique<DrawPolyLine>(std::vector<Point>{{0, 0}, {50, -50}, {100, 0}});
    DrawPolyLine* p = f.Add(std::move(poly));
    SelectOne<DrawPolyLine>(f, p);
    EXPECT_EQ(s.entries.head->feedback, 5);
    ASSERT_EQ(s.handles.Count(), 3);
    EXPECT_EQ(s.handles.tail->handleType, 2);
    // The polyline's last handle sits at its final vertex, (100, 0).
    EXPECT_EQ(s.handles.tail->point, (Point{100, 0}));
    s.EndDrag(1);

    auto rect = std::make_unique<YADrawRectangle>();
    rect->SetRect({0, -200, 300, -400});
    YADrawRectangle* r = f.Add(std::move(rect));
    SelectOne<YADrawRectangle>(f, r);
    struct Expected {
        int type;
        CursorShape cursor;
    } order[] = {{6, CursorShape::SizeNWSE}, {3, CursorShape::SizeNWSE}, {2, CursorShape::SizeNS},
                 {1, CursorShape::SizeNESW}, {4, CursorShape::SizeWE},   {7, CursorShape::SizeNS},
                 {8, CursorShape::SizeNESW}, {5, CursorShape::SizeWE},   {9, CursorShape::SizeAll}};
    SelectHandle* h = s.handles.head;
    for (const Expected& e : order) {
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->handleType, e.type);
        EXPECT_EQ(h->cursor, e.cursor) << e.type;
        h = h->next;
    }
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(s.handles.tail->flags & HandleFlag::WholeObject);
    s.EndDrag(1);
}

TEST(TextHandle, SitsWhereTheTextIsLaidOut) {
    // The font scope lets the text be laid out, so its copy has real bounds for the handle to
    // match.
    drawtest::FontManagerScope fonts;
    struct Case {
        int flags;
    } cases[] = {{kTextLeft | kTextBottom}, {kTextCentre | kTextTop}, {kTextRight | kTextMiddle},
                 {kTextLeft | kTextCentre}, {kTextTop | kTextMiddle}, {kTextCentre | kTextBottom}};
    for (const Case& c : cases) {
        ViewFixture f;
        YADrawText* text = f.Add(std::make_unique<YADrawText>(Point{100, -100}, "Hello", c.flags));
        auto* copy = SelectOne<YADrawText>(f, text);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(f.view.selection.entries.head->feedback, 2);
        auto* h = dynamic_cast<TextHandle*>(f.view.selection.handles.head);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->flags, 0x23);
        // The painted-out original was laid out before it was cloned.
        EXPECT_FALSE(qw::IsRectEmpty(copy->bounds));
        // For each alignment, the handle's rectangle equals the laid-out copy's bounds.
        EXPECT_EQ(h->rect, copy->bounds) << "flags " << c.flags;
        ASSERT_NE(h->image, nullptr);
        auto* image = dynamic_cast<qw::RecordingContext*>(h->image.get());
        ASSERT_NE(image, nullptr);
        auto texts = image->Calls("Text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "Hello");
        // The handle's image draws the text in white over a black fill.
        EXPECT_EQ(texts[0].textColour, qw::kWhite);
        EXPECT_EQ(image->Calls("FillRect").at(0).colour, qw::kBlack);
    }
}

TEST(TextHandle, DragMovesTheTextByTheMouse) {
    drawtest::FontManagerScope fonts;
    ViewFixture f;
    YADrawText* text =
        f.Add(std::make_unique<YADrawText>(Point{100, -100}, "Two\nlines", kTextLeft | kTextTop));
    SelectOne<YADrawText>(f, text);
    SelectHandle* h = f.view.selection.handles.head;
    Rect before = dynamic_cast<TextHandle*>(h)->rect;
    h->BeginMove({110, -105});
    h->DragTo({160, -205});
    h->Update();
    // While dragging, the handle's rectangle moves by the mouse delta: (160, -205) - (110, -105) =
    // (50, -100).
    EXPECT_EQ(dynamic_cast<TextHandle*>(h)->rect, qw::OffsetRect(before, 50, -100));
    h->Drop({160, -205});
    f.view.selection.EndDrag(0);
    // Committing moves the anchor by the same delta, from (100, -100) to (150, -200).
    EXPECT_EQ(text->anchor, (Point{150, -200}));
}

TEST(Selection, PaintSelectionPaintsFramesSolidUnderTheirOutline) {
    // A frame that asks to be painted solid while selected.
    class Frame : public YADrawRectangle {
    public:
        Frame() = default;
        int GetKind() const override { return kKindPaintedSolidWhenSelected; }
        // Clone is overridden so that the drag copy is a Frame too. Otherwise SelectOne's
        // dynamic_cast would return null. The private copy constructor is reachable only through
        // Clone.
        std::unique_ptr<DrawObject> Clone(bool) const override {
            return std::unique_ptr<DrawObject>(new Frame(*this));
        }

    private:
        Frame(const Frame&) = default;
    };
    ViewFixture f;
    auto frame = std::make_unique<Frame>();
    frame->SetRect({0, -100, 200, -300});
    Frame* raw = f.Add(std::move(frame));
    SelectOne<Frame>(f, raw);
    qw::RecordingContext dc({1000, 1000}, 254);
    f.view.OnPrepareDC(dc);
    f.view.selection.PaintSelection(dc);
    auto lines = viewtest::OfKind(dc.Calls(), "Line");
    // The first four lines paint the frame solid with CopyPen. The next four draw its outline with
    // NotXorPen.
    ASSERT_EQ(lines.size(), 8u); // the frame solid, then its outline
    EXPECT_EQ(lines[0].rop, qw::Rop2::CopyPen);
    EXPECT_EQ(lines[4].rop, qw::Rop2::NotXorPen);
    EXPECT_EQ(dc.Calls("PatBlt").size(), 8u); // the eight sizing marks; the move handle has none
}

TEST(Selection, SelectionBoundsAreTheCopiesOnly) {
    ViewFixture f;
    // With nothing selected, the bounds are an empty rectangle.
    EXPECT_EQ(f.view.selection.GetSelectionBounds(), Rect{});
    DrawLine* line = f.Add(std::make_unique<DrawLine>(Point{0, 0}, Point{100, 0}, qw::PenSolid));
    auto* copy = SelectOne<DrawLine>(f, line);
    copy->Offset({10, 10});
    // Only the copy was offset. The line at y = 0, widened to -5 to 5, moved by (10, 10), gives
    // (10, 5, 110, 15).
    EXPECT_EQ(f.view.selection.GetSelectionBounds(), (Rect{10, 5, 110, 15}));
}

} // namespace
