#pragma once
// A worksheet: one page of drawing objects that a drawing view shows. It owns
// its objects, knows its page size in logical units (the page spans x from 0
// to the width and y from 0 down to minus the height), the view that shows it
// and the workbook that owns it. As a workbook page it has the page's title,
// modified flag, size, list link and workbook; `view` here is the drawing
// view's controller, while the page's own `YAWorkbookSheet::view` is the tab
// window that holds it.
//
// Objects are added at the head of the list and painted from the head, so the
// object added last is painted first and every older one over it; hit tests
// meet the object added last first.
//
// Archive record: uint16 version (1), int32 count, then each object's own
// record (uint16 type code first). Loading puts every object at the head, so
// a worksheet stored and loaded again holds its objects in reverse order.

#include "drawing/draw_object.h"
#include "drawing/select_context.h"
#include "framework/containers.h"
#include "framework/workbook_sheet.h"

#include <memory>
#include <string>

class CYAView;
class WorksheetViewLink;

class CYADoc : public YAWorkbookSheet {
public:
    CYADoc();
    CYADoc(const CYADoc&) = delete;
    CYADoc& operator=(const CYADoc&) = delete;
    ~CYADoc() override;

    // With after = none, the first object from the head that the point hits.
    // With an object, the search starts after it, wraps from the tail to the
    // head and ends with `after` itself, so that repeated calls cycle through
    // everything under the point. None when nothing is hit.
    virtual DrawObject* HitTestObjects(qw::Point p, int tolerance, DrawObject* after);
    // Puts an entry for every object inside `rect` at the head of `selection`;
    // returns whether the list then holds any entry.
    virtual bool CollectInRect(const qw::Rect& rect, Slist<DrawSelectContext>& selection);
    // Unlinks and deletes an object of this worksheet; false (and nothing
    // deleted) for an object that is not here.
    virtual bool RemoveAndDelete(DrawObject* object);
    // Unlinks an object without deleting it; the caller owns it afterwards.
    virtual bool Remove(DrawObject* object);
    // Takes the object at the head of the list.
    virtual void Add(std::unique_ptr<DrawObject> object);
    virtual void RemoveAll();
    // Paints every object from the head; with skipSelected, objects that a
    // drag copy stands in for (state not 0) are left out.
    virtual void DrawAll(qw::DeviceContext& dc, bool skipSelected);
    void Serialize(qw::Archive& ar) override;

    // Gives every object its worksheet (SetLink).
    void LinkObjects() override;
    // Passes a tree notification to every object as a numbered view command.
    void NotifyObjects(int code, int value) override;

    // The view that shows the worksheet; its objects learn it too.
    void SetView(CYAView* view);
    // A view that goes away calls this, so that neither the worksheet nor its
    // objects keep a pointer to it.
    void ViewGone(CYAView* view);

    Slist<DrawObject> objects;
    // The drawing view that shows the worksheet (not owned); it hides the
    // page's tab window of the same name.
    CYAView* view = nullptr;
    // The services of that view for drawing objects (invalidation, a prepared
    // context, menus); set and cleared by the view with `view`.
    WorksheetViewLink* viewLink = nullptr;

private:
    bool Contains(const DrawObject* object) const;
};
