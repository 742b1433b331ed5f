#pragma once
// Context menus over a view. A handler (a list row, a parameter) describes its
// popup menu and executes its commands; the view it is attached to shows the
// menu and routes every command to the attached handler before anything else.
// A handler is attached to one view at a time, and either side forgets the
// other when it is destroyed first.

#include "platform/commands.h"

#include <vector>

class YAContextMenuHandler;

// The view side: a window over which handlers show their menus.
class YAContextMenuSite {
public:
    YAContextMenuSite() = default;
    YAContextMenuSite(const YAContextMenuSite&) = delete;
    YAContextMenuSite& operator=(const YAContextMenuSite&) = delete;
    // The attached handler forgets the view.
    virtual ~YAContextMenuSite();

    // Attaches a handler (null detaches); the previous one forgets the view.
    void AttachContextHandler(YAContextMenuHandler* handler);
    // Shows a popup menu at screen point (x, y) and runs the chosen command
    // through the view's command route, which asks the attached handler first.
    virtual void TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, int x, int y) = 0;

    YAContextMenuHandler* contextHandler = nullptr; // not owned
};

class YAContextMenuHandler : public qw::CommandTarget {
public:
    YAContextMenuHandler() = default;
    YAContextMenuHandler(const YAContextMenuHandler&) = delete;
    YAContextMenuHandler& operator=(const YAContextMenuHandler&) = delete;
    // Detaches from the view, so that it no longer routes commands here.
    ~YAContextMenuHandler() override;

    // Fills the items of the popup menu; false when the menu cannot be built,
    // and then nothing is shown. The base menu is empty.
    virtual bool BuildContextMenu(std::vector<qw::MenuItemDef>& items);
    // Shows the popup menu at screen point (x, y) with `window` as the target
    // of its commands.
    virtual void ShowContextMenu(int x, int y, YAContextMenuSite* window);

    YAContextMenuSite* attachedView = nullptr; // not owned
};
