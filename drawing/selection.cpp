/*
 * Selection handles and the manager that drives dragging objects on a view. BeginDrag clones each
 * selected object into a drag copy, lets the copy create handles, and draws outlines and handles
 * in an inverting mode, so drawing the same marks again removes them. While dragging, each
 * handle's BeginMove, DragTo and Drop pass the moved point to its object's SaveOrigin, DragHandle
 * and MoveHandle, or, for the group handle, offset every copy. EndDrag removes the marks, then
 * either assigns each copy back to its original (how 0) or reports the change of bounds, repaints
 * and clears. Attach must come before any handle is made, since handle constructors read its
 * cursor table and sizes.
 */
#include "drawing/selection.h"

#include "drawing/draw_object.h"
#include "drawing/draw_text.h"
#include "drawing/view.h"
#include "drawing/worksheet.h"

#include <cmath>

namespace {

// Offsets a point by a size; BeginMove uses it to turn a handle's point plus its grab offset into
// the point being dragged.
qw::Point Add(qw::Point p, qw::Size s) {
    return {p.x + s.cx, p.y + s.cy};
}

// The colour that, inverted into a white page, shows red: marks drawn with it
// by an inverting transfer vanish when drawn again.
constexpr qw::Colour kInvertsToRed = qw::MakeRGB(0, 255, 255);

// Inverts one device pixel at a logical point with a colour.
void InvertPixel(qw::DeviceContext& dc, qw::Point logical, qw::Colour colour) {
    qw::Point d = dc.LPtoDP(logical);
    // The text mapping with zero origins makes the one-unit rectangle exactly one device pixel;
    // SaveDC and RestoreDC give the caller back its mapping, origins and brush.
    dc.SaveDC();
    dc.SetMapMode(qw::MapMode::Text);
    dc.SetWindowOrg({0, 0});
    dc.SetViewportOrg({0, 0});
    dc.SelectBrush(qw::Brush::Solid(colour));
    dc.PatBlt({d.x, d.y, d.x + 1, d.y + 1}, qw::BltOp::PatInvert);
    dc.RestoreDC();
}

} // namespace

// --- SelectHandle -----------------------------------------------------------------------

SelectHandle::SelectHandle(DrawObject* obj, int type, int handleFlags, int cursorIndex,
                           SelectionManager* selection)
    : object(obj), handleType(type), flags(handleFlags), selection_(selection) {
    // Index 0 means the handle has no cursor of its own. An index inside the selection's table is
    // looked up; any other index, including a negative one or one with no selection, is cast to a
    // shape directly. After Attach the table maps each i below 8 to shape i, so both ways agree
    // there.
    if (cursorIndex != 0) {
        hasCursor = true;
        bool inTable = selection && cursorIndex > 0 && cursorIndex < selection->cursors.Size();
        cursor = inTable ? selection->cursors[cursorIndex] : static_cast<CursorShape>(cursorIndex);
    }
}

SelectHandle::~SelectHandle() = default;

void SelectHandle::ShowCursor(CursorShape shape) const {
    if (selection_ && selection_->view) selection_->view->Host().ShowCursor(shape);
}

void SelectHandle::SetPoint(qw::Point p) {
    // Keeps the handle's own copy of the point in step with the object's.
    point = p;
    if (object) object->SetHandlePoint(handleType, p);
}

void SelectHandle::ShowExtra(qw::DeviceContext&, bool) {}

void SelectHandle::SetActive(bool on) {
    active = on ? 1 : 0;
}

void SelectHandle::BeginMove(qw::Point p) {
    // The drag starts at the handle point plus the grab offset; for example, point (20,30) with
    // offset (5,-2) gives a drag point of (25,28), which the object saves as its origin.
    lastMouse = p;
    dragPoint = Add(point, grabOffset);
    if (object) object->SaveOrigin(handleType, dragPoint);
    ShowCursor(dragCursor);
}

void SelectHandle::DragTo(qw::Point p) {
    // Only the axes that the flags allow follow the mouse: with Vertical alone, a move from
    // (10,10) to (15,20) adds 10 to the drag point's y and leaves x unchanged.
    int dx = p.x - lastMouse.x, dy = p.y - lastMouse.y;
    lastMouse = p;
    if (flags & HandleFlag::Vertical) dragPoint.y += dy;
    if (flags & HandleFlag::Horizontal) dragPoint.x += dx;
    if (object) object->DragHandle(handleType, dragPoint);
}

void SelectHandle::Drop(qw::Point p) {
    int dx = p.x - lastMouse.x, dy = p.y - lastMouse.y;
    lastMouse = p;
    if (flags & HandleFlag::Vertical) dragPoint.y += dy;
    if (flags & HandleFlag::Horizontal) dragPoint.x += dx;
    // The grab offset is taken off again, so that point stays the handle's own point and not the
    // spot where it was grabbed.
    point = {dragPoint.x - grabOffset.cx, dragPoint.y - grabOffset.cy};
    if (object) object->MoveHandle(handleType, dragPoint);
    // A handle without a cursor of its own gives the arrow back.
    ShowCursor(hasCursor ? cursor : CursorShape::Arrow);
}

void SelectHandle::Draw(qw::DeviceContext&) {}

void SelectHandle::DrawUnlessKept(qw::DeviceContext& dc, int activeFlags) {
    // An active handle that draws itself while moving is left to DrawIfMoving; when the active
    // handle toggles alone, every inactive handle is skipped.
    if (active && (flags & HandleFlag::DrawnMoving)) return;
    if (!active && (activeFlags & HandleFlag::ToggledAlone)) return;
    Draw(dc);
}

void SelectHandle::DrawIfMoving(qw::DeviceContext& dc) {
    if (active && (flags & HandleFlag::DrawnMoving)) Draw(dc);
}

bool SelectHandle::SetCursorIfHit(qw::Point p) {
    // True only for a hit on a handle that has its own cursor; a hit on any other handle leaves
    // the cursor alone.
    if (HitTest(p) == kHandleMiss || !hasCursor) return false;
    ShowCursor(cursor);
    return true;
}

// --- RectangularHandle --------------------------------------------------------------------

RectangularHandle::RectangularHandle(int handleFlags, int cursorIndex, DrawObject* obj,
                                     SelectionManager* selection, int type)
    : SelectHandle(obj, type, handleFlags, cursorIndex, selection) {
    // The selection is dereferenced, so a rectangular handle always needs one. A ring converts the
    // device size to logical units and doubles it; HitTest then insets by that size to get the
    // hollow middle.
    size = (handleFlags & HandleFlag::Large) ? selection->largeHandleSize : selection->smallHandleSize;
    if ((handleFlags & HandleFlag::Ring) && selection->view) {
        CYAView::ViewDC dc(*selection->view);
        qw::Size logical = dc->DPtoLPSize(size);
        size = {2 * logical.cx, 2 * logical.cy};
    }
}

void RectangularHandle::Update() {
    // A whole-object handle takes two corners from the object, and their rectangle is the hit
    // area.
    if (flags & HandleFlag::WholeObject) {
        qw::Point corners[2] = {};
        if (object) object->GetHandlePoints(handleType, corners, 2);
        point = corners[0];
        hitRect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    } else {
        if (object) object->GetHandlePoints(handleType, &point, 1);
        dragPoint = point;
        // Halves towards zero, as integer division gives them.
        int left = point.x - size.cx / 2, top = point.y - size.cy / 2;
        hitRect = {left, top, left + size.cx, top + size.cy};
    }
    hitRect = qw::NormalizeRect(hitRect);
    // firstRect keeps the rectangle of the first Update only; later updates change hitRect alone.
    if (firstUpdate) {
        firstRect = hitRect;
        firstUpdate = false;
    }
}

int RectangularHandle::HitTest(qw::Point p) {
    if (!qw::PtInRect(hitRect, p)) return kHandleMiss;
    if (!(flags & HandleFlag::Ring)) return kHandleHit;
    // Only the band between the outer rectangle and one inset by size on each side counts as a
    // hit.
    qw::Rect inner{hitRect.left + size.cx, hitRect.top + size.cy, hitRect.right - size.cx,
                   hitRect.bottom - size.cy};
    return qw::PtInRect(inner, p) ? kHandleMiss : kHandleHit;
}

void RectangularHandle::Draw(qw::DeviceContext& dc) {
    // A whole-object handle has no mark of its own.
    if (flags & HandleFlag::WholeObject) return;
    // The box is built in device pixels around the drag point, 2 × size wide and high at any zoom,
    // and hitRect then follows the drawn box. Inverting it means a second Draw removes it.
    qw::Point d = dc.LPtoDP(dragPoint);
    hitRect = dc.DPtoLP(qw::Rect{d.x - size.cx, d.y - size.cy, d.x + size.cx, d.y + size.cy});
    qw::Brush old = dc.SelectBrush(qw::Brush::Solid(qw::kLightGrey));
    dc.PatBlt(hitRect, qw::BltOp::PatInvert);
    dc.SelectBrush(old);
    hitRect = qw::NormalizeRect(hitRect);
}

void AppendMoveHandle(SelectionManager& selection, DrawObject& object, int handleType, qw::Size grabOffset) {
    // A whole-object handle that moves on both axes with the four-way cursor; the grab offset is
    // added to the handle point when a move begins.
    auto handle = std::make_unique<RectangularHandle>(
        HandleFlag::WholeObject | HandleFlag::Vertical | HandleFlag::Horizontal,
        static_cast<int>(CursorShape::SizeAll), &object, &selection, handleType);
    handle->grabOffset = grabOffset;
    selection.AppendHandle(std::move(handle));
}

// --- TextHandle ---------------------------------------------------------------------------

TextHandle::TextHandle(SelectionManager* selection, YADrawText* source, const qw::Font* textFont)
    : SelectHandle(source, 1, HandleFlag::Vertical | HandleFlag::Horizontal | HandleFlag::DrawnMoving,
                   static_cast<int>(CursorShape::SizeAll), selection) {
    // The text, flags and rectangle are copied now, so the image shows the text as it stood when
    // selected.
    text = source->text;
    textFlags = source->flags;
    font = textFont ? *textFont : qw::DefaultGuiFont();
    rect = source->GetRect();
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    if (selection && selection->view) MakeImage(*source);
}

TextHandle::~TextHandle() = default;

// The bitmap is one pixel larger than the text's device size. It holds white text on black: in the
// SrcInvert transfer black leaves the screen as it is and white inverts it, so drawing the image
// twice restores the screen.
void TextHandle::MakeImage(const YADrawText& source) {
    CYAView& view = *Selection()->view;
    qw::Size device;
    {
        // The view's context is released once the bitmap is made; the bitmap is then prepared by
        // the view like a screen context.
        CYAView::ViewDC dc(view);
        device = dc->LPtoDPSize({width, height});
        image = dc->CreateCompatible(device.cx + 1, device.cy + 1);
    }
    imageView = &view;
    qw::DeviceContext& dc = *image;
    view.OnPrepareDC(dc);
    dc.SetWindowOrg({0, 0});
    dc.SetViewportOrg({0, 0});
    dc.FillRect({0, -height, width, 0}, qw::Brush::Solid(qw::kBlack));
    dc.SetTextColor(qw::kWhite);
    dc.SetBkMode(qw::BkMode::Transparent);
    dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignTop);
    dc.SelectFont(font);
    if (textFlags & kTextSingleLine) {
        dc.TextOut({0, 0}, text);
        return;
    }
    // Each line is drawn one lineHeight below the last, as y decreases; empty lines only advance
    // it, and the 64-bit y keeps the running sum from overflowing.
    long long y = 0;
    for (const std::string& line : YADrawText::SplitLines(text)) {
        if (!line.empty()) dc.TextOut({0, static_cast<int>(y)}, line);
        y -= source.lineHeight;
    }
}

void TextHandle::Update() {
    if (object) object->GetHandlePoints(1, &point, 1);
    dragPoint = point;
    // Placed by the text's own layout rules (the same precedence of the
    // flags, the same halves), so that the image moves exactly where the
    // text will stand.
    long long x = point.x;
    // Left wins over Centre and Right, and Top wins over Middle; with neither of the last two the
    // point is the text's bottom. Example: point (100,50), width 40, height 10, Centre and Middle:
    // x = 80, upper = 55, so the rectangle spans 80..120 by 45..55.
    if (!(textFlags & kTextLeft)) {
        if (textFlags & kTextCentre) {
            x -= width / 2;
        } else if (textFlags & kTextRight) {
            x -= width;
        }
    }
    long long upper = static_cast<long long>(point.y) + height;
    if (textFlags & kTextTop) {
        upper = point.y;
    } else if (textFlags & kTextMiddle) {
        upper = static_cast<long long>(point.y) + height / 2;
    }
    rect = qw::NormalizeRect({static_cast<int>(x), static_cast<int>(upper - height),
                              static_cast<int>(x + width), static_cast<int>(upper)});
}

int TextHandle::HitTest(qw::Point p) {
    return qw::PtInRect(rect, p) ? kHandleHit : kHandleMiss;
}

void TextHandle::Draw(qw::DeviceContext& dc) {
    if (image)
        dc.BitBlt({rect.left, rect.bottom, rect.left + width, rect.bottom - height}, *image, {0, 0},
                  qw::BltOp::SrcInvert);
    // A hollow light-grey box marks the text's rectangle.
    qw::Pen oldPen = dc.SelectPen({qw::PenSolid, 0, qw::MakeRGB(192, 192, 192)});
    qw::Brush oldBrush = dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle(rect);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    // The anchor in red, inverted like every other mark so that it goes again.
    InvertPixel(dc, dragPoint, kInvertsToRed);
}

// --- LineSegmentHandle ----------------------------------------------------------------------

LineSegmentHandle::LineSegmentHandle(DrawObject* obj, SelectionManager* selection)
    : SelectHandle(obj, 3, HandleFlag::Vertical | HandleFlag::Horizontal,
                   static_cast<int>(CursorShape::SizeAll), selection) {
    // The small handle width serves both as the least thickness of the hit rectangle and as the
    // tolerance for distance from the line.
    width = selection->smallHandleSize.cx;
}

void LineSegmentHandle::Update() {
    qw::Point ends[2] = {};
    if (object) object->GetHandlePoints(3, ends, 2);
    point = dragPoint = ends[0];
    end = ends[1];
    line.Set(end, point);
    rect = qw::NormalizeRect({point.x, point.y, end.x, end.y});
    // A flat or upright segment would have an empty rectangle; for example, (0,0) to (10,0) with
    // width 3 has height 0, so the rectangle grows by 1 each way (3 / 2) to a height of 2.
    if (rect.right - rect.left < width) {
        rect.left -= width / 2;
        rect.right += width / 2;
    }
    if (rect.bottom - rect.top < width) {
        rect.top -= width / 2;
        rect.bottom += width / 2;
    }
}

int LineSegmentHandle::HitTest(qw::Point p) {
    if (!qw::PtInRect(rect, p)) return kHandleMiss;
    // Only points inside the rectangle are measured, and the magnitude of the distance is
    // compared, so either side of the line counts.
    return std::fabs(line.Distance(p)) < width ? kHandleHit : kHandleMiss;
}

// --- PlotMarkerHandle ---------------------------------------------------------------------

PlotMarkerHandle::PlotMarkerHandle(DrawObject* plotFrame, DraggableMarker* plotMarker,
                                   SelectionManager* selection)
    : SelectHandle(plotFrame, 21, 0xE2, static_cast<int>(CursorShape::SizeWE), selection),
      marker(plotMarker) {
    size = selection->smallHandleSize;
    // The marker is reset each time a handle is made for it.
    if (marker) marker->ResetPosition();
}

void PlotMarkerHandle::Update() {
    if (object) object->GetHandlePoints(21, &point, 1);
    dragPoint = point;
    hitRect = qw::NormalizeRect(
        {point.x - size.cx / 2, point.y - size.cy / 2, point.x + size.cx / 2, point.y + size.cy / 2});
}

int PlotMarkerHandle::HitTest(qw::Point p) {
    return qw::PtInRect(hitRect, p) ? kHandleHit : kHandleMiss;
}

void PlotMarkerHandle::ShowExtra(qw::DeviceContext& dc, bool) {
    if (marker) marker->Draw(dc);
}

void PlotMarkerHandle::Draw(qw::DeviceContext& dc) {
    // While the handle is active the marker is drawn too, inverted like the rest of the marks.
    if (active && marker) marker->Draw(dc);
    qw::Point d = dc.LPtoDP(dragPoint);
    // A grey triangle 2 × size device pixels wide and tall, starting at the anchor; hitRect
    // becomes its box, so hits follow what was drawn.
    hitRect = qw::NormalizeRect(dc.DPtoLP(qw::Rect{d.x - size.cx, d.y, d.x + size.cx, d.y + 2 * size.cy}));
    const qw::Rect& r = hitRect;
    qw::Pen oldPen = dc.SelectPen({qw::PenSolid, 0, qw::kBlack});
    qw::Brush oldBrush = dc.SelectBrush(qw::Brush::Solid(qw::kGrey));
    dc.Polygon({{r.left, r.top}, {(r.left + r.right) / 2, r.bottom}, {r.right, r.top}});
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// --- GroupSelectionHandle -------------------------------------------------------------------

GroupSelectionHandle::GroupSelectionHandle(SelectionManager* owner)
    : SelectHandle(nullptr, 0, HandleFlag::Vertical | HandleFlag::Horizontal,
                   static_cast<int>(CursorShape::SizeAll), owner),
      selection(owner) {}

void GroupSelectionHandle::Update() {
    // The rectangle comes from the selection, which BeginDrag sets and MoveGroup keeps up to date.
    rect = selection->groupRect;
}

int GroupSelectionHandle::HitTest(qw::Point p) {
    return qw::PtInRect(rect, p) ? kHandleHit : kHandleMiss;
}

void GroupSelectionHandle::BeginMove(qw::Point p) {
    // Records where the group move starts; the group handle has no object, so moves go to the
    // selection.
    selection->groupDragPoint = p;
}

void GroupSelectionHandle::DragTo(qw::Point p) {
    // Every copy moves by the step since the last point, so dragging and dropping use the same
    // path.
    selection->MoveGroup(p);
}

void GroupSelectionHandle::Drop(qw::Point p) {
    selection->MoveGroup(p);
}

void GroupSelectionHandle::Draw(qw::DeviceContext& dc) {
    // A dotted red pen for the group's outline.
    qw::Pen old = dc.SelectPen({qw::PenDot, 0, qw::MakeRGB(255, 0, 0)});
    // One figure, so that no corner is inverted twice.
    dc.Polyline({{rect.left, rect.top},
                 {rect.right, rect.top},
                 {rect.right, rect.bottom},
                 {rect.left, rect.bottom},
                 {rect.left, rect.top}});
    dc.SelectPen(old);
}

// --- SelectionManager ---------------------------------------------------------------------

SelectionManager::SelectionManager() = default;

SelectionManager::~SelectionManager() {
    Clear();
}

void SelectionManager::Attach(CYAView* attachedView) {
    // Attaching drops every handle and any active one, and rebuilds the eight-entry cursor table
    // that maps each index i to shape i.
    view = attachedView;
    mode = kNothing;
    handles.DeleteAll();
    activeHandle = nullptr;
    cursors.dimension(8);
    for (int i = 0; i < 8; ++i) cursors[i] = static_cast<CursorShape>(i);
}

void SelectionManager::SetHandleSizes() {
    largeHandleSize = {5, 5};
    smallHandleSize = {3, 3};
}

// Painting an object out in the window colour cannot remove the soft edges of
// smoothed text, so the screen is also painted anew, off-screen and in one
// transfer, once a selection has started or ended.
void SelectionManager::BeginDrag() {
    // With nothing selected there is no drag.
    if (!entries.head) {
        mode = kNothing;
        return;
    }
    CYAView::ViewDC dc(*view);
    if (entries.Count() == 1) {
        mode = kOneObject;
        DrawSelectContext* e = entries.head;
        DrawObject* o = e->object;
        // The original is painted out unless its kind keeps it showing while selected; state 1
        // marks it as selected, and the copy, held in dragCopies, is what the drag moves.
        if (!(o->GetKind() & kKindNotErasedWhenSelected)) o->Draw(*dc, true);
        std::unique_ptr<DrawObject> clone = o->Clone(true);
        DrawObject* c = clone.release();
        dragCopies.Prepend(c);
        o->state = 1;
        e->copy = c;
        e->feedback = c->CreateHandles(this, false);
        // Outline and handles are drawn in NotXor, so the same drawing repeated in EndDrag removes
        // them; a feedback bit of 1 asks for the outline.
        dc->SetROP2(qw::Rop2::NotXorPen);
        if (e->feedback & 1) c->DrawOutline(*dc);
        for (SelectHandle* h = handles.head; h; h = h->next) h->ShowExtra(*dc, true);
        DrawHandles(*dc);
        // The entry owns the copy's menu handler for as long as the drag lasts.
        e->contextHandler = OwnedContextHandler(c->GetContextMenuHandler(view).release());
        view->Host().Invalidate(nullptr);
        return;
    }
    mode = kSeveralObjects;
    groupRect = {};
    for (DrawSelectContext* e = entries.head; e; e = e->next) {
        DrawObject* o = e->object;
        o->Draw(*dc, true);
        o->state = 1;
        DrawObject* c = o->Clone(true).release();
        dragCopies.Prepend(c);
        e->copy = c;
        // Copies of a group get no selection for their handles, so the group handle made below
        // moves them all together.
        e->feedback = c->CreateHandles(nullptr, false);
        groupRect = qw::UnionRect(groupRect, c->GetRect());
    }
    auto group = std::make_unique<GroupSelectionHandle>(this);
    group->Update();
    // The group handle is put first, around the union of every copy's rectangle.
    handles.Prepend(group.release());
    dc->SetROP2(qw::Rop2::NotXorPen);
    for (DrawSelectContext* e = entries.head; e; e = e->next)
        if (e->feedback & 1) e->copy->DrawOutline(*dc);
    DrawHandles(*dc);
    view->Host().Invalidate(nullptr);
}

void SelectionManager::EndDrag(int how) {
    CYAView::ViewDC dc(*view);
    dc->SetROP2(qw::Rop2::NotXorPen);
    // The handles are drawn again in NotXor, which removes them; with nothing selected this is all
    // that happens.
    for (SelectHandle* h = handles.head; h; h = h->next) h->Draw(*dc);
    for (SelectHandle* h = handles.head; h; h = h->next) h->ShowExtra(*dc, false);
    if (mode == kNothing) return;
    CYADoc* worksheet = view ? view->GetDocument() : nullptr;
    for (DrawSelectContext* e = entries.head; e; e = e->next) {
        DrawObject* o = e->object;
        DrawObject* c = e->copy;
        if (c && (e->feedback & 1)) c->DrawOutline(*dc);
        e->contextHandler.reset();
        // A single object that keeps showing while selected was never painted
        // out; several objects always were.
        bool paintedOut = mode == kSeveralObjects || !(o->GetKind() & kKindNotErasedWhenSelected);
        // With how 0 the original is painted out where it was still showing and takes the copy's
        // state; any other value keeps the original and only reports the copy's bounds.
        if (how == 0) {
            if (!paintedOut) {
                // Painted out in copy mode: in the inverting mode the window
                // colour would leave the old picture standing.
                dc->SetROP2(qw::Rop2::CopyPen);
                o->Draw(*dc, true);
                dc->SetROP2(qw::Rop2::NotXorPen);
            }
            if (c) o->AssignFrom(*c, worksheet);
            o->state = 0;
        } else {
            o->state = 0;
            if (c) o->OnBoundsChanged(*c, worksheet);
        }
    }
    dc->SetROP2(qw::Rop2::CopyPen);
    for (DrawSelectContext* e = entries.head; e; e = e->next) {
        DrawObject* o = e->object;
        bool paintedOut = mode == kSeveralObjects || !(o->GetKind() & kKindNotErasedWhenSelected);
        // With how other than 0, an object that was never painted out still shows, so it is not
        // drawn over.
        if (how == 1 && !paintedOut) continue;
        o->Draw(*dc, false);
    }
    // Clear drops the handles, entries and copies, so no pointer to a copy outlives the drag.
    Clear();
    mode = kNothing;
    view->Host().Invalidate(nullptr);
}

void SelectionManager::SetActiveHandle(SelectHandle* handle) {
    // At most one handle is active; the previous one is switched off first.
    if (activeHandle) activeHandle->SetActive(false);
    activeHandle = handle;
    if (handle) handle->SetActive(true);
}

void SelectionManager::ToggleFeedback(qw::DeviceContext& dc) {
    // The feedback is drawn in NotXor, so each call either shows or hides it; a handle that
    // toggles alone is the only mark redrawn.
    dc.SetROP2(qw::Rop2::NotXorPen);
    if (activeHandle && (activeHandle->flags & HandleFlag::ToggledAlone)) {
        activeHandle->DrawIfMoving(dc);
        return;
    }
    for (DrawSelectContext* e = entries.head; e; e = e->next)
        if (e->copy && (e->feedback & 1)) e->copy->DrawOutline(dc);
    for (SelectHandle* h = handles.head; h; h = h->next) h->DrawIfMoving(dc);
}

void SelectionManager::RedrawHandles(qw::DeviceContext& dc) {
    int activeFlags = activeHandle ? activeHandle->flags : 0;
    for (SelectHandle* h = handles.head; h; h = h->next) h->DrawUnlessKept(dc, activeFlags);
}

void SelectionManager::UpdateHandles() {
    for (SelectHandle* h = handles.head; h; h = h->next) h->Update();
}

void SelectionManager::DrawHandles(qw::DeviceContext& dc) {
    for (SelectHandle* h = handles.head; h; h = h->next) h->Draw(dc);
}

void SelectionManager::PaintSelection(qw::DeviceContext& dc) {
    // Repaints the whole selection after the view has been painted; kinds painted solid are drawn
    // in copy mode first, then outlined like the others.
    dc.SetROP2(qw::Rop2::NotXorPen);
    for (DrawSelectContext* e = entries.head; e; e = e->next) {
        if (!e->copy || !(e->feedback & 1)) continue;
        if (e->object->GetKind() & kKindPaintedSolidWhenSelected) {
            dc.SetROP2(qw::Rop2::CopyPen);
            e->copy->Draw(dc, false);
            dc.SetROP2(qw::Rop2::NotXorPen);
        }
        e->copy->DrawOutline(dc);
    }
    for (SelectHandle* h = handles.head; h; h = h->next) h->Draw(dc);
}

void SelectionManager::ToggleHighlight() {
    for (DrawSelectContext* e = entries.head; e; e = e->next)
        if (e->copy) e->copy->ToggleHighlight();
    UpdateHandles();
}

qw::Rect SelectionManager::GetSelectionBounds() const {
    // Empty unless a drag is under way; otherwise the union of the copies' rectangles.
    if (mode != kOneObject && mode != kSeveralObjects) return {};
    qw::Rect r{};
    for (DrawSelectContext* e = entries.head; e; e = e->next)
        if (e->copy) r = qw::UnionRect(r, e->copy->GetRect());
    return r;
}

void SelectionManager::AppendHandle(std::unique_ptr<SelectHandle> handle) {
    // A null handle is ignored.
    if (!handle) return;
    // The handle takes its point from the object before it is first drawn.
    handle->Update();
    handles.Append(handle.release());
}

void SelectionManager::MoveGroup(qw::Point p) {
    // Example: a last point of (10,10) and a new one of (14,7) move every copy and the group
    // rectangle by (4,-3).
    qw::Size delta{p.x - groupDragPoint.x, p.y - groupDragPoint.y};
    groupDragPoint = p;
    for (DrawSelectContext* e = entries.head; e; e = e->next)
        if (e->copy) e->copy->Offset(delta);
    groupRect = qw::OffsetRect(groupRect, delta.cx, delta.cy);
}

void SelectionManager::Clear() {
    // The active handle is cleared with the handles, since it pointed into that list.
    handles.DeleteAll();
    activeHandle = nullptr;
    // Entries first: their menu handlers may still refer to the copies.
    entries.DeleteAll();
    dragCopies.DeleteAll();
}
