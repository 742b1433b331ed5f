/*
 * Routes a drawing view's context-menu commands to a document. Each of the three routing calls
 * answers false when there is no document.
 */
#include "drawing/doc_context_menu.h"

#include "drawing/view.h"

YADocContextMenuHandler::YADocContextMenuHandler(CYAView* v, qw::CommandTarget* doc)
    : view(v), document(doc) {
    // A null view attaches nothing.
    if (view) view->Host().ContextSite().AttachContextHandler(this);
}

bool YADocContextMenuHandler::OnCommand(qw::CommandId id) {
    return document && document->OnCommand(id);
}

bool YADocContextMenuHandler::HasCommand(qw::CommandId id) const {
    return document && document->HasCommand(id);
}

bool YADocContextMenuHandler::OnUpdateCommand(qw::CmdUI& ui) {
    return document && document->OnUpdateCommand(ui);
}

void YADocContextMenuHandler::ShowContextMenu(int, int, YAContextMenuSite*) {}
