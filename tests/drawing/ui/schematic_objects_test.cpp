// Schematic cells and terminals standing on a worksheet, in the drawing
// view's window driven by Qt's test events: a selected cell keeps showing, a
// drag by the move handle moves a cell or a terminal by the snapped amount,
// and a terminal's move is kept in the worksheet's record.

#include "drawing/drawing_test_support.h"
#include "drawing/schematic_library.h"
#include "drawing/schematic_test_support.h"
#include "drawing/sub_schematic.h"
#include "drawing/ui/view_window.h"
#include "drawing/worksheet.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using qw::Point;
using qw::Rect;

// An inch (254 units) spans 110 pixels on the offscreen screen.
QPoint Device(Point logical) {
    return QPoint(static_cast<int>(std::lround(logical.x * 110.0 / 254.0)),
                  static_cast<int>(std::lround(-logical.y * 110.0 / 254.0)));
}

int InkIn(const QImage& image, const QRect& area) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 200) ++ink;
    return ink;
}

QRect DeviceRect(const Rect& r) {
    return QRect(Device({r.left, r.bottom}), Device({r.right, r.top}));
}

// Presses on `at`, drags by `by` pixels in two steps and releases.
void Drag(QWidget* surface, QPoint at, QPoint by) {
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    QTest::mouseMove(surface, at + by / 2);
    QTest::mouseMove(surface, at + by);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at + by);
}

TEST(SchematicObjectsInTheView, CellsAndTerminalsMoveByTheirHandlesAndKeepShowing) {
    ASSERT_LE(QWidget().logicalDpiX(), 110);
    drawtest::FontManagerScope fonts;
    YASchematicLib circuits(drawtest::CircuitLibraryPath().string());
    const YASubSchematic* filter = circuits.Find("CPP_3C");
    ASSERT_NE(filter, nullptr);

    CYADoc sheet;
    sheet.pageWidth = 2600;
    sheet.pageHeight = 1900;
    auto ownedCell = std::make_unique<YASubSchematic>();
    ownedCell->CopyFrom(*filter);
    ownedCell->Offset({300 - ownedCell->bounds.left, -200 - ownedCell->bounds.bottom});
    YASubSchematic* cell = ownedCell.get();
    sheet.Add(std::move(ownedCell));
    auto ownedTerminal = std::make_unique<YASchTerminal>(Point{1600, -300}, 7);
    YASchTerminal* terminal = ownedTerminal.get();
    sheet.Add(std::move(ownedTerminal));

    CYAViewWindow window(&sheet);
    window.resize(1300, 950);
    window.show();
    window.OnInitialUpdate();
    QApplication::processEvents();
    CYAView& view = window.Controller();
    QWidget* surface = window.viewport();
    // What the window shows around the cell once it has painted what it was asked to.
    auto inkOfCell = [&] {
        QApplication::processEvents();
        return InkIn(window.Screen(), DeviceRect(cell->bounds).adjusted(-3, -3, 3, 3));
    };
    const int cellInk = inkOfCell();
    ASSERT_GT(cellInk, 100);

    // A click on the cell selects it; it keeps showing, with its outline.
    const Rect cellBefore = cell->bounds;
    const Point cellCentre{(cellBefore.left + cellBefore.right) / 2,
                           (cellBefore.top + cellBefore.bottom) / 2};
    QTest::mouseClick(surface, Qt::LeftButton, {}, Device(cellCentre));
    ASSERT_EQ(view.state, CYAView::Selected);
    ASSERT_EQ(view.selection.entries.head->object, cell);
    EXPECT_GE(inkOfCell(), cellInk);

    // Dragged by (+115, +46) pixels: both ends snap, so the cell moves by
    // whole grid steps, about (265, -106) units.
    Drag(surface, Device(cellCentre), QPoint(115, 46));
    ASSERT_EQ(view.state, CYAView::Selected);
    EXPECT_EQ(cell->bounds, cellBefore); // the drag copy moved, not the cell
    QTest::mouseClick(surface, Qt::LeftButton, {}, Device({2400, -1800}));
    ASSERT_EQ(view.state, CYAView::Idle);
    const qw::Size cellMove{cell->bounds.left - cellBefore.left, cell->bounds.top - cellBefore.top};
    EXPECT_EQ(cellMove.cx % 25, 0);
    EXPECT_EQ(cellMove.cy % 25, 0);
    EXPECT_NEAR(cellMove.cx, 265, 25);
    EXPECT_NEAR(cellMove.cy, -106, 25);
    EXPECT_EQ(cell->bounds.right - cell->bounds.left, cellBefore.right - cellBefore.left);
    EXPECT_NEAR(inkOfCell(), cellInk, cellInk / 50);
    EXPECT_TRUE(sheet.IsModified());

    // A terminal grabbed off its centre moves its position by the snapped
    // amount, so that its square does not jump to the cursor.
    QTest::mouseClick(surface, Qt::LeftButton, {}, Device({1605, -295}));
    ASSERT_EQ(view.state, CYAView::Selected);
    ASSERT_EQ(view.selection.entries.head->object, terminal);
    Drag(surface, Device({1605, -295}), QPoint(-46, 23));
    QTest::mouseClick(surface, Qt::LeftButton, {}, Device({2400, -1800}));
    ASSERT_EQ(view.state, CYAView::Idle);
    const qw::Size terminalMove{terminal->position.x - 1600, terminal->position.y + 300};
    EXPECT_EQ(terminalMove.cx % 25, 0);
    EXPECT_EQ(terminalMove.cy % 25, 0);
    EXPECT_NEAR(terminalMove.cx, -106, 25);
    EXPECT_NEAR(terminalMove.cy, -53, 25);
    EXPECT_EQ(terminal->bounds, (Rect{terminal->position.x - 15, terminal->position.y - 15,
                                      terminal->position.x + 15, terminal->position.y + 15}));

    // The worksheet's record keeps the terminal's move. (Cells are not
    // stored on worksheets: the factory builds none from a record.)
    sheet.Remove(cell);
    std::unique_ptr<YASubSchematic> keptCell(cell);
    qw::Archive out;
    sheet.Serialize(out);
    CYADoc reopened;
    qw::Archive in(out.TakeBytes());
    reopened.Serialize(in);
    ASSERT_EQ(reopened.objects.Count(), 1);
    ASSERT_EQ(reopened.objects.head->GetTypeCode(), DrawTypeCode::SchTerminal);
    EXPECT_EQ(static_cast<YASchTerminal*>(reopened.objects.head)->position, terminal->position);
    sheet.Add(std::move(keptCell));
    window.Invalidate(nullptr);

    // The review picture: the moved cell, selected.
    QTest::mouseClick(
        surface, Qt::LeftButton, {},
        Device({(cell->bounds.left + cell->bounds.right) / 2, (cell->bounds.top + cell->bounds.bottom) / 2}));
    ASSERT_EQ(view.selection.entries.head->object, cell);
    view.Repaint();
    const std::filesystem::path dir = qwtest::ReviewDir("worksheet_objects");
    EXPECT_TRUE(window.Screen().save(QString::fromStdString((dir / "moved_cell.png").string())));
}

} // namespace
