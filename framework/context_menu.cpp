/*
 * Keeps a view and its context-menu handler linked both ways, and routes the view's commands
 * through the attached handler. AttachContextHandler and both destructors clear whichever back
 * pointer would otherwise dangle. HandlerRoute wraps each command in a RunGuard. Dispose and the
 * guard share the handler's running count and disposed mark, so a handler given up during its own
 * command is deleted only when the last guard ends.
 */
#include "framework/context_menu.h"

// --- YAContextMenuSite --------------------------------------------------------------

YAContextMenuSite::YAContextMenuSite() : route_(*this) {}

YAContextMenuSite::~YAContextMenuSite() {
    if (contextHandler) contextHandler->attachedView = nullptr;
    contextHandler = nullptr;
}

void YAContextMenuSite::SetHandler(YAContextMenuHandler* handler) {
    if (contextHandler == handler) return;
    contextHandler = handler;
    ContextHandlerChanged();
}

void YAContextMenuSite::AttachContextHandler(YAContextMenuHandler* handler) {
    if (contextHandler == handler) return;
    if (contextHandler) contextHandler->attachedView = nullptr;
    // A handler serves one view: the view it served before drops it through SetHandler, which also
    // calls that view's ContextHandlerChanged.
    if (handler && handler->attachedView && handler->attachedView != this)
        handler->attachedView->SetHandler(nullptr);
    if (handler) handler->attachedView = this;
    SetHandler(handler);
}

bool YAContextMenuSite::HandlerRoute::OnCommand(qw::CommandId id) {
    // The handler is read before the guard is made, so the guard keeps that same handler alive
    // even if the command detaches it from this view.
    YAContextMenuHandler* handler = site_.contextHandler;
    if (!handler) return false;
    YAContextMenuHandler::RunGuard guard(handler);
    return handler->OnCommand(id);
}

bool YAContextMenuSite::HandlerRoute::HasCommand(qw::CommandId id) const {
    return site_.contextHandler && site_.contextHandler->HasCommand(id);
}

bool YAContextMenuSite::HandlerRoute::OnUpdateCommand(qw::CmdUI& ui) {
    YAContextMenuHandler* handler = site_.contextHandler;
    if (!handler) return false;
    YAContextMenuHandler::RunGuard guard(handler);
    return handler->OnUpdateCommand(ui);
}

// --- YAContextMenuHandler -------------------------------------------------------------

YAContextMenuHandler::~YAContextMenuHandler() {
    if (attachedView && attachedView->contextHandler == this) attachedView->SetHandler(nullptr);
    attachedView = nullptr;
}

bool YAContextMenuHandler::BuildContextMenu(std::vector<qw::MenuItemDef>&) {
    return true;
}

void YAContextMenuHandler::ShowContextMenu(int x, int y, YAContextMenuSite* window) {
    if (!window) return;
    std::vector<qw::MenuItemDef> items;
    if (!BuildContextMenu(items) || items.empty()) return;
    window->TrackPopupMenu(items, x, y);
}

void YAContextMenuHandler::Dispose(YAContextMenuHandler* handler) {
    // A handler already disposed is left alone: its last guard will delete it, and deleting it
    // here as well would delete it twice.
    if (!handler || handler->disposed_) return;
    if (handler->running_ == 0) {
        delete handler;
        return;
    }
    // The command that is running goes on with a handler that no view routes
    // to any more; the last guard to end deletes it.
    handler->disposed_ = true;
    if (handler->attachedView && handler->attachedView->contextHandler == handler)
        handler->attachedView->SetHandler(nullptr);
    handler->attachedView = nullptr;
}

YAContextMenuHandler::RunGuard::~RunGuard() {
    if (--handler_->running_ == 0 && handler_->disposed_) delete handler_;
}
