#include "framework/context_menu.h"

YAContextMenuSite::~YAContextMenuSite() {
    if (contextHandler) contextHandler->attachedView = nullptr;
}

void YAContextMenuSite::AttachContextHandler(YAContextMenuHandler* handler) {
    if (contextHandler == handler) return;
    if (contextHandler) contextHandler->attachedView = nullptr;
    contextHandler = handler;
    if (!handler) return;
    // A handler serves one view: the view it served before forgets it.
    if (handler->attachedView && handler->attachedView != this)
        handler->attachedView->contextHandler = nullptr;
    handler->attachedView = this;
}

YAContextMenuHandler::~YAContextMenuHandler() {
    if (attachedView && attachedView->contextHandler == this) attachedView->contextHandler = nullptr;
    attachedView = nullptr;
}

bool YAContextMenuHandler::BuildContextMenu(std::vector<qw::MenuItemDef>&) {
    return true;
}

void YAContextMenuHandler::ShowContextMenu(int x, int y, YAContextMenuSite* window) {
    if (!window) return;
    std::vector<qw::MenuItemDef> items;
    if (!BuildContextMenu(items)) return;
    window->TrackPopupMenu(items, x, y);
}
