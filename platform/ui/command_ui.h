#pragma once
// Real menus and shortcuts from the command descriptions of platform/commands.h.
// Before a menu opens, each item asks the route for its enabled and checked
// state; choosing an item or pressing an accelerator runs the command through
// the route (which refuses a disabled command).
//
// A menu item carries only its command id. The command of a chosen item runs
// exactly once, from the top of the item's menu, whatever the depth of the
// sub-menu it sits in: a menu bar runs it when it hears the item triggered,
// a context menu when it has closed. Nothing else connects to a menu item.

#include "platform/commands.h"

#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QPoint;
class QWidget;

namespace qw {

// Gives the route at the moment a command is queried or run.
using RouteProvider = std::function<CommandRoute()>;

QString MenuText(const std::string& text);

// The command id an action of a built menu carries (0 for none).
CommandId ActionCommand(const QAction* action);

// Builds the items of `popup` into `menu`, nested popups included; the items
// run nothing by themselves (see above).
void FillMenu(QMenu* menu, const MenuItemDef& popup, RouteProvider route);
// A new menu (owned by `parent`) built from `popup`.
QMenu* BuildMenu(const MenuItemDef& popup, RouteProvider route, QWidget* parent);
// Adds the popups to the bar, which runs the commands of all their items; an
// item added to one of these menus later runs its command the same way.
void BuildMenuBar(QMenuBar* bar, const std::vector<MenuItemDef>& popups, RouteProvider route);
// Sets the state of every command item of the menu (not of its sub-menus,
// which update themselves when they open).
void UpdateMenu(QMenu* menu, const CommandRoute& route);

// Shows a context menu at a global position and, once it has closed, runs the
// chosen command (of any sub-menu) through the route; returns its id (0 when
// the menu was dismissed).
CommandId TrackPopupMenu(const MenuItemDef& popup, const QPoint& globalPos, RouteProvider route,
                         QWidget* parent);

// Keys of `window` (and its children) that run commands.
void InstallAccelerators(QWidget* window, const std::vector<AcceleratorDef>& keys, RouteProvider route);

} // namespace qw
