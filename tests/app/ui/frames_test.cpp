#include "app_fixture.h"

#include "elements/test_transmitter.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/workbook_frame.h"
#include "platform/ui/qt_services.h"
#include "support/modal_windows.h"

#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

using namespace apptest;
using qwtest::FileNameField;
using qwtest::TypeFileName;
using qwtest::WhenShown;

namespace {

// A model object whose parameters fill the design's list, as a design's
// objects will; it goes before its document.
struct ListedTransmitter {
    ListedTransmitter(CChildFrame& frame) : tx(frame.GetActiveDocument()) {
        txtest::LoadTemplates(templates);
        tx.BindTemplate(&templates);
        EdListModel& model = frame.listPane->Model();
        EdListRow* group = model.AddRow(0, "Transmitter");
        tx.AttachListView(group->id, &model);
        group->SetExpanded(true);
    }
    ELObjTemplateManager templates;
    txtest::TestTransmitter tx;
};

std::vector<std::string> ToolbarTexts(QToolBar* bar) {
    std::vector<std::string> texts;
    for (QAction* a : bar->actions()) texts.push_back(a->isSeparator() ? "|" : a->text().toStdString());
    return texts;
}

} // namespace

TEST_F(AppRun, TheChildFrameHoldsTheListTheWorkbookAndTheLogInItsSplitters) {
    ASSERT_TRUE(Start({"--no-splash"}, true));
    // A window tall enough for the worksheets' 800 pixels and the log.
    CChildFrame* frame = ShowNewDesign();
    ASSERT_NE(frame, nullptr);

    EXPECT_TRUE(frame->SubWindow()->isMaximized()) << "every design opens maximised";
    EXPECT_EQ(frame->SubWindow()->windowTitle(), "Design1");
    EXPECT_EQ(frame->outer->orientation(), Qt::Vertical);
    ASSERT_EQ(frame->outer->count(), 2);
    EXPECT_EQ(frame->outer->widget(0), frame->inner);
    EXPECT_EQ(frame->outer->widget(1), frame->logView);
    ASSERT_EQ(frame->inner->count(), 2);
    EXPECT_EQ(frame->inner->widget(0), frame->listPane);
    EXPECT_EQ(frame->inner->widget(1), frame->workbookView);
    EXPECT_EQ(frame->logView->splitter, frame->outer);
    EXPECT_EQ(frame->logView->row, 1);
    // The worksheets' row gets its 800 pixels and the log what remains (it
    // may collapse); the list gets its own width.
    int current = 0, minimum = -1;
    frame->outer->GetPaneInfo(0, current, minimum);
    EXPECT_EQ(current, 800);
    EXPECT_EQ(minimum, 100);
    frame->outer->GetPaneInfo(1, current, minimum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(current, frame->outer->ClientExtent() - 800);
    EXPECT_GE(current, 100);
    frame->inner->GetPaneInfo(0, current, minimum);
    EXPECT_EQ(current, frame->listPane->PaneWidth());
    EXPECT_EQ(minimum, frame->listPane->PaneWidth() / 2);

    CYAWorkbookDoc* doc = frame->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->workbookView, frame->workbookView);
    EXPECT_EQ(doc->setUpDue, 0) << "the last view to register ran the set-up";
    // Commands reach the frame's workbook view first, then the usual route.
    qw::CommandRoute route = app->mainFrame->Route();
    ASSERT_GE(route.Targets().size(), 4u);
    EXPECT_EQ(route.Targets().front(), static_cast<qw::CommandTarget*>(frame->workbookView));
    EXPECT_EQ(route.Targets()[route.Targets().size() - 2],
              static_cast<qw::CommandTarget*>(app->mainFrame.get()));
    EXPECT_EQ(route.Targets().back(), static_cast<qw::CommandTarget*>(app.get()));
    EXPECT_TRUE(route.Query(appcmd::kFileSave).enabled);
    EXPECT_FALSE(route.Query(appcmd::kDesignWizard).enabled) << "no target handles it yet";

    auto listed = std::make_unique<ListedTransmitter>(*frame);
    frame->GetActiveDocument()->GetRecalcManager()->RecalcAll(1);
    frame->logView->WriteLine("\tLoop filter designed: phase margin 48.7 deg, loop bandwidth 46.2 kHz");
    frame->logView->WriteLine("\tLock time to 1 kHz: 312 us");
    QApplication::processEvents();
    const QPixmap shot = app->mainFrame->grab();
    EXPECT_TRUE(shot.save(QString::fromStdString((ScreenshotDir() / "main_window.png").string())));
    EXPECT_GT(shot.width(), 1000);
    EXPECT_GT(frame->listPane->Model().CountShownRows(), 3) << "the list shows the transmitter's rows";

    listed.reset();
    // Closing the frame takes its document with it.
    app->OnCommand(appcmd::kFileNew);
    EXPECT_EQ(app->mainFrame->ChildFrames().size(), 2u);
    EXPECT_EQ(app->mainFrame->ActiveChildFrame()->GetActiveDocument()->GetTitle(), "Design2");
    app->mainFrame->Route().Execute(appcmd::kFileClose);
    QApplication::processEvents();
    EXPECT_EQ(app->mainFrame->ChildFrames().size(), 1u);
    Exit();
}

TEST_F(AppRun, TheMainFrameHasItsToolbarStatusBarAndMenus) {
    ASSERT_TRUE(Start({"--no-splash"}));
    EXPECT_EQ(ToolbarTexts(app->mainFrame->toolBar),
              (std::vector<std::string>{"New", "Open", "Save", "|", "Cut", "Copy", "Paste", "|", "Print",
                                        "About", "|", "Help", "|", "Wizard", "|", "Tasks"}));
    EXPECT_TRUE(app->mainFrame->statusBar()->isVisibleTo(app->mainFrame.get()));
    QStringList menus;
    for (QAction* a : app->mainFrame->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Design", "&Tools", "&Window", "&Help"}));
    // Without a design only the application's own commands are on.
    std::map<std::string, bool> enabled;
    for (QAction* a : app->mainFrame->toolBar->actions()) enabled[a->text().toStdString()] = a->isEnabled();
    EXPECT_TRUE(enabled["New"]);
    EXPECT_TRUE(enabled["Open"]);
    EXPECT_TRUE(enabled["About"]);
    EXPECT_FALSE(enabled["Save"]);
    EXPECT_FALSE(enabled["Print"]);

    app->mainFrame->Route().Execute(appcmd::kViewStatusBar);
    EXPECT_FALSE(app->mainFrame->statusBar()->isVisibleTo(app->mainFrame.get()));
    app->mainFrame->Route().Execute(appcmd::kHelpFinder);
    EXPECT_EQ(qw::GetHeadlessPresenter().helpRequests, std::vector<int>{0}) << "the default topic";
    Exit();
}

TEST_F(AppRun, DroppedFilesOpenAndJoinTheRecentFiles) {
    for (const char* name : {"d1.qor", "d2.qor", "d3.qor", "d4.qor", "d5.qor"})
        WriteText(dir.path / name, "design");
    ASSERT_TRUE(Start({"--no-splash"}, true));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir.path / "d1.qor").string())),
                  QUrl::fromLocalFile(QString::fromStdString((dir.path / "d2.qor").string()))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The event as the window receives it once a drag ends over it.
    static_cast<QObject*>(app->mainFrame.get())->event(&drop);
    EXPECT_EQ(app->mainFrame->ChildFrames().size(), 2u);
    // Opening a design that is open already shows its frame again.
    // The event as the window receives it once a drag ends over it.
    static_cast<QObject*>(app->mainFrame.get())->event(&drop);
    EXPECT_EQ(app->mainFrame->ChildFrames().size(), 2u);

    for (const char* name : {"d3.qor", "d4.qor", "d5.qor"}) app->OpenDocumentFile((dir.path / name).string());
    std::vector<std::string> expected;
    for (const char* name : {"d5.qor", "d4.qor", "d3.qor", "d2.qor"})
        expected.push_back((dir.path / name).string());
    EXPECT_EQ(app->RecentFiles(), expected) << "four entries, newest first";
    // A recent file that is gone leaves the list when chosen.
    for (CChildFrame* f : app->mainFrame->ChildFrames()) delete f->SubWindow();
    fs::remove(dir.path / "d4.qor");
    app->OnCommand(appcmd::kFileMru1 + 1);
    EXPECT_EQ(app->RecentFiles().size(), 3u);
    Exit();
}

// File > Save of a new design asks for its name in the save dialog: the
// dialog lists design files, offers the design's title with ".qor", and a
// name typed without ".qor" is saved with it. Save As asks again.
TEST_F(AppRun, SaveNamesADesignFileWithItsExtension) {
    ASSERT_TRUE(Start({"--no-splash"}, true));
    qw::InstallQtServices();
    CChildFrame* frame = ShowNewDesign();
    ASSERT_NE(frame, nullptr);
    CYAWorkbookDoc* doc = frame->GetActiveDocument();
    const fs::path folder = dir.path / "designs";
    fs::create_directories(folder);
    QString filter, offered;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        filter = dialog->selectedNameFilter();
        offered = FileNameField(dialog)->text();
        // The user goes to the folder, then types the name.
        dialog->setDirectory(QString::fromStdString(folder.string()));
        TypeFileName(dialog, "noext");
    });
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileSave));
    EXPECT_EQ(filter, "Quenwick Files (*.qor)");
    EXPECT_EQ(offered, "Design1.qor");
    EXPECT_EQ(doc->GetPathName(), folder / "noext.qor");
    EXPECT_TRUE(fs::is_regular_file(folder / "noext.qor"));
    EXPECT_FALSE(fs::exists(folder / "noext"));
    EXPECT_EQ(app->lastFile(), (folder / "noext.qor").string());

    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        offered = FileNameField(dialog)->text();
        TypeFileName(dialog, "copy.qor");
    });
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileSaveAs));
    EXPECT_EQ(offered, "noext.qor");
    EXPECT_EQ(doc->GetPathName(), folder / "copy.qor");
    EXPECT_TRUE(fs::is_regular_file(folder / "copy.qor"));
    qw::SetUiPresenter(nullptr);
    Exit();
}

TEST_F(AppRun, SavingADesignMakesItTheLastFile) {
    ASSERT_TRUE(Start({"--no-splash"}, true));
    CChildFrame* frame = app->OpenNewDocument();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->GetActiveDocument()->OnSaveDocument(dir.path / "saved.qor"));
    EXPECT_EQ(app->lastFile(), (dir.path / "saved.qor").string());
    Exit();
    EXPECT_EQ(UserSettings().GetString("2.00 FileInfo", "LastFile"), (dir.path / "saved.qor").string());
}

// Context help, from Shift+F1 or from the toolbar's help arrow: a click on a
// message line of the log opens that message's topic (its id + 0x30000), a
// click on any other line the log's own topic (20001), and the mode ends.
TEST_F(AppRun, ContextHelpOnALogLineOpensItsMessagesTopic) {
    ASSERT_TRUE(Start({"--no-splash"}, true));
    CChildFrame* frame = ShowNewDesign();
    ASSERT_NE(frame, nullptr);
    CMainFrame& main = *app->mainFrame;
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    TextLoggingView& log = *frame->logView;
    log.ClearLog();
    log.WriteLine("\tLoop filter designed: phase margin 48.7 deg");
    log.LogMessage(201, " - 3 dB");
    log.LogMessage(202, "");
    QApplication::processEvents();
    ASSERT_GT(log.viewport()->height(), 3 * log.fontMetrics().height()) << "the log shows its lines";
    QToolButton* arrow = nullptr;
    for (QAction* a : main.toolBar->actions())
        if (a->data().toUInt() == appcmd::kContextHelp)
            arrow = qobject_cast<QToolButton*>(main.toolBar->widgetForAction(a));
    ASSERT_NE(arrow, nullptr);

    const auto pointOfLine = [&log](int line) {
        const QTextCursor start(log.document()->findBlockByNumber(line));
        return log.cursorRect(start).center() + QPoint(20, 0);
    };
    struct Case {
        bool fromKeys;
        int line;
        int topic;
    };
    // The message ids' topics: 201 + 0x30000 = 196809, 202 + 0x30000 = 196810.
    for (const Case c :
         {Case{true, 1, 196809}, Case{false, 2, 196810}, Case{true, 0, 20001}, Case{false, 0, 20001}}) {
        SCOPED_TRACE(std::string(c.fromKeys ? "Shift+F1" : "the help arrow") + ", line " +
                     std::to_string(c.line));
        qw::GetHeadlessPresenter().helpRequests.clear();
        if (c.fromKeys) {
            QTest::keyPress(&main, Qt::Key_Shift);
            QTest::keyClick(&main, Qt::Key_F1, Qt::ShiftModifier);
            QTest::keyRelease(&main, Qt::Key_Shift);
        } else {
            QTest::mouseClick(arrow, Qt::LeftButton);
        }
        QApplication::processEvents();
        ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
        QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, pointOfLine(c.line));
        QApplication::processEvents();
        EXPECT_EQ(qw::GetHeadlessPresenter().helpRequests, std::vector<int>{c.topic});
        EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
        if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    }
    Exit();
}
