#pragma once
// The context-menu handler through which a selected plot frame lets its plot
// document receive the drawing view's commands before the view does. The
// plot frame makes one when it becomes a view's single selection; the
// selection owns it and gives it up when the selection ends.

#include "framework/context_menu.h"

class CYAView;

class YADocContextMenuHandler : public YAContextMenuHandler {
public:
    // Attaches itself to the view's window as its context handler (a handler
    // attached before loses its view link). `document` receives the commands.
    YADocContextMenuHandler(CYAView* view, qw::CommandTarget* document);

    // The document's own command routing decides, for running and for state.
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    // The plot frame shows its own menu.
    void ShowContextMenu(int x, int y, YAContextMenuSite* window) override;

    CYAView* view = nullptr;               // not owned
    qw::CommandTarget* document = nullptr; // not owned
};
