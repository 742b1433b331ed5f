// The parameter list and the windows of real designs, driven as a user
// drives them: choices picked in a cell's drop-down with the mouse and the
// keys, values the design refuses or adjusts, the Window menu and Cascade
// with three designs, the modified mark after a failed save, and the task
// mode a design reopens in.

#include "design_run.h"

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/param_cells.h"
#include "framework/ui/cell_editors.h"
#include "framework/ui/info_tip.h"
#include "framework/ui/param_list_view.h"
#include "link/spectrum_analyser.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "pll/frequency_object.h"
#include "pll/time_domain.h"
#include "support/test_paths.h"

#include "design/design_models.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace {

using namespace apptest;

class ListAndWindows : public AppRun {
protected:
    ~ListAndWindows() override { QuenwickDoc::Services().newSpecification = nullptr; }

    CChildFrame* NewDesign(const std::string& chip) {
        NewDesignsOf(chip);
        CChildFrame* frame = app->OpenNewDocument();
        Settle();
        return frame;
    }

    // Opens the cell's editor with a double click on its value.
    static QWidget* DoubleClickCell(CChildFrame* frame, ELStringSubItem* cell) {
        CEdListView* view = frame->listPane;
        const QPoint scroll(view->GetScrollPosition().x, view->GetScrollPosition().y);
        const QPoint centre((cell->rect.left + cell->rect.right) / 2 - scroll.x(),
                            (cell->rect.top + cell->rect.bottom) / 2 - scroll.y());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        Settle();
        return view->Editor();
    }

    // The open drop-down of a choice cell, ready to take a click (the list
    // ignores the release of the click that opened it for a moment).
    static CComboInListView* OpenChoice(CChildFrame* frame, ELStringSubItem* cell) {
        auto* combo = qobject_cast<CComboInListView*>(DoubleClickCell(frame, cell));
        EXPECT_NE(combo, nullptr);
        if (!combo) return nullptr;
        EXPECT_TRUE(combo->view()->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        return combo;
    }

    static void ClickEntry(CComboInListView* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        QAbstractItemView* list = combo->view();
        const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        Settle();
    }

    AnsweringPresenter presenter;
};

// The main window as the screen shows it, with an open drop-down (a window
// of its own) drawn where it stands; saved for review.
void SaveReview(CMainFrame& main, QWidget* popup, const char* name) {
    QImage picture = main.grab().toImage();
    if (popup && popup->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(main.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    picture.save(QString::fromStdString((qwtest::ReviewDir("list_and_windows") / name).string()));
}

// Types `text` into an open text editor and commits it with Return.
void TypeAndCommit(QWidget* editor, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
}

TEST_F(ListAndWindows, AChoiceMadeInTheDropDownIsTheChoiceCommitted) {
    ASSERT_TRUE(Start({"--no-splash"}));
    app->mainFrame->resize(1400, 1000);
    app->mainFrame->show();
    CChildFrame* frame = NewDesign("ZR401");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    DesignModels& models = doc->Models();

    // Every caption the list shows fits its column, and the pane shows the
    // three columns.
    {
        EdListModel& list = frame->listPane->Model();
        QFont bold = frame->listPane->ListFont();
        bold.setBold(true);
        for (EdListRow* row : list.shownRows) {
            const QFont font = row->parent ? frame->listPane->ListFont() : bold;
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromStdString(row->caption)),
                      row->captionRect.right - row->captionRect.left)
                << row->caption;
        }
        EXPECT_GE(frame->listPane->width(), list.columnEdges[EdListModel::kColumnCount - 1]);
    }

    // "Modulation": a click on an entry of the open list.
    ELOWizData& wiz = *models.wizData;
    ELStringSubItem* cell = SelectValueCell(frame, wiz.modulation.row);
    CComboInListView* combo = OpenChoice(frame, cell);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "FSK");
    SaveReview(*app->mainFrame, combo->view()->window(), "list_dropdown_open.png");
    ClickEntry(combo, "ASK");
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
    EXPECT_EQ(wiz.modulation.text, "ASK");
    EXPECT_EQ(doc->Context().Spec().modulation, ModulationCode::ASK);
    EXPECT_EQ(cell->text, "ASK");
    // The recalculation that followed gives the transmitter its ASK low level.
    ASSERT_NE(models.transmitter->paLevelLow.row, nullptr);
    EXPECT_EQ(models.transmitter->paLevelLow.row->shown, 1);
    EXPECT_TRUE(doc->IsModified());
    SaveReview(*app->mainFrame, nullptr, "list_after_choice.png");

    // "Detector": Down and Return in the open list; the analyser's next run
    // averages.
    ELOSpectrumAnalyser& analyser = *models.spectrumAnalyser;
    ASSERT_EQ(analyser.detector.GetSelectedId(), 1);
    cell = SelectValueCell(frame, analyser.detector.row);
    combo = OpenChoice(frame, cell);
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
    EXPECT_EQ(analyser.detector.GetSelectedId(), 2);
    EXPECT_EQ(cell->text, "Sample");
    EXPECT_EQ(analyser.engine.detector, FFTSpectrumAnalyser::Average);

    // "Lock Time" (captioned "Transient"): from a channel change to a power-on
    // transient, which starts far from the channel.
    ELOTimeDomain& transient = *models.timeDomain;
    ASSERT_EQ(transient.lockTime.GetSelectedId(), ELOTimeDomain::kChannelChange);
    ASSERT_FALSE(transient.Traces().frequency.empty());
    const std::vector<double> channelChange = transient.Traces().frequency;
    cell = SelectValueCell(frame, transient.lockTime.row);
    combo = OpenChoice(frame, cell);
    ASSERT_NE(combo, nullptr);
    ClickEntry(combo, "Power On");
    EXPECT_EQ(transient.lockTime.GetSelectedId(), ELOTimeDomain::kPowerOn);
    ASSERT_FALSE(transient.Traces().frequency.empty());
    EXPECT_NE(transient.Traces().frequency, channelChange);

    // Escape in the open list keeps the old choice.
    combo = OpenChoice(frame, cell);
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    Settle();
    if (frame->listPane->Editor()) QTest::keyClick(frame->listPane->Editor(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
    EXPECT_EQ(transient.lockTime.GetSelectedId(), ELOTimeDomain::kPowerOn);
    EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
    Exit();
}

TEST_F(ListAndWindows, AValueTheDesignRefusesOrAdjustsIsSaidAndTheEditorCloses) {
    ASSERT_TRUE(Start({"--no-splash"}));
    app->mainFrame->resize(1400, 1000);
    app->mainFrame->show();

    // The chip that takes any rate inside its window: a rate above it is
    // taken as the window's top, and the list says so.
    CChildFrame* frame = NewDesign("ZR421");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ELOWizData& rateWiz = *doc->Models().wizData;
    doc->SetModifiedFlag(false);
    ELStringSubItem* cell = SelectValueCell(frame, rateWiz.dataRate.row);
    ASSERT_TRUE(cell->IsEditable());
    TypeAndCommit(DoubleClickCell(frame, cell), "12k");
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
    EXPECT_DOUBLE_EQ(doc->Context().Spec().dataRate, 12e3);
    EXPECT_DOUBLE_EQ(rateWiz.dataRate.value, 12e3);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(frame->listPane->InfoTip(), nullptr); // taken as typed: nothing to say

    const double top = doc->Context().Plan().maxRate;
    ASSERT_GT(top, 12e3);
    TypeAndCommit(DoubleClickCell(frame, cell), "500k");
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
    EXPECT_DOUBLE_EQ(doc->Context().Spec().dataRate, top);
    EXPECT_DOUBLE_EQ(rateWiz.dataRate.value, top);
    ASSERT_NE(frame->listPane->InfoTip(), nullptr);
    const std::string said = frame->listPane->InfoTip()->text.toStdString();
    EXPECT_NE(said.find("\"Data Rate\" 500kbps is not a rate the chip can do"), std::string::npos) << said;
    EXPECT_NE(said.find("the nearest, is taken"), std::string::npos) << said;

    // The divider-record chip snaps a rate to its grid.
    CChildFrame* grid = NewDesign("ZR414");
    QuenwickDoc* gridDoc = DesignOf(grid);
    ASSERT_NE(gridDoc, nullptr);
    ELOWizData& gridWiz = *gridDoc->Models().wizData;
    const double step =
        gridDoc->Context().QuantiseDataRate(20e3, 1) - gridDoc->Context().QuantiseDataRate(20e3, 0);
    ASSERT_GT(step, 1.0);
    cell = SelectValueCell(grid, gridWiz.dataRate.row);
    TypeAndCommit(DoubleClickCell(grid, cell), QString("%1k").arg((20e3 + 0.3 * step) / 1000.0));
    EXPECT_EQ(grid->listPane->Editor(), nullptr);
    EXPECT_DOUBLE_EQ(gridDoc->Context().Spec().dataRate, gridDoc->Context().QuantiseDataRate(20e3, 0));
    ASSERT_NE(grid->listPane->InfoTip(), nullptr);
    EXPECT_NE(grid->listPane->InfoTip()->text.indexOf("the nearest, is taken"), -1);

    // A refusal says why, closes the editor with the old value, and leaves
    // a saved design unmodified: an N word that puts the channel out of the
    // band.
    ELOFrequency& channel = *gridDoc->Models().frequency;
    const double n = channel.intWord.value;
    ASSERT_GT(n, 10.0);
    ASSERT_TRUE(gridDoc->OnSaveDocument(dir.path / "grid.qor"));
    cell = SelectValueCell(grid, channel.intWord.row);
    const std::string before = cell->text;
    TypeAndCommit(DoubleClickCell(grid, cell), "3");
    EXPECT_EQ(grid->listPane->Editor(), nullptr);
    EXPECT_EQ(channel.intWord.value, n);
    EXPECT_EQ(cell->text, before);
    Settle();
    EXPECT_FALSE(gridDoc->IsModified());
    EXPECT_FALSE(gridDoc->HasUnsavedChanges());
    ASSERT_NE(grid->listPane->InfoTip(), nullptr);
    EXPECT_EQ(grid->listPane->InfoTip()->text.toStdString(),
              "Value refused\n\nInvalid N value - PLL Frequency out of range");
    EXPECT_EQ(presenter.Texts(), std::vector<std::string>());
    Exit();
}

// The Window menu as it opens: its actions after the last separator.
std::vector<QAction*> WindowList(CMainFrame& main) {
    EXPECT_NE(main.windowMenu, nullptr);
    if (!main.windowMenu) return {};
    emit main.windowMenu->aboutToShow();
    std::vector<QAction*> list;
    for (QAction* a : main.windowMenu->actions()) {
        if (a->isSeparator())
            list.clear();
        else
            list.push_back(a);
    }
    return list;
}

TEST_F(ListAndWindows, TheWindowMenuListsTheDesignsAndCascadeUsesTheArea) {
    ASSERT_TRUE(Start({"--no-splash"}));
    CMainFrame& main = *app->mainFrame;
    main.showNormal();
    main.resize(1600, 1000);
    main.show();
    Settle();
    CChildFrame* frames[3] = {NewDesign("ZR402"), NewDesign("ZR412"), NewDesign("ZR421")};
    for (CChildFrame* f : frames) ASSERT_NE(f, nullptr);
    EXPECT_EQ(main.ActiveChildFrame(), frames[2]);

    std::vector<QAction*> list = WindowList(main);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]->text(), QString("&%1 ").arg(i + 1) + frames[i]->SubWindow()->windowTitle());
        EXPECT_EQ(list[i]->isChecked(), i == 2);
    }
    // Choosing a design from the menu activates it; Ctrl+F6 moves on.
    list[0]->trigger();
    Settle();
    EXPECT_EQ(main.ActiveChildFrame(), frames[0]);
    list = WindowList(main);
    EXPECT_TRUE(list[0]->isChecked());
    EXPECT_FALSE(list[2]->isChecked());
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F6, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(main.ActiveChildFrame(), frames[1]);

    // Cascade: every design keeps most of the area, each title below the one
    // before, the active one on top.
    ASSERT_TRUE(main.Route().Execute(appcmd::kWindowCascade));
    Settle();
    const QSize area = main.mdiArea->viewport()->size();
    QRect previous;
    for (QMdiSubWindow* sub : main.mdiArea->subWindowList(QMdiArea::StackingOrder)) {
        SCOPED_TRACE(sub->windowTitle().toStdString());
        EXPECT_FALSE(sub->isMaximized());
        EXPECT_GE(sub->width(), area.width() * 2 / 3);
        EXPECT_GE(sub->height(), area.height() * 2 / 3);
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(sub->geometry()));
        if (previous.isValid()) {
            EXPECT_GT(sub->y(), previous.y());
            EXPECT_GT(sub->x(), previous.x());
        }
        previous = sub->geometry();
    }
    EXPECT_EQ(main.mdiArea->subWindowList(QMdiArea::StackingOrder).back(), frames[1]->SubWindow());
    main.grab().save(
        QString::fromStdString((qwtest::ReviewDir("list_and_windows") / "cascade.png").string()));

    // Tile shares the area among the three.
    ASSERT_TRUE(main.Route().Execute(appcmd::kWindowTile));
    Settle();
    long covered = 0;
    for (QMdiSubWindow* sub : main.mdiArea->subWindowList()) covered += long{sub->width()} * sub->height();
    EXPECT_GT(covered, long{area.width()} * area.height() * 9 / 10);
    Exit();
}

TEST_F(ListAndWindows, AFailedSaveKeepsTheModifiedMarkAndTaskModeComesBackWithTheFile) {
    ASSERT_TRUE(Start({"--no-splash"}));
    app->mainFrame->show();
    CChildFrame* frame = NewDesign("ZR412");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    Settle();
    const QString title = frame->SubWindow()->windowTitle();
    EXPECT_TRUE(title.endsWith(" *")) << title.toStdString();

    // Save As into a folder that does not exist fails, says so, and the
    // design stays modified, its title marked.
    presenter.savePath = dir.path / "no such folder" / "design.qor";
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileSaveAs));
    Settle();
    EXPECT_EQ(presenter.Texts().size(), 1u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(frame->SubWindow()->windowTitle(), title);

    // A save that works clears the mark.
    const fs::path design = dir.path / "design.qor";
    presenter.savePath = design;
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileSaveAs));
    Settle();
    EXPECT_EQ(frame->SubWindow()->windowTitle(), "design.qor");

    // Task mode off, closed, opened again: still off. A new design starts
    // in task mode.
    ASSERT_EQ(doc->taskMode, 1);
    ASSERT_TRUE(app->mainFrame->Route().Execute(QuenwickDoc::kTaskMode));
    EXPECT_EQ(doc->taskMode, 0);
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kFileClose));
    Settle();
    ASSERT_TRUE(app->mainFrame->ChildFrames().empty());
    frame = app->OpenDocumentFile(design.string());
    Settle();
    doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->taskMode, 0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(DesignOf(NewDesign("ZR412"))->taskMode, 1);
    presenter.Texts();
    Exit();
}

} // namespace
