// A real design in the application's frames: File > New makes the design
// document, whose views set it up: the parameter list holds the design's
// groups, the tab strip shows the task list alone (task mode), and a task
// link shows that task's sheets in the workbook view.

#include "app_fixture.h"
#include "design_run.h"

#include "design/design_document.h"
#include "drawing/ui/view_window.h"
#include "drawing/worksheet.h"
#include "framework/param_list.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/sheet_view.h"
#include "framework/ui/workbook_view.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"

#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QTimer>

namespace {

using apptest::AppRun;

std::vector<std::string> ShownTabs(CYAWorkbookView* view) {
    std::vector<std::string> names;
    for (ViewTab* t = view->tabStrip->head; t; t = t->next)
        if (t->visible) names.push_back(t->name);
    return names;
}

TEST_F(AppRun, NewMakesARealDesignWhoseViewsShowItsTasksAndSheets) {
    ASSERT_TRUE(Start({"--no-splash"}));
    // The chip the user picks, with its record as the chip library gives it.
    apptest::NewDesignsOf("ZR412");
    CChildFrame* frame = ShowNewDesign();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>());

    auto* doc = dynamic_cast<QuenwickDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // The parameter list of the frame holds the design's four groups.
    EdListModel& list = frame->listPane->Model();
    for (int id : doc->groupRowIds) {
        EdListRow* row = list.FindRow(id);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->style & QuenwickDoc::kGroupRowFlag, 0u);
    }
    EXPECT_EQ(list.FindRow(doc->groupRowIds[0])->caption, "Design Settings");
    // Task mode: the task list alone; a task shows its sheets, chosen one first.
    EXPECT_EQ(ShownTabs(frame->workbookView), std::vector<std::string>{"Tasks"});
    doc->OnDocMessage(32769, 0, "Design the loop filter");
    QApplication::processEvents();
    std::vector<std::string> shown = ShownTabs(frame->workbookView);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"PLL", "Schematic", "Task Notes", "Tasks"}));
    EXPECT_EQ(frame->workbookView->tabStrip->GetCurrentTabName(), "PLL");
    // The Design menu's Task Mode shows every sheet.
    EXPECT_TRUE(frame->Route().Execute(QuenwickDoc::kTaskMode));
    QApplication::processEvents();
    EXPECT_EQ(ShownTabs(frame->workbookView).size(), 8u);
    QuenwickDoc::Services().newSpecification = nullptr;
    Exit();
}

// File > Print Preview reaches the worksheet on show: its view opens the
// print preview of its page.
TEST_F(AppRun, FilePrintPreviewShowsTheCurrentWorksheetsPreview) {
    // The program shows worksheets through drawing views, as its start does.
    RegisterWorksheetViewFactory();
    ASSERT_TRUE(Start({"--no-splash"}));
    apptest::NewDesignsOf("ZR412");
    CChildFrame* frame = ShowNewDesign();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->Route().Execute(QuenwickDoc::kTaskMode));
    ASSERT_GE(frame->workbookView->tabStrip->SelectTabByName("Schematic"), 0);
    QApplication::processEvents();
    // The user clicks into the sheet (on empty paper), which makes its view active.
    CYAViewWindow* sheet = nullptr;
    for (CYAViewWindow* v : frame->findChildren<CYAViewWindow*>())
        if (v->isVisible() && v->Controller().GetDocument()->GetTitle() == "Schematic") sheet = v;
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, QPoint(5, sheet->viewport()->height() - 5));
    QApplication::processEvents();

    QAction* preview = nullptr;
    for (QAction* a : app->mainFrame->menuBar()->actions().at(0)->menu()->actions())
        if (a->text() == "Print Pre&view") preview = a;
    ASSERT_NE(preview, nullptr);
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = dialog->metaObject()->className();
        dialog->reject();
    });
    preview->trigger();
    EXPECT_EQ(shown, QString("QPrintPreviewDialog"));
    QuenwickDoc::Services().newSpecification = nullptr;
    Messages();
    Exit();
    SetSheetViewFactory(nullptr);
}

} // namespace
