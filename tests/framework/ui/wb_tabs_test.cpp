/*
 * Drives the workbook view's tab strip through the Window fixture. Set-up puts the Report tab
 * before the worksheet tabs and selects the last tab. Clicking tabs swaps the shown page and
 * restores each tab's own scroll position on the shared scroll bar. The tests also cover splitter
 * layout and drag limits, the tab arrows when tabs overflow, removing, hiding and selecting tabs,
 * renaming through the right-click menu and its dialog, and posted messages reaching the document.
 * The last test saves screenshots for review. Menus and dialogs run their own event loops, so
 * zero-delay timers drive them from inside.
 */
#include "wb_fixture.h"

#include "framework/ui/param_list_view.h"
#include "framework/ui/sheet_view.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using wbtest::Window;

TEST(WorkbookView, SetUpAddsTheReportAndTheWorksheetsAndTheLastTabIsCurrent) {
    Window w({"Summary", "PLL", "Link"});
    // Report comes first although it is not among the names given; the worksheet tabs follow in
    // the given order.
    EXPECT_EQ(w.TabNames(), (std::vector<std::string>{"Report", "Summary", "PLL", "Link"}));
    ASSERT_NE(w.Strip().current, nullptr);
    EXPECT_EQ(w.Strip().GetCurrentTabName(), "Link");
    EXPECT_EQ(w.View().shownView, w.Strip().current->view);
    EXPECT_TRUE(w.View().shownView->isVisible());
    // After the initial update no set-up is left pending.
    EXPECT_EQ(w.doc.setUpDue, 0);
    EXPECT_EQ(w.frame.listPane->Model().style, 0x13u);
}

TEST(WorkbookView, ClickingATabShowsItsPageAndSwitchingBackRestoresTheScrollPosition) {
    // At 700 pixels wide the pages are wider than the view, so the shared scroll bar gets a range
    // to test with.
    Window w({"Summary", "PLL"}, QSize(700, 500)); // narrower than a page: pages scroll
    ViewTab* summary = w.TabNamed("Summary");
    ViewTab* pll = w.TabNamed("PLL");
    QTest::mouseClick(&w.Strip(), Qt::LeftButton, {}, w.CentreOf(summary));
    ASSERT_EQ(w.Strip().current, summary);
    EXPECT_EQ(w.View().shownView, summary->view);
    EXPECT_FALSE(pll->view->isVisible());
    EXPECT_EQ(w.Strip().GetPreviousTabName(), "PLL");

    QScrollBar* shared = w.Strip().pageScroller;
    auto* page = qobject_cast<QAbstractScrollArea*>(summary->view);
    // A maximum above 50 ensures the value set below is not clamped.
    ASSERT_GT(shared->maximum(), 50);
    EXPECT_EQ(shared->maximum(), page->horizontalScrollBar()->maximum());
    shared->setValue(50); // the page follows the strip's scroll bar
    EXPECT_EQ(page->horizontalScrollBar()->value(), 50);

    QTest::mouseClick(&w.Strip(), Qt::LeftButton, {}, w.CentreOf(pll));
    // PLL's page was never scrolled, so its saved position of 0 is shown on the shared bar.
    EXPECT_EQ(shared->value(), 0);
    QTest::mouseClick(&w.Strip(), Qt::LeftButton, {}, w.CentreOf(summary));
    // Returning to Summary restores the 50 it had when it was left.
    EXPECT_EQ(shared->value(), 50);
    EXPECT_EQ(pll->scrollInfo.maximum, shared->maximum());
}

TEST(WorkbookView, SplitterFollowsTheWidthAndDragsStopAtTheirLimits) {
    wbtest::Workbook doc({});
    CYAWorkbookView view(&doc);
    ScrollTab& s = *view.tabStrip;
    // The split lands at 70% of the width given: 1000 gives 700 and 500 gives 350.
    s.Layout(1000, 17, 0);
    EXPECT_EQ(s.split, 700);
    s.Layout(500, 17, 0);
    EXPECT_EQ(s.split, 350);

    Window w({"A"}, QSize(1000, 500));
    ScrollTab& strip = w.Strip();
    const int y = strip.height() / 2;
    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(strip.split, y));
    // Dragging to a negative x tests the left stop, one pixel inside the tab area.
    QTest::mouseMove(&strip, QPoint(-40, y));
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(-40, y));
    EXPECT_EQ(strip.split, strip.tabArea.left + 1);

    QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(strip.split, y));
    // Releasing past the right edge stops the split at dragLimit, and the page scroller is moved
    // to start just after the splitter.
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(strip.width() + 40, y));
    EXPECT_EQ(strip.split, strip.dragLimit);
    EXPECT_EQ(strip.pageScroller->geometry().left(), strip.split + strip.splitWidth);
}

TEST(WorkbookView, TabArrowsScrollTheTabsWhenTheyOverflow) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("Worksheet " + std::to_string(i));
    // Thirty tabs cannot fit in the default 900-pixel window, so the strip overflows.
    Window w(names);
    ScrollTab& s = w.Strip();
    ASSERT_EQ(s.overflow, 1);
    EXPECT_TRUE(s.leftArrow->isEnabled());
    EXPECT_FALSE(s.rightArrow->isEnabled()); // nothing is scrolled off yet

    ViewTab* first = s.head;
    ViewTab* second = first->next;
    // The left arrow advances firstShown, scrolling the tabs so that later ones come into view.
    QTest::mouseClick(s.leftArrow, Qt::LeftButton);
    EXPECT_EQ(s.firstShown, 1);
    // After one step the second tab takes the first slot, starting one slant past the tab area's
    // left edge.
    EXPECT_EQ(second->rect.left, s.tabArea.left + s.slant); // the first visible tab is gone
    // Hit-testing uses the updated rectangles, so the shifted tab is found at its new centre.
    EXPECT_EQ(s.TabAt(w.CentreOf(second).x(), w.CentreOf(second).y()), second);
    EXPECT_TRUE(s.rightArrow->isEnabled());
    QTest::mouseClick(s.rightArrow, Qt::LeftButton);
    EXPECT_EQ(s.firstShown, 0);
    EXPECT_FALSE(s.rightArrow->isEnabled());

    Window few({"A"});
    EXPECT_EQ(few.Strip().overflow, 0);
    EXPECT_FALSE(few.Strip().leftArrow->isEnabled());
}

TEST(WorkbookView, RemovingAndShowingTabs) {
    Window w({"Summary", "PLL", "Link"});
    ViewTab* link = w.TabNamed("Link");
    ASSERT_EQ(w.Strip().current, link);
    YAWorkbookSheet* sheet = w.doc.sheets.tail;
    // The removed sheet is the last one, whose tab was current, and the selection falls back to
    // Report, the first tab.
    ASSERT_EQ(w.doc.RemoveSheet(sheet), 1); // the current tab goes
    EXPECT_EQ(w.TabNames(), (std::vector<std::string>{"Report", "Summary", "PLL"}));
    EXPECT_EQ(w.Strip().GetCurrentTabName(), "Report");
    // A null view matches no tab, so nothing is removed.
    EXPECT_EQ(w.Strip().RemoveTabForView(nullptr), 0);

    // With 1, only the listed names stay visible; an empty list hides every tab and leaves none
    // current.
    w.Strip().ShowTabs({}, 1); // show exactly none
    EXPECT_EQ(w.Strip().current, nullptr);
    for (ViewTab* t = w.Strip().head; t; t = t->next) EXPECT_EQ(t->visible, 0);
    w.Strip().ShowTabs({}, 0); // hide none: all visible, the first selected
    EXPECT_EQ(w.Strip().GetCurrentTabName(), "Report");
    // PLL becomes current: it is listed first, although Summary comes before it in the strip.
    w.Strip().ShowTabs({"PLL", "Summary"}, 1);
    EXPECT_EQ(w.Strip().GetCurrentTabName(), "PLL");
    EXPECT_EQ(w.TabNamed("Report")->visible, 0);
    EXPECT_EQ(w.TabNames().size(), 3u);                // order unchanged, nothing removed
    EXPECT_EQ(w.Strip().SelectTabByName("Report"), 0); // hidden tabs cannot be selected
    EXPECT_EQ(w.Strip().SelectTabByName("Summary"), 1);
}

TEST(WorkbookView, RenameFromTheTabMenuChangesTabTextAndWorksheetTitle) {
    Window w({"Summary", "PLL"});
    ViewTab* summary = w.TabNamed("Summary");
    bool othersDisabled = false, renameEnabled = false;
    QString offered;
    // The timer fires inside the popup menu's own event loop, so the open menu can be inspected
    // and driven.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* rename = nullptr;
        othersDisabled = true;
        for (QAction* a : menu->actions()) {
            // The ampersand marks the menu mnemonic and is part of the action's text.
            if (a->text() == "&Rename") {
                rename = a;
                renameEnabled = a->isEnabled();
            } else {
                othersDisabled &= !a->isEnabled();
            }
        }
        // Queued before the Rename action runs, this timer fires inside the rename dialog's modal
        // loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<DlgEdTabName*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            offered = dialog->edit->selectedText();
            // Typing replaces the wholly selected old name; the duplicate name is accepted, as the
            // checks below show.
            QTest::keyClicks(dialog->edit, "PLL"); // the same name as another tab
            QTest::keyClick(dialog->edit, Qt::Key_Return);
        });
        menu->setActiveAction(rename);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The right click returns only after the menu and the dialog have closed, so the flags set in
    // the timers can be checked below.
    QTest::mouseClick(&w.Strip(), Qt::RightButton, {}, w.CentreOf(summary));
    EXPECT_TRUE(othersDisabled);
    EXPECT_TRUE(renameEnabled);
    EXPECT_EQ(offered, "Summary"); // the whole old name selected
    EXPECT_EQ(summary->name, "PLL");
    EXPECT_EQ(w.doc.sheets.head->GetTitle(), "PLL");
    EXPECT_EQ(w.Strip().current, summary); // a right click selects the tab first
}

TEST(WorkbookView, PostedMessagesReachTheDocument) {
    Window w({"A"});
    qw::MessageTarget* port = w.View().Port();
    // Posting only queues the messages, so nothing reaches the document until the queue is
    // delivered.
    port->PostMessage(qw::PostedMessage(qw::WM_APP_TASK_LINK, 0, 0, "task7"));
    port->PostMessage(qw::PostedMessage(qw::WM_COMMAND_POST, cmd::kAutoRecalc, 0));
    EXPECT_TRUE(w.doc.links.empty());
    // Delivers both queued messages to the view's receiver in the order they were posted.
    QCoreApplication::sendPostedEvents(w.View().PortReceiver());
    EXPECT_EQ(w.doc.links, (std::vector<std::string>{"32769:task7"}));
    EXPECT_EQ(w.doc.manager->autoRecalc, 0); // the posted command was routed to the document
}

TEST(WorkbookView, ReviewPictureOfAWorkbookWithTabsAndALog) {
    // The check passes only when the font is installed, so the saved pictures show rendered text.
    EXPECT_EQ(QFontInfo(QFont("DejaVu Sans")).family(), "DejaVu Sans"); // text renders as text
    Window w({"Summary", "PLL Loop", "Phase Noise", "Link Budget"}, QSize(1000, 700));
    w.Log().LogMessage(201, "12.5 dB");
    w.Log().LogMessage(202, "");
    w.Log().WriteLine("\t\t2 warnings,  processing complete ");
    w.Log().WriteLine("\t\tFor help on messages, right click on the message and select 'Message Help'");
    w.Log().ShowLog();
    QTest::mouseClick(&w.Strip(), Qt::LeftButton, {}, w.CentreOf(w.TabNamed("PLL Loop")));
    QApplication::processEvents();
    // ShowLog gave the log's pane a nonzero size in the outer splitter.
    EXPECT_GT(w.frame.outer->PaneSize(1), 0);

    QImage picture = w.frame.grab().toImage();
    // Into the build folder: beside the staged install, or above the test programs.
    QString stage =
        qEnvironmentVariable("QW_STAGE_DIR", QCoreApplication::applicationDirPath() + "/../../stage");
    QString dir = QDir(stage + "/../review").absolutePath();
    QDir().mkpath(dir);
    ASSERT_TRUE(picture.save(dir + "/workbook_view.png"));
    // The tab strip three times enlarged, to judge the tab shapes.
    QImage strip = w.Strip().grab().toImage();
    // The strip is saved three times enlarged, so the tab outlines can be judged pixel by pixel.
    ASSERT_TRUE(strip.scaled(strip.size() * 3).save(dir + "/tab_strip.png"));
}

} // namespace
