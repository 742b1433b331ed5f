// The objects of a real design's worksheets under the mouse, in the drawing
// view's window driven by Qt's test events: the design schematic keeps
// drawing while selected, copies as drawn and moves by its handle; a text
// frame selects on a click inside it and offers "Copy" on the right button.

#include "design/worksheet_layouts.h"
#include "drawing/design_schematic.h"
#include "drawing/plot_frames.h"
#include "drawing/sub_schematic.h"
#include "drawing/ui/view_window.h"
#include "new_design_fixture.h"
#include "support/review_sheet.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>

namespace {

using designtest::NewDesign;
using designtest::ProgramData;
using qw::Point;
using qw::Rect;

// The offscreen screen has fewer than 110 pixels per inch, so the view draws
// an inch (254 units) 110 pixels wide.
QPoint Device(Point logical) {
    return QPoint(static_cast<int>(std::lround(logical.x * 110.0 / 254.0)),
                  static_cast<int>(std::lround(-logical.y * 110.0 / 254.0)));
}

Point Centre(const Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The pixels that are not paper, and the box around them.
struct Ink {
    int count = 0;
    QRect box;
};

Ink InkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) {
                ++ink.count;
                ink.box |= QRect(x, y, 1, 1);
            }
    return ink;
}

// A worksheet of a real design in its drawing view's window.
struct SheetWindow {
    explicit SheetWindow(CYADoc* sheet) : window(sheet) {
        window.resize(1300, 950);
        window.show();
        window.OnInitialUpdate();
        QApplication::processEvents();
    }
    QWidget* Surface() { return window.viewport(); }
    CYAView& View() { return window.Controller(); }
    // What the window shows once painted anew.
    Ink Shown() {
        View().Repaint();
        return InkOf(window.Screen());
    }
    // What the window shows after it has painted what it was asked to.
    Ink Settled() {
        QApplication::processEvents();
        return InkOf(window.Screen());
    }
    DrawObject* Selected() {
        return View().selection.entries.head ? View().selection.entries.head->object : nullptr;
    }

    CYAViewWindow window;
};

class RealDesign : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_LE(QWidget().logicalDpiX(), 110); }
    ProgramData program;
};

TEST_F(RealDesign, TheSchematicStaysDrawnWhenSelectedCopiesAsDrawnAndMovesByItsHandle) {
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    QorSchematic& schematic = *d.doc.designSchematic;
    SheetWindow w(d.Sheet("Schematic"));
    const Ink before = w.Shown();
    ASSERT_GT(before.count, 1000);

    // One click selects the schematic; the sheet still shows all of it.
    const Point inside = Centre(schematic.bounds);
    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device(inside));
    ASSERT_EQ(w.View().state, CYAView::Selected);
    ASSERT_EQ(w.Selected(), &schematic);
    const Ink selected = w.Settled();
    EXPECT_GE(selected.count, before.count);
    EXPECT_TRUE(selected.box.contains(before.box));
    // Its one handle moves the whole sheet.
    const SelectHandle* handle = w.View().selection.handles.head;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->next, nullptr);
    EXPECT_EQ(handle->flags, HandleFlag::WholeObject | HandleFlag::Vertical | HandleFlag::Horizontal);
    EXPECT_EQ(handle->cursor, CursorShape::SizeAll);

    // Ctrl+C puts the picture on the clipboard as it is drawn: a PNG at the
    // screen's scale with about as much ink as the window shows, and an SVG
    // with the labels' texts.
    QApplication::clipboard()->clear();
    QTest::keyClick(&w.window, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    QImage png = QImage::fromData(data->data("image/png"), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(InkOf(png).count, before.count * 8 / 10);
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<text")) << svg.left(400).data();

    // A drag by (+115, +46) pixels, (265.4, -106.2) units: both ends snap to
    // the 25-unit grid.
    Point terminal;
    ASSERT_TRUE(schematic.chip->FindTerminalPosition(1, terminal));
    const Rect copyBefore = w.View().selection.GetSelectionBounds();
    const QPoint from = Device(inside), to = from + QPoint(115, 46);
    QTest::mousePress(w.Surface(), Qt::LeftButton, {}, from);
    ASSERT_EQ(w.View().state, CYAView::HandleDrag);
    QTest::mouseMove(w.Surface(), from + QPoint(60, 20));
    QTest::mouseMove(w.Surface(), to);
    QTest::mouseRelease(w.Surface(), Qt::LeftButton, {}, to);
    ASSERT_EQ(w.View().state, CYAView::Selected);
    const Rect copyAfter = w.View().selection.GetSelectionBounds();
    const qw::Size moved{copyAfter.left - copyBefore.left, copyAfter.top - copyBefore.top};
    EXPECT_EQ(copyAfter.right - copyBefore.right, moved.cx);
    EXPECT_EQ(moved.cx % 25, 0);
    EXPECT_EQ(moved.cy % 25, 0);
    EXPECT_NEAR(moved.cx, 265, 25);
    EXPECT_NEAR(moved.cy, -106, 25);
    const QPoint shift = Device({moved.cx, moved.cy});
    // The window shows the schematic at its new place before the selection ends.
    const Ink dragged = w.Settled();
    EXPECT_NEAR(dragged.count, selected.count, selected.count / 50);
    EXPECT_NEAR(dragged.box.left() - selected.box.left(), shift.x(), 1);
    EXPECT_NEAR(dragged.box.top() - selected.box.top(), shift.y(), 1);

    // A click on empty paper commits the move into the design's schematic.
    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device({2500, -1850}));
    ASSERT_EQ(w.View().state, CYAView::Idle);
    const Ink after = w.Settled();
    Point now;
    ASSERT_TRUE(schematic.chip->FindTerminalPosition(1, now));
    EXPECT_EQ(now, (Point{terminal.x + moved.cx, terminal.y + moved.cy}));
    EXPECT_NEAR(after.count, before.count, before.count / 50);
    EXPECT_NEAR(after.box.left() - before.box.left(), shift.x(), 1);
    EXPECT_NEAR(after.box.top() - before.box.top(), shift.y(), 1);
    EXPECT_NEAR(after.box.width(), before.box.width(), 1);

    // The review picture: the moved schematic selected again, with the
    // outline of its whole-sheet handle.
    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device(Centre(schematic.bounds)));
    ASSERT_EQ(w.Selected(), &schematic);
    w.View().Repaint();
    const std::filesystem::path dir = qwtest::ReviewDir("worksheet_objects");
    EXPECT_TRUE(w.window.Screen().save(QString::fromStdString((dir / "selected_schematic.png").string())));
    designtest::TakeMessages();
}

TEST_F(RealDesign, ATextFrameSelectsOnAClickInsideAndItsMenuCopiesItsText) {
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    const auto texts = d.Frames<PlotFormattedText>("Tx Spec");
    ASSERT_EQ(texts.size(), 1u);
    PlotFormattedText& frame = *texts[0];
    ASSERT_NE(frame.result, nullptr);
    SheetWindow w(d.Sheet("Tx Spec"));

    // A click in the middle of the text, away from the frame's edges.
    const Point inside = Centre(frame.bounds);
    ASSERT_FALSE(frame.YADrawRectangle::HitTest(inside, 5));
    QTest::mouseClick(w.Surface(), Qt::LeftButton, {}, Device(inside));
    ASSERT_EQ(w.View().state, CYAView::Selected);
    EXPECT_EQ(w.Selected(), &frame);

    // The right button offers "Copy" itself, which copies the frame's text.
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) offered << a->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QApplication::clipboard()->clear();
    QTest::mouseClick(w.Surface(), Qt::RightButton, {}, Device(inside));
    EXPECT_EQ(offered, QStringList{"Copy"});
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), frame.CopiedText());
    EXPECT_FALSE(frame.CopiedText().empty());
    designtest::TakeMessages();
}

} // namespace
