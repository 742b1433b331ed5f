#pragma once
// Context menus over a view. A handler (a parameter row, a selected plot)
// shows its popup menu over a view and, while it is attached to that view,
// receives the view's commands before the view itself does. A view has at
// most one handler attached and a handler serves at most one view; whichever
// of the two goes first, the other forgets it.
//
// A handler may end its own life through one of its commands (a command that
// opens a dialog takes the focus away, and the view then ends the selection
// that owns the handler). Owners therefore give a handler up with Dispose,
// which waits until every command running in it has returned.

#include "platform/commands.h"

#include <memory>
#include <vector>

class YAContextMenuHandler;

// The view side: a window over which handlers show their menus.
class YAContextMenuSite {
public:
    YAContextMenuSite();
    YAContextMenuSite(const YAContextMenuSite&) = delete;
    YAContextMenuSite& operator=(const YAContextMenuSite&) = delete;
    // The attached handler forgets the view.
    virtual ~YAContextMenuSite();

    // Attaches a handler (null detaches); the handler attached before forgets
    // the view, and the view the handler served before forgets the handler.
    void AttachContextHandler(YAContextMenuHandler* handler);

    // The attached handler as the first target of the view's command route.
    // A command runs under the handler's guard (see Dispose); without a
    // handler the target handles nothing.
    qw::CommandTarget* HandlerTarget() { return &route_; }

    // Shows a popup menu at a screen point (x, y) and runs the chosen command
    // through the view's route, which asks the attached handler first.
    virtual void TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, int x, int y) = 0;

    YAContextMenuHandler* contextHandler = nullptr; // not owned

protected:
    // Called whenever `contextHandler` changes.
    virtual void ContextHandlerChanged() {}

private:
    friend class YAContextMenuHandler;
    void SetHandler(YAContextMenuHandler* handler);

    class HandlerRoute : public qw::CommandTarget {
    public:
        explicit HandlerRoute(YAContextMenuSite& site) : site_(site) {}
        bool OnCommand(qw::CommandId id) override;
        bool HasCommand(qw::CommandId id) const override;
        bool OnUpdateCommand(qw::CmdUI& ui) override;

    private:
        YAContextMenuSite& site_;
    };
    HandlerRoute route_;
};

class YAContextMenuHandler : public qw::CommandTarget {
public:
    YAContextMenuHandler() = default;
    YAContextMenuHandler(const YAContextMenuHandler&) = delete;
    YAContextMenuHandler& operator=(const YAContextMenuHandler&) = delete;
    // Detaches from the view, so that it no longer routes commands here.
    ~YAContextMenuHandler() override;

    // Fills the items of the popup menu; false when no menu can be shown. The
    // base menu is empty.
    virtual bool BuildContextMenu(std::vector<qw::MenuItemDef>& items);
    // Shows the popup menu at screen point (x, y) with `window` as the target
    // of its commands; an empty menu shows nothing.
    virtual void ShowContextMenu(int x, int y, YAContextMenuSite* window);

    // Gives an owned handler up: deletes it at once, or, while a command is
    // running in it, detaches it from its view at once and deletes it when
    // the last running command returns. Null is ignored.
    static void Dispose(YAContextMenuHandler* handler);
    // Whether a command routed through a view is running in the handler.
    bool IsRunningCommand() const { return running_ > 0; }

    YAContextMenuSite* attachedView = nullptr; // not owned

private:
    friend class YAContextMenuSite;
    // Marks a command as running for its lifetime.
    class RunGuard {
    public:
        explicit RunGuard(YAContextMenuHandler* handler) : handler_(handler) { ++handler_->running_; }
        ~RunGuard();
        RunGuard(const RunGuard&) = delete;
        RunGuard& operator=(const RunGuard&) = delete;

    private:
        YAContextMenuHandler* handler_;
    };

    int running_ = 0;
    bool disposed_ = false;
};

// Owns a handler and gives it up through Dispose.
struct ContextHandlerDisposer {
    void operator()(YAContextMenuHandler* handler) const { YAContextMenuHandler::Dispose(handler); }
};
using OwnedContextHandler = std::unique_ptr<YAContextMenuHandler, ContextHandlerDisposer>;
