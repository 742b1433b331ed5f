// A workbook whose pages are drawing worksheets shows each one in its tab
// through the drawing view's window.

#include "drawing/draw_primitives.h"
#include "drawing/ui/view_window.h"
#include "drawing/worksheet.h"
#include "framework/ui/sheet_view.h"
#include "framework/ui/workbook_frame.h"
#include "framework/ui/workbook_view.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using qw::Point;

struct DrawingWorkbook : CYAWorkbookDoc {
    YAWorkbookSheet* CreateSheet() override { return new CYADoc; }
    void BuildWorksheets() override {
        auto* sheet = dynamic_cast<CYADoc*>(AddSheet("Layout"));
        ASSERT_NE(sheet, nullptr);
        // One inch long, one inch from the top and the left.
        sheet->Add(std::make_unique<DrawLine>(Point{254, -254}, Point{508, -254}, qw::PenSolid));
        AddSheet("Empty");
    }
};

// The view draws an inch at least 110 pixels wide; the offscreen screen has
// fewer pixels per inch, so a unit is 110 / 254 pixels.
int Px(int units) {
    return static_cast<int>(std::lround(units * 110.0 / 254.0));
}

TEST(WorksheetTab, TheTabOfAWorksheetShowsItsObjectsThroughTheDrawingView) {
    RegisterWorksheetViewFactory();
    DrawingWorkbook doc;
    {
        YAWorkbookFrame frame(&doc);
        frame.resize(900, 600);
        frame.show();
        frame.InitialUpdateFrame();
        QApplication::processEvents();

        ScrollTab& strip = *frame.workbookView->tabStrip;
        ASSERT_EQ(strip.SelectTabByName("Layout"), 1);
        QApplication::processEvents();
        auto* window = qobject_cast<CYAViewWindow*>(strip.current->view);
        ASSERT_NE(window, nullptr);
        auto* sheet = static_cast<CYADoc*>(doc.sheets.head);
        EXPECT_EQ(window->GetDocument(), sheet);
        EXPECT_EQ(sheet->YAWorkbookSheet::view, window);
        EXPECT_EQ(sheet->view, &window->Controller());
        window->repaint();
        QApplication::processEvents();

        const QImage& screen = window->Screen();
        // On the line (its middle) the pixel is dark; half an inch below, paper.
        QPoint mid(Px(381), Px(254));
        ASSERT_TRUE(screen.rect().contains(mid));
        EXPECT_LT(qGray(screen.pixel(mid)), 128);
        EXPECT_GT(qGray(screen.pixel(mid + QPoint(0, Px(127)))), 128);

        // Removing the worksheet takes its drawing view with it first.
        EXPECT_EQ(doc.RemoveSheet(sheet), 1);
        for (ViewTab* t = strip.head; t; t = t->next) EXPECT_NE(t->name, "Layout");
        EXPECT_EQ(static_cast<CYADoc*>(doc.sheets.head)->GetTitle(), "Empty");
    }
    SetSheetViewFactory(nullptr);
}

} // namespace
