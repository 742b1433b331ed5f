// The drawing view's controller driven by mouse, key and focus events with a
// recording window: mapping, snapping, click and rubber band, Tab and Escape,
// handle drags of each kind, focus loss, context menus, commands and copies.

#include "drawing/doc_context_menu.h"
#include "drawing/draw_primitives.h"
#include "drawing/draw_rectangle.h"
#include "drawing/draw_text.h"
#include "drawing/view.h"
#include "drawing_test_support.h"
#include "platform/clipboard_text.h"
#include "platform/ui_services.h"
#include "view_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qw::Point;
using qw::Rect;
using viewtest::ViewFixture;

std::unique_ptr<DrawLine> Line(Point a, Point b) {
    return std::make_unique<DrawLine>(a, b, qw::PenSolid);
}

// A document of a frame that handles one command of the view's menus.
class FrameDocument : public qw::CommandTarget {
public:
    static constexpr qw::CommandId kOwn = 40001;
    bool OnCommand(qw::CommandId id) override {
        if (id != kOwn && id != ViewCmd::kWhatsThis) return false;
        ++ran;
        if (during) during();
        return true;
    }
    bool HasCommand(qw::CommandId id) const override { return id == kOwn || id == ViewCmd::kWhatsThis; }

    int ran = 0;
    std::function<void()> during;
};

// A handler that reports when it goes.
class WatchedHandler : public YADocContextMenuHandler {
public:
    WatchedHandler(CYAView* view, qw::CommandTarget* document, bool* gone)
        : YADocContextMenuHandler(view, document), gone_(gone) {}
    ~WatchedHandler() override { *gone_ = true; }

private:
    bool* gone_;
};

// A result frame: painted solid while selected, gives a text, has help and
// routes the view's commands to its document while it is selected.
class TextFrame : public YADrawRectangle {
public:
    TextFrame(FrameDocument* document, bool* handlerGone) : document_(document), handlerGone_(handlerGone) {}
    int GetKind() const override { return kKindPaintedSolidWhenSelected; }
    int GetHelpId() const override { return 77; }
    bool CanCopyText() const override { return true; }
    void CopyText() override { qw::PutTextOnClipboard("line one\tvalue"); }
    std::unique_ptr<YAContextMenuHandler> GetContextMenuHandler(CYAView* view) override {
        return std::make_unique<WatchedHandler>(view, document_, handlerGone_);
    }
    std::unique_ptr<DrawObject> Clone(bool) const override {
        return std::unique_ptr<DrawObject>(new TextFrame(*this));
    }

private:
    TextFrame(const TextFrame&) = default;
    FrameDocument* document_;
    bool* handlerGone_;
};

// A text frame over `frame` (as placed, not normalised) on the fixture's sheet.
TextFrame* AddFrame(ViewFixture& f, FrameDocument& doc, bool& gone, const Rect& frame) {
    auto owned = std::make_unique<TextFrame>(&doc, &gone);
    owned->frame = frame;
    owned->RecalcBounds();
    return f.Add(std::move(owned));
}

TEST(DrawingViewMapping, ScreensPrintersAndPreviews) {
    {
        // A 96-pixel screen draws an inch 110 pixels wide.
        ViewFixture f(96);
        qw::RecordingContext dc({1000, 1000}, 96);
        f.view.OnPrepareDC(dc);
        EXPECT_EQ(dc.LPtoDP(Point{254, -254}), (Point{110, 110}));
        // The page 2600 x 1900 scrolls over 2600 * 110 / 254 = 1125.98 and
        // 1900 * 110 / 254 = 822.83 pixels.
        EXPECT_EQ(f.host.scrollSizes, (qw::Size{1126, 823}));
        // Scrolled by (50, 30) the page's origin moves up and left.
        f.host.scroll = {50, 30};
        f.view.OnPrepareDC(dc);
        EXPECT_EQ(dc.LPtoDP(Point{0, 0}), (Point{-50, -30}));
        // A printer of 600 dots per inch prints 254 units per inch, unscrolled.
        qw::RecordingContext printer({6000, 5000}, 600, true);
        f.view.OnPrepareDC(printer, true);
        EXPECT_EQ(printer.LPtoDP(Point{254, -254}), (Point{600, 600}));
    }
    {
        // A preview maps the whole 900 x 500 page onto its client area,
        // whatever the aspect ratio.
        for (qw::Size client : {qw::Size{450, 250}, qw::Size{300, 300}}) {
            CYADoc sheet;
            sheet.pageWidth = 900;
            sheet.pageHeight = 500;
            viewtest::FakeHost host(96);
            host.client = client;
            CYAView view(host, &sheet);
            view.fitMode = 1;
            view.OnCreate();
            view.OnInitialUpdate();
            EXPECT_EQ(host.scrollSizes, client);
            qw::RecordingContext dc({client.cx, client.cy}, 96);
            view.OnPrepareDC(dc);
            EXPECT_EQ(dc.LPtoDP(Point{0, 0}), (Point{0, 0}));
            EXPECT_EQ(dc.LPtoDP(Point{900, -500}), (Point{client.cx, client.cy}));
        }
    }
}

TEST(DrawingView, SnapsToTheGrid) {
    ViewFixture f;
    // x' = 25 floor((x + 12.5) / 25); y' = sign(y) 25 floor((|y| + 12.5) / 25).
    struct Case {
        Point in, out;
    } cases[] = {
        {{37, -37}, {25, -25}}, {{38, -38}, {50, -50}}, {{-12, 0}, {0, 0}},     {{-13, 0}, {-25, 0}},
        {{12, 12}, {0, 0}},     {{13, 13}, {25, 25}},   {{-37, 37}, {-25, 25}}, {{0, -12}, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(f.view.Snap(c.in), c.out) << c.in.x << "," << c.in.y;
}

TEST(DrawingView, ClickSelectsTheObjectAddedLastAndABandSelectsByRectangle) {
    ViewFixture f;
    DrawLine* a = f.Add(Line({100, -100}, {300, -100}));
    DrawLine* b = f.Add(Line({100, -102}, {300, -102}));
    DrawDot* far = f.Add(std::make_unique<DrawDot>(Point{800, -600}, 10));

    // Press and release within half the drag size (4 pixels = 4 units): a click.
    f.view.OnLButtonDown(ViewFixture::Dev({200, -101}));
    EXPECT_EQ(f.view.state, CYAView::RubberBand);
    EXPECT_TRUE(f.host.captured);
    f.view.OnMouseMove(ViewFixture::Dev({202, -101}));
    f.view.OnLButtonUp(ViewFixture::Dev({202, -101}));
    EXPECT_FALSE(f.host.captured);
    EXPECT_EQ(f.view.state, CYAView::Selected);
    EXPECT_EQ(f.view.clickSelected, 1);
    EXPECT_EQ(f.Selected(), std::vector<DrawObject*>{b});
    EXPECT_EQ(f.view.hitTolerance, 4);

    // A press away from every handle commits and starts a band; a band beyond
    // the drag size selects what lies inside it.
    f.Drag({50, -50}, {350, -150});
    EXPECT_EQ(f.view.state, CYAView::Selected);
    EXPECT_EQ(f.view.clickSelected, 0);
    EXPECT_EQ(f.view.selection.mode, SelectionManager::kSeveralObjects);
    auto selected = f.Selected();
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_NE(std::find(selected.begin(), selected.end(), a), selected.end());
    EXPECT_EQ(far->state, 0);

    // A band around nothing, and a click on nothing, leave the view idle.
    f.Drag({500, -50}, {700, -150});
    EXPECT_EQ(f.view.state, CYAView::Idle);
    EXPECT_EQ(f.view.selection.mode, SelectionManager::kNothing);
    f.Click({600, -300});
    EXPECT_EQ(f.view.state, CYAView::Idle);
    EXPECT_TRUE(f.Selected().empty());
    EXPECT_FALSE(f.sheet.IsModified());
    // Nothing ever held two contexts on the screen at once.
    EXPECT_EQ(f.host.maxAlive, 1);
    EXPECT_EQ(f.host.alive, 0);
}

TEST(DrawingView, RubberBandIsInvertedAndRemovedAgain) {
    ViewFixture f;
    f.view.OnLButtonDown(ViewFixture::Dev({10, -10}));
    f.view.OnMouseMove(ViewFixture::Dev({60, -40}));
    f.view.OnMouseMove(ViewFixture::Dev({90, -70}));
    f.view.OnLButtonUp(ViewFixture::Dev({90, -70}));
    auto rects = viewtest::OfKind(f.host.log, "Rectangle");
    // Shown at the first move; removed and shown anew at the second; removed at release.
    ASSERT_EQ(rects.size(), 4u);
    Rect first{10, -10, 60, -40}, second{10, -10, 90, -70};
    auto asRect = [](const qw::RecordedCall& c) {
        return Rect{c.points[0].x, c.points[0].y, c.points[1].x, c.points[1].y};
    };
    EXPECT_EQ(asRect(rects[0]), first);
    EXPECT_EQ(asRect(rects[1]), first);
    EXPECT_EQ(asRect(rects[2]), second);
    EXPECT_EQ(asRect(rects[3]), second);
    for (const auto& r : rects) {
        EXPECT_EQ(r.rop, qw::Rop2::NotXorPen);
        EXPECT_EQ(r.pen.style, qw::PenDot);
        EXPECT_EQ(r.pen.colour, qw::MakeRGB(173, 134, 75));
        EXPECT_TRUE(r.brush.hollow);
    }
}

TEST(DrawingView, TabCyclesThroughTheObjectsUnderTheClick) {
    ViewFixture f;
    DrawLine* a = f.Add(Line({0, -100}, {400, -100}));
    DrawLine* b = f.Add(Line({200, 100}, {200, -300}));
    DrawLine* c = f.Add(Line({0, 100}, {400, -300}));
    DrawDot* elsewhere = f.Add(std::make_unique<DrawDot>(Point{700, -700}, 10));
    f.Click({200, -100});
    std::vector<DrawObject*> seen;
    seen.push_back(f.Selected().at(0));
    for (int i = 0; i < 3; ++i) {
        f.view.OnChar(ViewKey::kTab);
        ASSERT_EQ(f.view.state, CYAView::Selected);
        seen.push_back(f.Selected().at(0));
    }
    // The newest first, then back through the list, then round again.
    EXPECT_EQ(seen, (std::vector<DrawObject*>{c, b, a, c}));
    EXPECT_EQ(elsewhere->state, 0);

    // After a band selection Tab does nothing.
    f.Drag({650, -650}, {750, -750});
    ASSERT_EQ(f.Selected(), std::vector<DrawObject*>{elsewhere});
    f.view.OnChar(ViewKey::kTab);
    EXPECT_EQ(f.Selected(), std::vector<DrawObject*>{elsewhere});
}

TEST(DrawingView, EscapeRestoresEverySelectedObject) {
    ViewFixture f;
    DrawLine* line = f.Add(Line({100, -100}, {300, -100}));
    DrawDot* dot = f.Add(std::make_unique<DrawDot>(Point{200, -300}, 20));
    f.Drag({50, -50}, {350, -350});
    ASSERT_EQ(f.view.selection.mode, SelectionManager::kSeveralObjects);
    // Move the group by its handle, then cancel.
    f.Drag({200, -200}, {300, -250});
    EXPECT_EQ(f.view.state, CYAView::Selected);
    EXPECT_EQ(f.view.selection.GetSelectionBounds(), (Rect{200, -370, 400, -145}));
    f.view.OnChar(ViewKey::kEscape);
    EXPECT_EQ(f.view.state, CYAView::Idle);
    EXPECT_EQ(line->start, (Point{100, -100}));
    EXPECT_EQ(dot->centre, (Point{200, -300}));
    EXPECT_EQ(line->state, 0);
    EXPECT_EQ(dot->state, 0);
    EXPECT_FALSE(f.sheet.IsModified());
}

// Each handle kind dragged with the mouse, snapped to the grid of 25.
TEST(DrawingView, HandleDragsOfEachKind) {
    drawtest::FontManagerScope fonts;
    {
        // A line's end: pressed on its mark, dragged to (570, -296), which
        // snaps to (575, -300).
        ViewFixture f;
        DrawLine* line = f.Add(Line({250, -250}, {500, -250}));
        f.Click({400, -250});
        ASSERT_EQ(f.Selected(), std::vector<DrawObject*>{line});
        f.view.OnLButtonDown(ViewFixture::Dev({501, -249}));
        EXPECT_EQ(f.view.state, CYAView::HandleDrag);
        EXPECT_EQ(f.view.dragHandle->handleType, 2);
        f.view.OnMouseMove(ViewFixture::Dev({570, -296}));
        f.view.OnLButtonUp(ViewFixture::Dev({570, -296}));
        EXPECT_EQ(f.view.state, CYAView::Selected);
        EXPECT_EQ(f.view.selection.activeHandle, nullptr);
        f.view.OnKillFocus();
        EXPECT_EQ(line->start, (Point{250, -250}));
        EXPECT_EQ(line->end, (Point{575, -300}));
    }
    {
        // The segment between the ends moves the whole line: pressed at
        // (375, -251) (snapped to (375, -250)), released at (440, -190)
        // (snapped to (450, -200)): moved by (75, 50).
        ViewFixture f;
        DrawLine* line = f.Add(Line({250, -250}, {500, -250}));
        f.Click({400, -250});
        f.view.OnLButtonDown(ViewFixture::Dev({375, -251}));
        ASSERT_EQ(f.view.dragHandle->handleType, 3);
        f.view.OnMouseMove(ViewFixture::Dev({420, -220}));
        f.view.OnLButtonUp(ViewFixture::Dev({440, -190}));
        f.view.OnKillFocus();
        EXPECT_EQ(line->start, (Point{325, -200}));
        EXPECT_EQ(line->end, (Point{575, -200}));
    }
    {
        // A rectangle's corner handle 3 (right, bottom) and then its move
        // handle; the frame (0, -100, 200, -300) is (left, top, right, bottom).
        ViewFixture f;
        auto owned = std::make_unique<YADrawRectangle>();
        owned->frame = {0, -100, 200, -300};
        owned->RecalcBounds();
        YADrawRectangle* rect = f.Add(std::move(owned));
        f.Click({100, -100});
        ASSERT_EQ(f.Selected(), std::vector<DrawObject*>{rect});
        f.Drag({200, -300}, {262, -337}); // snapped (250, -325)
        f.Drag({100, -200}, {151, -224}); // move handle: by (50, -25)
        f.view.OnChar(ViewKey::kEscape);
        EXPECT_EQ(rect->frame, (Rect{0, -100, 200, -300}));
        f.Click({100, -100});
        f.Drag({200, -300}, {262, -337});
        f.Drag({100, -200}, {151, -224});
        f.view.OnKillFocus();
        EXPECT_EQ(rect->frame, (Rect{50, -125, 300, -350}));
    }
    {
        // A dot by its whole-object handle: pressed off centre, the centre
        // moves with the mouse, snapped.
        ViewFixture f;
        DrawDot* dot = f.Add(std::make_unique<DrawDot>(Point{100, -100}, 30));
        f.Click({100, -100});
        f.Drag({110, -90}, {236, -140}); // from (100, -100) snapped, to (225, -150)
        f.view.OnKillFocus();
        EXPECT_EQ(dot->centre, (Point{225, -150}));
    }
    {
        // A text by its handle.
        ViewFixture f;
        YADrawText* text =
            f.Add(std::make_unique<YADrawText>(Point{100, -100}, "Hello", kTextLeft | kTextBottom));
        f.view.Repaint(); // a text knows its extent once it has been drawn
        f.Click({105, -95});
        ASSERT_EQ(f.Selected(), std::vector<DrawObject*>{text});
        f.Drag({105, -95}, {160, -140}); // (100, -100) to (150, -150) snapped
        f.view.OnKillFocus();
        EXPECT_EQ(text->anchor, (Point{150, -150}));
    }
}

TEST(DrawingView, ControlSwitchesSnappingOffWhileHeld) {
    ViewFixture f;
    DrawLine* line = f.Add(Line({250, -250}, {500, -250}));
    f.Click({400, -250});
    f.view.OnKeyDown(ViewKey::kControl, false);
    f.view.OnKeyDown(ViewKey::kControl, true); // a repeat changes nothing
    EXPECT_EQ(f.view.snapOn, 0);
    f.Drag({500, -250}, {513, -262});
    f.view.OnKeyUp(ViewKey::kControl);
    EXPECT_EQ(f.view.snapOn, 1);
    f.Drag({250, -250}, {263, -262}); // snapped again: (275, -250)
    f.view.OnKillFocus();
    EXPECT_EQ(line->end, (Point{513, -262}));
    EXPECT_EQ(line->start, (Point{275, -250}));
}

TEST(DrawingView, FocusLossCommitsUnlessAMenuIsUp) {
    ViewFixture f;
    DrawLine* line = f.Add(Line({250, -250}, {500, -250}));
    f.Click({400, -250});
    f.Drag({500, -250}, {550, -250});
    f.view.menuUp = 1;
    f.view.OnKillFocus();
    EXPECT_EQ(f.view.state, CYAView::Selected);
    EXPECT_EQ(line->end, (Point{500, -250}));
    f.view.menuUp = 0;
    f.view.OnKillFocus();
    EXPECT_EQ(f.view.state, CYAView::Idle);
    EXPECT_EQ(line->end, (Point{550, -250}));
    EXPECT_TRUE(f.sheet.IsModified());
}

TEST(DrawingView, SpaceTogglesTheHighlightOfTheCopy) {
    ViewFixture f;
    DrawLine* line = f.Add(Line({250, -250}, {500, -250}));
    f.Click({400, -250});
    f.view.OnChar(ViewKey::kSpace);
    EXPECT_EQ(line->colour, qw::kBlack);
    EXPECT_EQ(dynamic_cast<DrawLine*>(f.view.selection.entries.head->copy)->colour, 0xFF00FFu);
    f.view.OnKillFocus();
    EXPECT_EQ(line->colour, 0xFF00FFu);
}

TEST(DrawingView, CursorOfTheHandleUnderTheMouse) {
    ViewFixture f;
    f.Add(Line({250, -250}, {500, -250}));
    EXPECT_FALSE(f.view.OnSetCursor(ViewFixture::Dev({500, -250}))); // nothing selected
    f.Click({400, -250});
    EXPECT_TRUE(f.view.OnSetCursor(ViewFixture::Dev({500, -250})));
    EXPECT_EQ(f.host.cursors.back(), CursorShape::Cross);
    EXPECT_TRUE(f.view.OnSetCursor(ViewFixture::Dev({400, -250})));
    EXPECT_EQ(f.host.cursors.back(), CursorShape::SizeAll);
    EXPECT_FALSE(f.view.OnSetCursor(ViewFixture::Dev({400, -400})));
    f.host.focus = false;
    EXPECT_FALSE(f.view.OnSetCursor(ViewFixture::Dev({500, -250})));
}

TEST(DrawingViewCopy, PictureExtentsAndText) {
    ViewFixture f;
    FrameDocument doc;
    bool gone = false;
    // Bounds (0, -500, 1000, 0): the frame with right + 1 and bottom - 1.
    TextFrame* frame = AddFrame(f, doc, gone, {0, 0, 999, -499});
    ASSERT_EQ(frame->bounds, (Rect{0, -500, 1000, 0}));

    qw::CmdUI idle(ViewCmd::kCopy);
    f.view.OnUpdateCommand(idle);
    EXPECT_FALSE(idle.enabled);

    f.Click({0, -250});
    ASSERT_EQ(f.Selected(), std::vector<DrawObject*>{frame});
    qw::CmdUI selected(ViewCmd::kCopy);
    f.view.OnUpdateCommand(selected);
    EXPECT_TRUE(selected.enabled);
    ASSERT_TRUE(f.view.OnCommand(ViewCmd::kCopy));
    ASSERT_TRUE(f.host.clipboard);
    // (1000 + 1 - 0) x 10 and (0 - (-500) - 1) x 10, in 0.01 mm.
    EXPECT_EQ(f.host.clipboard->extent001mm, (qw::Size{10010, 4990}));
    EXPECT_EQ(f.host.clipboard->text, std::optional<std::string>("line one\tvalue"));
    // The text went with the copy, not to the clipboard on its own.
    EXPECT_EQ(qw::KeptClipboardText(), "");
}

TEST(DrawingViewCopy, UncommittedMoveCopiesWhatTheUserSees) {
    ViewFixture f;
    f.Add(Line({250, -250}, {500, -250}));
    f.Add(Line({250, -300}, {500, -300}));
    f.Drag({200, -200}, {550, -350});
    ASSERT_EQ(f.view.selection.mode, SelectionManager::kSeveralObjects);
    f.Drag({400, -250}, {500, -250}); // moved by (100, 0), not committed
    ASSERT_EQ(f.view.state, CYAView::Selected);
    f.view.OnCommand(ViewCmd::kCopy);
    ASSERT_TRUE(f.host.clipboard);
    EXPECT_EQ(f.host.clipboard->bounds, (Rect{350, -305, 600, -245}));
    EXPECT_FALSE(f.host.clipboard->text); // several objects give no text
    auto lines = viewtest::OfKind(f.host.pictureCalls, "Line");
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.points[0].x, 350);
        EXPECT_EQ(l.points[1].x, 600);
        EXPECT_EQ(l.rop, qw::Rop2::CopyPen);
    }
}

TEST(DrawingViewMenus, RightClickSelectsAndShowsTheViewMenu) {
    ViewFixture f;
    DrawLine* line = f.Add(Line({250, -250}, {500, -250}));
    f.host.choose = ViewCmd::kCopy;
    f.view.OnRButtonDown(ViewFixture::Dev({400, -250}));
    EXPECT_EQ(f.Selected(), std::vector<DrawObject*>{line});
    ASSERT_EQ(f.host.menus.size(), 1u);
    ASSERT_EQ(f.host.menus[0].size(), 1u);
    EXPECT_EQ(f.host.menus[0][0].text, "Copy");
    EXPECT_EQ(f.host.menus[0][0].id, ViewCmd::kCopy);
    EXPECT_EQ(f.host.menuAt, (Point{1400, 2250}));
    EXPECT_TRUE(f.host.clipboard);
    EXPECT_EQ(f.view.menuUp, 0);

    // On nothing: no selection, no menu.
    f.view.OnRButtonDown(ViewFixture::Dev({800, -800}));
    EXPECT_EQ(f.view.state, CYAView::Idle);
    EXPECT_EQ(f.host.menus.size(), 1u);
}

TEST(DrawingViewMenus, SelectedFrameRoutesCommandsToItsDocumentFirst) {
    ViewFixture f;
    FrameDocument doc;
    bool gone = false;
    AddFrame(f, doc, gone, {0, -100, 400, -300});
    f.Click({0, -200});
    ASSERT_NE(f.host.contextHandler, nullptr);
    qw::CommandRoute route{f.host.HandlerTarget(), &f.view};
    EXPECT_TRUE(route.Execute(FrameDocument::kOwn));
    EXPECT_EQ(doc.ran, 1);
    // What's This: the frame's document answers before the view.
    EXPECT_TRUE(route.Execute(ViewCmd::kWhatsThis));
    EXPECT_EQ(doc.ran, 2);
    f.view.OnKillFocus();
    EXPECT_TRUE(gone);
    EXPECT_EQ(f.host.contextHandler, nullptr);
    EXPECT_FALSE(route.Query(FrameDocument::kOwn).enabled);
}

// A command of the selected frame that takes the focus away (a dialog) ends
// the selection that owns the handler running it: the handler goes only
// when the command has returned.
TEST(DrawingViewMenus, HandlerOutlivesTheCommandThatEndsItsSelection) {
    ViewFixture f;
    FrameDocument doc;
    bool gone = false;
    AddFrame(f, doc, gone, {0, -100, 400, -300});
    f.Click({0, -200});
    bool goneDuring = true;
    doc.during = [&] {
        f.view.OnKillFocus();
        goneDuring = gone;
    };
    qw::CommandRoute route{f.host.HandlerTarget(), &f.view};
    EXPECT_TRUE(route.Execute(FrameDocument::kOwn));
    EXPECT_FALSE(goneDuring);
    EXPECT_TRUE(gone);
    EXPECT_EQ(f.view.state, CYAView::Idle);
    EXPECT_EQ(f.host.contextHandler, nullptr);
}

TEST(DrawingViewCommands, HelpAndPrinting) {
    ViewFixture f;
    FrameDocument doc;
    bool gone = false;
    AddFrame(f, doc, gone, {0, -100, 400, -300});
    f.Add(Line({600, -600}, {700, -600}));

    qw::CmdUI help(ViewCmd::kWhatsThis);
    f.view.OnUpdateCommand(help);
    EXPECT_FALSE(help.enabled);
    f.Click({0, -200});
    f.view.OnUpdateCommand(help);
    EXPECT_TRUE(help.enabled);
    qw::HeadlessPresenter& presenter = qw::GetHeadlessPresenter();
    presenter.helpRequests.clear();
    EXPECT_TRUE(f.view.OnCommand(ViewCmd::kWhatsThis));
    EXPECT_EQ(presenter.helpRequests, std::vector<int>{77});
    f.Click({650, -600});
    f.view.OnUpdateCommand(help);
    EXPECT_FALSE(help.enabled); // a line has no help

    for (qw::CommandId id : {ViewCmd::kPrint, ViewCmd::kPrintPreview}) {
        qw::CmdUI ui(id);
        f.view.OnUpdateCommand(ui);
        EXPECT_TRUE(ui.enabled);
        EXPECT_TRUE(f.view.OnCommand(id));
    }
    EXPECT_EQ(f.host.prints, 1);
    EXPECT_EQ(f.host.previews, 1);
}

TEST(DrawingViewPainting, SelectedObjectsShowAsTheirFeedback) {
    ViewFixture f;
    DrawLine* line = f.Add(Line({250, -250}, {500, -250}));
    f.Add(Line({250, -400}, {500, -400}));
    f.Click({400, -250});
    qw::RecordingContext printer({3000, 3000}, 254, true);
    f.view.PrintPage(printer);
    auto lines = printer.Calls("Line");
    // The other line in copy mode, then the selected line's copy as its
    // inverted outline; the original is left out.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points[0].y, -400);
    EXPECT_EQ(lines[0].rop, qw::Rop2::CopyPen);
    EXPECT_EQ(lines[1].points[0].y, -250);
    EXPECT_EQ(lines[1].rop, qw::Rop2::NotXorPen);
    EXPECT_EQ(printer.Calls("PatBlt").size(), 2u); // the two end marks
    // The background is filled first.
    ASSERT_FALSE(printer.Calls().empty());
    EXPECT_EQ(printer.Calls().front().op, "FillRect");
    f.view.OnKillFocus();
    EXPECT_EQ(line->state, 0);
}

TEST(DrawingViewPainting, OffScreenPaintIsCopiedInOneTransfer) {
    ViewFixture f;
    f.Add(Line({250, -250}, {500, -250}));
    f.host.log.clear();
    f.view.Repaint();
    // The screen sees one block copy of its whole client area.
    ASSERT_EQ(f.host.log.size(), 1u);
    EXPECT_EQ(f.host.log[0].op, "BitBlt");
    EXPECT_EQ(f.host.log[0].blt, qw::BltOp::SrcCopy);
}

TEST(DrawingView, GoingAwayLeavesTheWorksheetAsItWas) {
    CYADoc sheet;
    auto owned = Line({250, -250}, {500, -250});
    DrawLine* line = owned.get();
    sheet.Add(std::move(owned));
    {
        viewtest::FakeHost host;
        CYAView view(host, &sheet);
        host.view = &view;
        view.OnCreate();
        view.OnInitialUpdate();
        EXPECT_EQ(sheet.view, &view);
        view.OnLButtonDown({400, 250});
        view.OnLButtonUp({400, 250});
        ASSERT_EQ(line->state, 1);
    }
    EXPECT_EQ(line->state, 0);
    EXPECT_EQ(sheet.view, nullptr);
}

} // namespace

namespace {

// A plot frame's read-out marker as the handle sees it.
class FakeMarker : public DraggableMarker {
public:
    void ResetPosition() override { ++resets; }
    void Draw(qw::DeviceContext& dc) override {
        ++draws;
        dc.SetPixel({0, 0}, qw::kBlack);
    }
    int resets = 0;
    int draws = 0;
};

// A frame with a marker handle before its rectangle's handles; the marker
// sits where handle 21 was last dragged.
class MarkerFrame : public YADrawRectangle {
public:
    explicit MarkerFrame(FakeMarker* marker) : marker_(marker) {}
    int CreateHandles(SelectionManager* selection, bool placing) override {
        if (selection) selection->AppendHandle(std::make_unique<PlotMarkerHandle>(this, marker_, selection));
        return YADrawRectangle::CreateHandles(selection, placing);
    }
    void GetHandlePoints(int type, Point* out, int count) const override {
        if (type == 21 && count >= 1) {
            out[0] = markerPoint;
            return;
        }
        YADrawRectangle::GetHandlePoints(type, out, count);
    }
    void DragHandle(int type, Point p) override {
        if (type == 21) {
            markerPoint = {p.x, markerPoint.y};
            return;
        }
        YADrawRectangle::DragHandle(type, p);
    }
    void MoveHandle(int type, Point p) override {
        if (type == 21) return DragHandle(type, p);
        YADrawRectangle::MoveHandle(type, p);
    }
    std::unique_ptr<DrawObject> Clone(bool) const override {
        return std::unique_ptr<DrawObject>(new MarkerFrame(*this));
    }
    Point markerPoint{200, -300};

private:
    MarkerFrame(const MarkerFrame&) = default;
    FakeMarker* marker_;
};

TEST(DrawingViewMarker, MarkerHandleDragsUnsnappedAndAloneWithTheMarkerShown) {
    ViewFixture f;
    FakeMarker marker;
    auto owned = std::make_unique<MarkerFrame>(&marker);
    owned->frame = {0, -100, 400, -300};
    owned->RecalcBounds();
    f.Add(std::move(owned));
    f.Click({0, -200});
    ASSERT_EQ(f.view.state, CYAView::Selected);
    EXPECT_EQ(marker.resets, 1);
    EXPECT_EQ(marker.draws, 1); // shown for the selection
    auto* h = dynamic_cast<PlotMarkerHandle*>(f.view.selection.handles.head);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->flags, 0xE2);
    EXPECT_EQ(h->cursor, CursorShape::SizeWE);
    // The mark: a triangle 3 pixels each side of the point and 6 below it.
    EXPECT_EQ(h->hitRect, (Rect{197, -306, 203, -300}));

    f.host.log.clear();
    f.view.OnLButtonDown(ViewFixture::Dev({200, -302}));
    ASSERT_EQ(f.view.dragHandle, h);
    f.view.OnMouseMove(ViewFixture::Dev({237, -302}));
    f.view.OnLButtonUp(ViewFixture::Dev({243, -302}));
    auto* copy = dynamic_cast<MarkerFrame*>(f.view.selection.entries.head->copy);
    EXPECT_EQ(copy->markerPoint, (Point{243, -300})); // not snapped to 250
    // Only the marker handle was toggled: no outline of the frame was drawn.
    EXPECT_TRUE(viewtest::OfKind(f.host.log, "Line").empty());
    EXPECT_EQ(viewtest::OfKind(f.host.log, "Polygon").size(), 4u); // before and after each change
    f.view.OnChar(ViewKey::kEscape);
    EXPECT_EQ(marker.draws % 2, 0); // every showing of the marker was taken back
}

TEST(DrawingView, InvalidatesAPageRectangleInPixels) {
    ViewFixture f(96);
    f.view.InvalidateLogical({0, -254, 254, 0});
    ASSERT_FALSE(f.host.invalidated.empty());
    // (0, 0)-(110, 110) pixels, one more each way.
    EXPECT_EQ(f.host.invalidated.back(), (Rect{-1, -1, 111, 111}));
}

} // namespace
