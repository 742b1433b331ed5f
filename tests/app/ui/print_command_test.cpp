// File > Print and Ctrl+P as a user meets them in a real design: they print
// the sheet that is shown, after New, after opening and after a change of
// sheet; the parameter list or the log only once the user has clicked into
// it, and then the list with all its rows.

#include "design_run.h"

#include "drawing/ui/view_window.h"
#include "framework/ui/list_printing.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/sheet_view.h"
#include "platform/ui/printing.h"

#include <QPrinter>

namespace {

using namespace apptest;

class PrintCommand : public AppRun {
protected:
    // The program's own worksheet views, which print as a user sees them.
    PrintCommand() { RegisterWorksheetViewFactory(); }
    ~PrintCommand() override {
        SetSheetViewFactory(nullptr);
        qw::SetPrintDialogRunner(nullptr);
        QuenwickDoc::Services().newSpecification = nullptr;
    }

    // Ctrl+P pressed where the focus is, as the user presses it. The window
    // the print dialog opened for, none when nothing printed; with `pdf` the
    // dialog's answer is a print to that file.
    QWidget* PressCtrlP(const fs::path& pdf = {}) {
        QWidget* printed = nullptr;
        qw::SetPrintDialogRunner([&](QPrinter& printer, QWidget* parent) {
            printed = parent;
            if (pdf.empty()) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return true;
        });
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : app->mainFrame.get();
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
        Settle();
        qw::SetPrintDialogRunner(nullptr);
        return printed;
    }

    // A click on the tab of the visible sheet `index` (0 the first); the sheet
    // it shows.
    static QWidget* ClickTab(CChildFrame* frame, int index) {
        ScrollTab& strip = *frame->workbookView->tabStrip;
        int seen = 0;
        for (ViewTab* tab = strip.head; tab; tab = tab->next) {
            if (!tab->visible || seen++ != index) continue;
            QTest::mouseClick(
                &strip, Qt::LeftButton, {},
                QPoint((tab->rect.left + tab->rect.right) / 2, (tab->rect.top + tab->rect.bottom) / 2));
            Settle();
            return tab->view;
        }
        ADD_FAILURE() << "no visible tab " << index;
        return nullptr;
    }

    static void ClickInto(QAbstractScrollArea* pane) {
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
        Settle();
    }

    AnsweringPresenter presenter;
};

// The print dialog opens for the sheet on show whatever pane the toolkit put
// the focus in; a click into the list or the log prints that, and a change
// of sheet prints the sheet again.
TEST_F(PrintCommand, CtrlPPrintsTheShownSheetUnlessTheListOrTheLogWasClicked) {
    ASSERT_TRUE(Start({"--no-splash"}));
    app->mainFrame->showNormal();
    app->mainFrame->resize(1400, 1040);
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainFrame.get()));
    NewDesignsOf("ZR412");
    CChildFrame* frame = app->OpenNewDocument();
    Settle();
    ASSERT_NE(DesignOf(frame), nullptr);
    EXPECT_EQ(PressCtrlP(), frame->workbookView->shownView) << "after New";

    // Saved with every sheet, as it is opened again below.
    ASSERT_TRUE(app->mainFrame->Route().Execute(QuenwickDoc::kTaskMode));
    const fs::path design = dir.path / "ZR412.qor";
    presenter.savePath = design;
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileSaveAs));
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileClose));
    Settle();
    app->askOpenPath = [&] { return design.string(); };
    for (const bool commandLine : {true, false}) {
        SCOPED_TRACE(commandLine ? "opened as the command line opens" : "opened through File > Open");
        if (commandLine) {
            app->OpenDocumentFile(design.string());
        } else {
            ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileOpen));
        }
        Settle();
        frame = app->mainFrame->ActiveChildFrame();
        ASSERT_NE(DesignOf(frame), nullptr);
        QWidget* report = frame->workbookView->shownView;
        const fs::path pdf = dir.path / (commandLine ? "opened.pdf" : "file_open.pdf");
        EXPECT_EQ(PressCtrlP(pdf), report);
        const std::optional<std::string> text = PdfText(pdf);
        if (text) {
            EXPECT_NE(text->find("ZR412.qor analysed at"), std::string::npos) << *text;
            EXPECT_EQ(text->find(kListHeadCaption), std::string::npos) << *text;
        }
        ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileClose));
        Settle();
    }

    frame = app->OpenDocumentFile(design.string());
    Settle();
    ASSERT_NE(DesignOf(frame), nullptr);
    QWidget* sheet = ClickTab(frame, 1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(frame->workbookView->shownView, sheet);
    EXPECT_EQ(PressCtrlP(), sheet) << "after a change of sheet";

    ClickInto(frame->logView);
    EXPECT_EQ(PressCtrlP(), frame->logView) << "after a click into the log";

    // The list prints every row, those of its closed groups too, and shows
    // the same rows afterwards.
    ClickInto(frame->listPane);
    EdListModel& list = frame->listPane->Model();
    const std::size_t rowsShown = list.shownRows.size();
    std::vector<std::string> hidden;
    for (EdListRow* row = list.rows.head; row; row = row->next)
        if (row->shown && !row->IsExpanded() && row->children.head && row->children.head->shown)
            hidden.push_back(row->children.head->caption);
    ASSERT_FALSE(hidden.empty()) << "the design's groups start closed";
    const fs::path listPdf = dir.path / "list.pdf";
    EXPECT_EQ(PressCtrlP(listPdf), frame->listPane) << "after a click into the list";
    EXPECT_EQ(list.shownRows.size(), rowsShown);
    if (const std::optional<std::string> text = PdfText(listPdf)) {
        EXPECT_NE(text->find(kListHeadCaption), std::string::npos) << *text;
        for (const std::string& caption : hidden)
            EXPECT_NE(text->find(caption), std::string::npos) << caption;
    }

    sheet = ClickTab(frame, 2);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(PressCtrlP(), sheet) << "after a change of sheet that follows a click into the list";
    Exit();
}

// A print to a file from the print dialog: a file name that is a link gets
// the print in the file it leads to, and stays a link; a read-only file is
// not written, and the user is told why.
TEST_F(PrintCommand, APrintToAFileGoesThroughALinkAndNotOverAReadOnlyFile) {
    ASSERT_TRUE(Start({"--no-splash"}));
    app->mainFrame->showNormal();
    app->mainFrame->resize(1400, 1040);
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainFrame.get()));
    NewDesignsOf("ZR412");
    CChildFrame* frame = app->OpenNewDocument();
    Settle();
    ASSERT_NE(DesignOf(frame), nullptr);
    const fs::path target = dir.path / "prints" / "page.pdf";
    fs::create_directories(target.parent_path());
    const fs::path link = dir.path / "page.pdf";
    fs::create_symlink("prints/page.pdf", link);

    EXPECT_EQ(PressCtrlP(link), frame->workbookView->shownView);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(IsPdf(target));
    EXPECT_TRUE(presenter.Texts().empty());

    const std::string older = "%PDF-1.4\n% an earlier print\n%%EOF\n";
    WriteText(target, older);
    fs::permissions(target, fs::perms(0444));
    PressCtrlP(link);
    EXPECT_EQ(ReadText(target), older);
    EXPECT_EQ(presenter.Texts(),
              (std::vector<std::string>{"The page could not be printed to " + link.string() +
                                        ": the file it links to, " + target.string() +
                                        ", is read-only. The file that was there is unchanged."}));
    Exit();
}

} // namespace
