#include "platform/ui/command_ui.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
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
            QMenu* sub = menu->addMenu(MenuText(item.text));
            FillMenu(sub, item, route);
        } else {
            QAction* a = menu->addAction(MenuText(item.text));
            a->setData(static_cast<uint>(item.id));
            CommandId id = item.id;
            QObject::connect(a, &QAction::triggered, menu, [route, id] { route().Execute(id); });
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
}

CommandId TrackPopupMenu(const MenuItemDef& popup, const QPoint& globalPos, RouteProvider route,
                         QWidget* parent) {
    QMenu menu(parent);
    // The command runs after the menu has closed, as a context menu's would.
    for (const MenuItemDef& item : popup.items) {
        if (item.IsSeparator()) {
            menu.addSeparator();
        } else if (item.IsPopup()) {
            FillMenu(menu.addMenu(MenuText(item.text)), item, route);
        } else {
            menu.addAction(MenuText(item.text))->setData(static_cast<uint>(item.id));
        }
    }
    UpdateMenu(&menu, route());
    QAction* chosen = menu.exec(globalPos);
    CommandId id = ActionCommand(chosen);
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
