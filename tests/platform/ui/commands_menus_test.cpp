/*
 * Tests that menus built from MenuItemDef trees ask the command route for check and enable state
 * when a popup is about to show, and that their items, and keyboard accelerators, run commands
 * through the active view before its document. ToggleDoc and PlainView are the handlers, and
 * ViewInFrame connects a view showing the document to a FrameWindow. The context-menu tests queue
 * a zero-delay timer before calling TrackPopupMenu, because the popup only exists while that call
 * is in progress. The timer's lambda then picks an item with keystrokes. The deeper menus check
 * that a command at any nesting level runs exactly once, including after the menu bar is rebuilt.
 */
#include "platform/ui/command_ui.h"
#include "platform/ui/frame_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qw::CmdUI;
using qw::CommandId;
using qw::MenuItemDef;

// A document with a toggle (1, checked while on), a plain command (2) and one
// that is disabled while `locked` (3).
struct ToggleDoc : qw::Document {
    // Each id 1 to 3 changes its own field, so the tests can see which command ran; any other id
    // is refused.
    bool OnCommand(CommandId id) override {
        if (id == 1) on = !on;
        if (id == 2) ++plain;
        if (id == 3) ++locking;
        return id >= 1 && id <= 3;
    }
    bool HasCommand(CommandId id) const override { return id >= 1 && id <= 3; }
    // Only ids 1 and 3 report state. Id 2 sets nothing and returns false, and id 4 has no handler
    // at all, so the menu test expects it disabled.
    bool OnUpdateCommand(CmdUI& ui) override {
        if (ui.id == 1) ui.SetCheck(on);
        if (ui.id == 3) ui.Enable(!locked);
        return ui.id == 1 || ui.id == 3;
    }
    bool on = false;
    bool locked = false;
    int plain = 0;
    int locking = 0;
};

struct PlainView : QWidget, qw::View {
    // The increment sits behind the short-circuit, so mine only grows for id 2, and the result is
    // then always true.
    bool OnCommand(CommandId id) override { return id == 2 && ++mine > 0; }
    bool HasCommand(CommandId id) const override { return id == 2; }
    int mine = 0;
};

// Item 4 has no handler. The text after the tab is expected to stay in the action text unchanged.
const MenuItemDef kMenu = MenuItemDef::Popup(
    "&Tools", {MenuItemDef::Item("&Toggle", 1), MenuItemDef::Separator(), MenuItemDef::Item("&Plain\tF9", 2),
               MenuItemDef::Item("&Locked\tCtrl+F9", 3), MenuItemDef::Item("&Nobody", 4)});

// Linear search by command id. It returns nullptr when no action carries the id, and callers
// dereference the result directly.
QAction* Find(QMenu* menu, CommandId id) {
    for (QAction* a : menu->actions())
        if (qw::ActionCommand(a) == id) return a;
    return nullptr;
}

// A frame window whose active view shows the document; the frame owns the view.
struct ViewInFrame {
    // setCentralWidget hands the heap-allocated view to the frame, which deletes it.
    ViewInFrame() {
        view->SetDocument(&doc);
        frame.setCentralWidget(view);
        frame.SetActiveView(view);
    }
    qw::FrameWindow frame;
    ToggleDoc doc;
    PlainView* view = new PlainView;
};

TEST(Menus, StateIsAskedBeforeOpeningAndItemsRouteToTheActiveView) {
    ViewInFrame w;
    // Binds references to the three members; view is a reference to the PlainView pointer.
    auto& [frame, doc, view] = w;
    frame.SetMenus({kMenu});
    QMenu* menu = frame.menuBar()->actions().at(0)->menu();
    ASSERT_NE(menu, nullptr);

    doc.on = true;
    doc.locked = true;
    // Emitting the signal by hand runs the state query without opening the menu on screen.
    emit menu->aboutToShow();
    EXPECT_TRUE(Find(menu, 1)->isChecked());
    EXPECT_FALSE(Find(menu, 3)->isEnabled());
    EXPECT_FALSE(Find(menu, 4)->isEnabled()); // no handler anywhere
    EXPECT_EQ(Find(menu, 2)->text(), "&Plain\tF9");

    // This flips on from true to false. The check mark is only refreshed by the next aboutToShow.
    Find(menu, 1)->trigger();
    EXPECT_FALSE(doc.on);
    emit menu->aboutToShow();
    EXPECT_FALSE(Find(menu, 1)->isChecked());

    Find(menu, 2)->trigger();
    EXPECT_EQ(view->mine, 1); // the view sees the command before its document
    EXPECT_EQ(doc.plain, 0);
}

TEST(Menus, AcceleratorsRunEnabledCommandsOnly) {
    ViewInFrame w;
    auto& [frame, doc, view] = w;
    // F9 maps to the plain command 2, and Ctrl+F9 to command 3, which is disabled while locked.
    frame.SetAccelerators({{"F9", 2}, {"Ctrl+F9", 3}});
    frame.show();
    // Key clicks only reach the frame's shortcuts once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    QTest::keyClick(&frame, Qt::Key_F9);
    EXPECT_EQ(view->mine, 1);
    // Locking only changes the state reported by OnUpdateCommand, so the unchanged count shows the
    // accelerator asks for state before running.
    doc.locked = true;
    QTest::keyClick(&frame, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(doc.locking, 0);
    doc.locked = false;
    QTest::keyClick(&frame, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(doc.locking, 1);
}

TEST(Menus, ContextMenuShowsStatesAndRunsTheChosenCommand) {
    ToggleDoc doc;
    doc.locked = true;
    QWidget owner;
    bool lockedDisabled = false;
    // Queued before TrackPopupMenu, this lambda runs while the popup is open, when it is the
    // active popup widget.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        lockedDisabled = !Find(popup, 3)->isEnabled();
        popup->setActiveAction(Find(popup, 1));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    // The route holds only the document, so Return on item 1 toggles doc.on directly, and the call
    // returns the chosen id.
    CommandId chosen = qw::TrackPopupMenu(
        kMenu, QPoint(10, 10), [&] { return qw::CommandRoute{&doc}; }, &owner);
    EXPECT_EQ(chosen, 1u);
    EXPECT_TRUE(lockedDisabled);
    EXPECT_TRUE(doc.on);
}

// Menus with items at three depths, and a document that counts how often each
// command runs.
struct CountingDoc : qw::Document {
    // Counts every id it is asked to run and always reports it handled, so the map shows any extra
    // or repeated run.
    bool OnCommand(CommandId id) override { return ++runs[id] > 0; }
    bool HasCommand(CommandId id) const override { return id >= 10 && id <= 12; }
    std::map<CommandId, int> runs;
};

const MenuItemDef kDeepMenu = MenuItemDef::Popup(
    "&Plot",
    {MenuItemDef::Item("&Copy", 10),
     MenuItemDef::Popup("&Format", {MenuItemDef::Item("&Solid Grid", 11), MenuItemDef::Separator(),
                                    MenuItemDef::Popup("&More", {MenuItemDef::Item("&Deep", 12)})})});

struct MenuPick {
    std::vector<QString> path; // item texts from the top menu down
    CommandId id;
};

// One pick per nesting depth, so each test covers top-level, sub-menu and nested sub-menu
// commands.
const MenuPick kPicks[] = {
    {{"&Copy"}, 10},                     // top level
    {{"&Format", "&Solid Grid"}, 11},    // in a sub-menu
    {{"&Format", "&More", "&Deep"}, 12}, // in a nested sub-menu
};

QAction* FindText(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Walks the open popup menus down the path with the keyboard, as a user does:
// Right opens a sub-menu, Return chooses the last item.
void PickWithKeys(const std::vector<QString>& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr) << "no menu open at level " << i;
        QAction* item = FindText(popup, path[i]);
        ASSERT_NE(item, nullptr) << path[i].toStdString();
        popup->setActiveAction(item);
        // Right opens the highlighted sub-menu, which becomes the active popup for the next level.
        // Only the last level uses Return. A failed ASSERT here returns from this function only.
        QTest::keyClick(popup, i + 1 < path.size() ? Qt::Key_Right : Qt::Key_Return);
    }
}

TEST(Menus, AContextMenuRunsTheCommandOfAnyDepthOnce) {
    for (const MenuPick& pick : kPicks) {
        SCOPED_TRACE(pick.path.back().toStdString());
        CountingDoc doc;
        QWidget owner;
        QTimer::singleShot(0, [&] { PickWithKeys(pick.path); });
        const CommandId chosen = qw::TrackPopupMenu(
            kDeepMenu, QPoint(10, 10), [&] { return qw::CommandRoute{&doc}; }, &owner);
        EXPECT_EQ(chosen, pick.id);
        // Comparing the whole map proves that the picked command ran once and that nothing else
        // ran.
        EXPECT_EQ(doc.runs, (std::map<CommandId, int>{{pick.id, 1}}));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr); // every menu closed
    }
}

TEST(Menus, AMenuBarRunsTheCommandOfAnyDepthOnceAlsoWhenBuiltAgain) {
    for (const MenuPick& pick : kPicks) {
        SCOPED_TRACE(pick.path.back().toStdString());
        qw::FrameWindow frame;
        CountingDoc doc;
        auto* view = new PlainView;
        view->SetDocument(&doc);
        frame.setCentralWidget(view);
        frame.SetActiveView(view);
        frame.SetMenus({kDeepMenu});
        frame.SetMenus({kDeepMenu}); // a rebuilt bar must not run a command twice
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QMenuBar* bar = frame.menuBar();
        ASSERT_EQ(bar->actions().size(), 1);
        // Clicking the centre of the bar's single title opens the top popup, which PickWithKeys
        // then walks.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().at(0)).center());
        PickWithKeys(pick.path);
        EXPECT_EQ(doc.runs, (std::map<CommandId, int>{{pick.id, 1}}));
    }
}

} // namespace
