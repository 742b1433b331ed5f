#pragma once
// What drawing objects need of the view that shows their worksheet, without
// knowing the view's class: invalidating part of the page, a drawing context
// mapped as the view maps (for measuring text before drawing), and the
// selection services that plot commands use. The drawing view implements it
// and sets it on the worksheet while it shows the worksheet.

#include "platform/commands.h"
#include "platform/gdi.h"

#include <memory>
#include <string>
#include <vector>

class DrawObject;

class WorksheetViewLink {
public:
    virtual ~WorksheetViewLink() = default;
    // Marks a rectangle of the page (logical units) for repainting.
    virtual void InvalidateLogical(const qw::Rect& rect) = 0;
    // A context prepared as the view prepares its own for painting.
    virtual std::unique_ptr<qw::DeviceContext> CreatePreparedContext() = 0;
    // Ends any drag of the selection (the selection stays).
    virtual void EndSelectionDrag() = 0;
    // Selects the object anew, so that its handles are made again. A command
    // that calls this may have reached the plot through the selection's own
    // context handler: the view deletes a replaced handler only after the
    // command has returned.
    virtual void SelectAnew(DrawObject* object) = 0;
    // The selection's handles take their points from their objects again (a
    // plot's marker moved); a handle being dragged keeps following the mouse.
    virtual void UpdateSelectionHandles() = 0;
    // Shows a popup menu at a point in screen coordinates; its commands go the
    // view's usual route (the selection's context handler first).
    virtual void TrackContextMenu(const std::vector<qw::MenuItemDef>& items, qw::Point screenPoint) = 0;
    // Adds plain text to the clipboard that the view's Copy command is filling.
    virtual void AddClipboardText(const std::string& text) = 0;
};
