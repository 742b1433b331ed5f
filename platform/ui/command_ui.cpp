#include "platform/ui/command_ui.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace qw {

QString MenuText(const std::string& text) {
    return QString::fromStdString(text);
}

CommandId ActionCommand(const QAction* action) {
    if (!action) return 0;
    bool ok = false;
    uint id = action->data().toUInt(&ok);
    return ok ? static_cast<CommandId>(id) : 0;
}

void UpdateMenu(QMenu* menu, const CommandRoute& route) {
    for (QAction* a : menu->actions()) {
        CommandId id = ActionCommand(a);
        if (id == 0) continue;
        CmdUI ui = route.Query(id);
        a->setEnabled(ui.enabled);
        a->setCheckable(ui.checked || a->isCheckable());
        a->setChecked(ui.checked);
    }
}

void FillMenu(QMenu* menu, const MenuItemDef& popup, RouteProvider route) {
    for (const MenuItemDef& item : popup.items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            FillMenu(menu->addMenu(MenuText(item.text)), item, route);
        } else {
            menu->addAction(MenuText(item.text))->setData(static_cast<uint>(item.id));
        }
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, route] { UpdateMenu(menu, route()); });
}

QMenu* BuildMenu(const MenuItemDef& popup, RouteProvider route, QWidget* parent) {
    auto* menu = new QMenu(MenuText(popup.text), parent);
    FillMenu(menu, popup, std::move(route));
    return menu;
}

void BuildMenuBar(QMenuBar* bar, const std::vector<MenuItemDef>& popups, RouteProvider route) {
    for (const MenuItemDef& popup : popups) bar->addMenu(BuildMenu(popup, route, bar));
    // The bar hears every item chosen in its menus, nested ones included, once;
    // a bar built anew drops the connection of its earlier build.
    static const char kCommands[] = "qw_menu_commands";
    delete bar->findChild<QObject*>(kCommands, Qt::FindDirectChildrenOnly);
    auto* commands = new QObject(bar);
    commands->setObjectName(kCommands);
    QObject::connect(bar, &QMenuBar::triggered, commands, [route](QAction* action) {
        if (CommandId id = ActionCommand(action)) route().Execute(id);
    });
}

CommandId TrackPopupMenu(const MenuItemDef& popup, const QPoint& globalPos, RouteProvider route,
                         QWidget* parent) {
    CommandId id = 0;
    {
        QMenu menu(parent);
        FillMenu(&menu, popup, route);
        // exec gives the item chosen in the menu or in any of its sub-menus.
        id = ActionCommand(menu.exec(globalPos));
    }
    // The command runs after the menu has gone, as a context menu's would:
    // it may close the window the menu was shown over.
    if (id != 0) route().Execute(id);
    return id;
}

void InstallAccelerators(QWidget* window, const std::vector<AcceleratorDef>& keys, RouteProvider route) {
    for (const AcceleratorDef& key : keys) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromStdString(key.keys)), window);
        shortcut->setContext(Qt::WindowShortcut);
        CommandId id = key.id;
        QObject::connect(shortcut, &QShortcut::activated, window, [route, id] { route().Execute(id); });
    }
}

} // namespace qw
