/*
 * CYAView is the controller of a worksheet's drawing. OnPrepareDC maps the page's logical units to
 * device pixels, either fitted to the client area or at screen resolution, and the view paints the
 * worksheet and its selection through that mapping. Mouse and key calls from the host drive a
 * state machine with the states Idle, RubberBand, Selected and HandleDrag. ViewDC lends a prepared
 * context: it reuses screenDC_ while a drag holds dragDC open, or asks the host for a new one and
 * reports ScreenChanged when it is done. Drag feedback is drawn in NotXor, so drawing the same
 * shape twice erases it. Commands, the clipboard copy and the context menu work on the selection's
 * drag copies.
 */
#include "drawing/view.h"

#include "drawing/draw_object.h"
#include "drawing/mem_dc.h"
#include "drawing/view_services.h"
#include "drawing/worksheet.h"
#include "platform/clipboard_text.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The rubber band: a dotted line one pixel wide.
const qw::Pen kRubberPen{qw::PenDot, 0, qw::MakeRGB(173, 134, 75)};

// The requests of drawing objects that keep a view only as a CYAView pointer.
class ViewServicesOfViews : public ViewServices {
public:
    // Drawing objects reach their view through these services; each request is forwarded to the
    // view or to its host.
    void InvalidateLogical(CYAView* view, const qw::Rect& rect) override { view->InvalidateLogical(rect); }
    void InvalidateAll(CYAView* view) override { view->Host().Invalidate(nullptr); }
    std::unique_ptr<qw::DeviceContext> CreateMeasuringContext(CYAView* view) override {
        return view->CreatePreparedContext();
    }
    void TrackPopupMenu(CYAView* view, qw::Point screenPoint, int menuResource) override {
        // The one menu resource of the worksheet: "Copy".
        if (menuResource == kViewMenuResource) view->TrackPopupMenu(CYAView::ViewMenu(), screenPoint);
    }
    static constexpr int kViewMenuResource = 155;
};

// One instance is shared by every view; OnCreate installs it.
ViewServicesOfViews g_viewServices;

} // namespace

// --- ViewDC -----------------------------------------------------------------------------

CYAView::ViewDC::ViewDC(CYAView& view) : view_(view), dc_(view.screenDC_) {
    // When a context is already open (a drag or an outer ViewDC), its state is saved and the
    // raster operation is reset to CopyPen; the destructor restores it. Otherwise a context is
    // created and published as screenDC_, so nested ViewDCs reuse it. Either way the view's
    // mapping is applied.
    if (dc_) {
        dc_->SaveDC();
        dc_->SetROP2(qw::Rop2::CopyPen);
    } else {
        owned_ = view.host_.CreateScreenContext();
        dc_ = owned_.get();
        view.screenDC_ = dc_;
    }
    view.OnPrepareDC(*dc_);
}

CYAView::ViewDC::~ViewDC() {
    // A borrowed context is only restored. Only the owner clears screenDC_, frees the context and
    // reports the change to the host.
    if (!owned_) {
        dc_->RestoreDC();
        return;
    }
    view_.screenDC_ = nullptr;
    owned_.reset();
    view_.host_.ScreenChanged();
}

// --- Life -------------------------------------------------------------------------------

CYAView::CYAView(CYAViewHost& host, CYADoc* worksheet) : host_(host), worksheet_(worksheet) {}

CYAView::~CYAView() {
    // The window goes: nothing may be drawn any more, and no object may stay
    // marked as stood in for by a drag copy that is about to go.
    screenDC_ = nullptr;
    dragDC.reset();
    dragHandle = nullptr;
    for (DrawSelectContext* e = selection.entries.head; e; e = e->next)
        if (e->object) e->object->state = 0;
    selection.Clear();
    selection.mode = SelectionManager::kNothing;
    if (worksheet_) {
        // The link is cleared only if it still points at this view.
        if (worksheet_->viewLink == this) worksheet_->viewLink = nullptr;
        worksheet_->ViewGone(this);
    }
}

void CYAView::OnCreate() {
    // One set of services serves every view; a test's own stays in place.
    if (!ViewServices::Instance()) ViewServices::SetInstance(&g_viewServices);
    // Placeholder sizes hold until OnInitialUpdate computes the real ones.
    host_.SetScrollSizes({100, 100});
    selection.Attach(this);
}

void CYAView::OnInitialUpdate() {
    // A second call does nothing.
    if (initialised) return;
    initialised = 1;
    UpdateScrollSizes();
    if (worksheet_) {
        worksheet_->SetView(this);
        worksheet_->viewLink = this;
    }
}

void CYAView::OnPrepareDC(qw::DeviceContext& dc, bool printing) {
    // A print ignores the scroll position, so the page starts at the device origin.
    qw::Point scroll = printing ? qw::Point{} : host_.GetScrollPosition();
    dc.SetViewportOrg({-scroll.x, -scroll.y});
    dc.SetMapMode(qw::MapMode::Anisotropic);
    // In fit mode the viewport extent is the client size set against windowExtX and windowExtY,
    // which UpdateScrollSizes sets to the page. For example, a client of 400 by 300 against (2600,
    // -1900) fills the client with the page and turns Y upward. Otherwise the extents are the
    // device resolution, never below minPixelsPerInch.
    if (fitMode) {
        qw::Size client = host_.GetClientSize();
        viewportExtX = client.cx;
        viewportExtY = client.cy;
    } else {
        viewportExtX = std::max<int>(dc.GetDeviceCaps(qw::DeviceCap::LogPixelsX), minPixelsPerInch);
        viewportExtY = std::max<int>(dc.GetDeviceCaps(qw::DeviceCap::LogPixelsY), minPixelsPerInch);
    }
    dc.SetViewportExt({viewportExtX, viewportExtY});
    dc.SetWindowExt({windowExtX, windowExtY});
    dc.SetWindowOrg({0, 0});
}

void CYAView::UpdateScrollSizes() {
    // Fit mode scrolls over exactly the client size. A page with a zero dimension leaves the
    // previous window extents in place, and the negative Y extent makes logical Y point up.
    if (fitMode) {
        qw::Size client = host_.GetClientSize();
        host_.SetScrollSizes({std::abs(client.cx), std::abs(client.cy)});
        if (worksheet_ && worksheet_->pageWidth != 0 && worksheet_->pageHeight != 0) {
            windowExtX = worksheet_->pageWidth;
            windowExtY = -worksheet_->pageHeight;
        }
        return;
    }
    if (!worksheet_) return;
    qw::Size page;
    {
        ViewDC dc(*this);
        // Without fit mode, the scroll size is the page converted to device pixels through a
        // prepared context.
        page = dc->LPtoDPSize({worksheet_->pageWidth, worksheet_->pageHeight});
    }
    host_.SetScrollSizes(page);
}

// --- Painting -----------------------------------------------------------------------------

void CYAView::OnDraw(qw::DeviceContext& dc) {
    // All drawing goes through a CMemDC over dc.
    CMemDC mem(dc);
    // During a handle drag the selection shows as the drag shows it, so that a
    // repaint in the middle of a drag leaves the inverting feedback intact.
    bool selected = state == Selected || state == HandleDrag;
    if (worksheet_) worksheet_->DrawAll(*mem, selected);
    if (selected) {
        selection.PaintSelection(*mem);
        if (state == HandleDrag) selection.RedrawHandles(*mem);
    }
    // The band is drawn again in NotXor so that the next mouse move or the release, which draw the
    // same rectangle, still erase it.
    if (state == RubberBand && rubberShown) {
        mem->SetROP2(qw::Rop2::NotXorPen);
        DrawRubberRect(*mem, rubberRect);
    }
}

void CYAView::Repaint() {
    ViewDC dc(*this);
    OnDraw(*dc);
}

void CYAView::PrintPage(qw::DeviceContext& dc) {
    // Printing passes printing as true, so the page is not shifted by the scroll position.
    OnPrepareDC(dc, true);
    OnDraw(dc);
}

void CYAView::InvalidateLogical(const qw::Rect& rect) {
    qw::Rect device;
    {
        ViewDC dc(*this);
        // The rectangle is normalized because the Y flip can turn it upside down in device space.
        device = qw::NormalizeRect(dc->LPtoDP(rect));
    }
    // One pixel more each way: rounding may put an edge on either side.
    device = {device.left - 1, device.top - 1, device.right + 1, device.bottom + 1};
    host_.Invalidate(&device);
}

// --- Mouse and keys -------------------------------------------------------------------------

qw::Point CYAView::ToLogical(qw::Point device) {
    // During a drag, the drag context's mapping is used, as it was prepared at the press.
    if (dragDC) return dragDC->DPtoLP(device);
    ViewDC dc(*this);
    return dc->DPtoLP(device);
}

qw::Point CYAView::Snap(qw::Point p) const {
    // A grid step of zero or less turns snapping off.
    if (snapX <= 0 || snapY <= 0) return p;
    double sx = snapX, sy = snapY;
    // Snaps to the nearest multiple. X uses floor, while Y is rounded by its magnitude and then
    // given back its sign. With a step of 10, x = 14 becomes 10 and x = 15 becomes 20, while x =
    // -15 becomes -10 and y = -15 becomes -20.
    double x = sx * std::floor((p.x + sx / 2) / sx);
    double ay = sy * std::floor((std::fabs(static_cast<double>(p.y)) + sy / 2) / sy);
    double y = p.y < 0 ? -ay : (p.y > 0 ? ay : 0.0);
    return {static_cast<int>(x), static_cast<int>(y)};
}

bool CYAView::Snaps(const SelectHandle* handle) const {
    // Snapping needs snapOn (cleared while Control is held), a handle, and no NoSnap flag on that
    // handle.
    return snapOn && handle && !(handle->flags & HandleFlag::NoSnap);
}

void CYAView::BeginScreenDrag() {
    // The drag context is prepared once and published as screenDC_, so every ViewDC opened during
    // the drag nests on it. Capture makes the window leave the cursor to the drag.
    dragDC = host_.CreateScreenContext();
    OnPrepareDC(*dragDC);
    screenDC_ = dragDC.get();
    host_.SetCapture(true);
}

void CYAView::EndScreenDrag() {
    // Done in the reverse order of BeginScreenDrag; ScreenChanged then shows the final image.
    host_.SetCapture(false);
    screenDC_ = nullptr;
    dragDC.reset();
    host_.ScreenChanged();
}

void CYAView::DrawRubberRect(qw::DeviceContext& dc, const qw::Rect& r) {
    // Only the outline changes the screen.
    qw::Pen pen = dc.SelectPen(rubberPen.value_or(kRubberPen));
    qw::Brush brush = dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle(r);
    dc.SelectBrush(brush);
    dc.SelectPen(pen);
}

void CYAView::StartRubberBand(qw::Point device) {
    BeginScreenDrag();
    // anchor is also the point Tab hit-tests again in OnChar.
    anchor = dragDC->DPtoLP(device);
    rubberPen = kRubberPen;
    oldPen = dragDC->SelectPen(*rubberPen);
    dragDC->SetROP2(qw::Rop2::NotXorPen);
    // Nothing is drawn yet, so the first move has nothing to erase.
    rubberShown = 0;
    state = RubberBand;
}

void CYAView::StartHandleDrag(SelectHandle* handle, qw::Point device) {
    BeginScreenDrag();
    qw::Point p = dragDC->DPtoLP(device);
    if (Snaps(handle)) p = Snap(p);
    // The drag starts from the snapped press point.
    lastPoint = p;
}

void CYAView::OnLButtonDown(qw::Point device) {
    // The device point is stored for OnMouseMove's repeat check and for EndSelectionDrag.
    lastDevicePoint = device;
    clickSelected = 0;
    // From Idle a press always starts a band. In RubberBand and HandleDrag a press is ignored.
    if (state == Idle) {
        StartRubberBand(device);
        return;
    }
    if (state != Selected) return;
    qw::Point p = ToLogical(device);
    dragHandle = nullptr;
    for (SelectHandle* h = selection.handles.head; h; h = h->next) {
        // The first handle hit, in list order, wins.
        if (h->HitTest(p) != kHandleMiss) {
            dragHandle = h;
            break;
        }
    }
    selection.SetActiveHandle(dragHandle);
    if (!dragHandle) {
        // Away from every handle: the selection is committed and the same
        // press starts a rubber band.
        selection.EndDrag(0);
        state = Idle;
        OnLButtonDown(device);
        return;
    }
    // A handle that is not draggable becomes active but starts no drag.
    if (dragHandle->kind != SelectHandle::kDraggable) return;
    StartHandleDrag(dragHandle, device);
    // The handles are drawn in NotXor at the start; EndHandleDrag's RedrawHandles reverses this.
    dragDC->SetROP2(qw::Rop2::NotXorPen);
    selection.RedrawHandles(*dragDC);
    // The starting bounds let EndHandleDrag invalidate both the old place and the new one.
    dragStartBounds_ = selection.GetSelectionBounds();
    dragHandle->BeginMove(lastPoint);
    state = HandleDrag;
    host_.ScreenChanged();
}

void CYAView::OnMouseMove(qw::Point device) {
    // A move to the same device point does nothing.
    if (device == lastDevicePoint) return;
    lastDevicePoint = device;
    if (state == RubberBand && dragDC) {
        qw::Point q = dragDC->DPtoLP(device);
        // Drawing the old rectangle again in NotXor erases it before the new one is drawn.
        if (rubberShown) DrawRubberRect(*dragDC, rubberRect);
        qw::Rect r{anchor.x, anchor.y, q.x, q.y};
        DrawRubberRect(*dragDC, r);
        rubberRect = r;
        rubberShown = 1;
        host_.ScreenChanged();
    } else if (state == HandleDrag && dragDC && dragHandle) {
        qw::Point q = dragDC->DPtoLP(device);
        if (Snaps(dragHandle)) q = Snap(q);
        // A move that snaps to the same point redraws nothing.
        if (q == lastPoint) return;
        lastPoint = q;
        // Feedback is erased, the handle moves, the handles are updated, and feedback is drawn
        // again. Erasing before the move matters, because NotXor only erases the same shape it
        // drew.
        selection.ToggleFeedback(*dragDC);
        dragHandle->DragTo(q);
        selection.UpdateHandles();
        selection.ToggleFeedback(*dragDC);
        host_.ScreenChanged();
    }
}

void CYAView::EndRubberBand(qw::Point device) {
    qw::Point q = dragDC->DPtoLP(device);
    if (rubberShown) {
        DrawRubberRect(*dragDC, rubberRect);
        rubberShown = 0;
    }
    // The drag distance in logical units also becomes the hit tolerance for later clicks.
    qw::Size drag = dragDC->DPtoLPSize(host_.GetDragSize());
    hitTolerance = drag.cx;
    dragDC->SelectPen(oldPen);
    rubberPen.reset();
    EndScreenDrag();
    // A press counts as a drag when it moved more than half the drag size along either axis; with
    // a drag size of 10 units, a difference of 6 is a drag and 5 is a click.
    bool dragged = std::abs(anchor.x - q.x) > drag.cx / 2 || std::abs(anchor.y - q.y) > drag.cy / 2;
    if (dragged) {
        // The band as released, which is what the user last saw unless no
        // move came between press and release.
        rubberRect = qw::NormalizeRect({anchor.x, anchor.y, q.x, q.y});
        selection.SetHandleSizes();
        bool any = worksheet_ && worksheet_->CollectInRect(rubberRect, selection.entries);
        selection.BeginDrag();
        state = any ? Selected : Idle;
        clickSelected = 0;
        return;
    }
    // A click selects the object under the point, if there is one.
    bool hit = SelectAt(nullptr, q);
    state = hit ? Selected : Idle;
    clickSelected = hit ? 1 : 0;
}

void CYAView::EndHandleDrag(qw::Point device) {
    qw::Point q = dragDC->DPtoLP(device);
    if (Snaps(dragHandle)) q = Snap(q);
    // The same erase, move and redraw order as a move, but the handle is dropped and all handles
    // are updated.
    selection.ToggleFeedback(*dragDC);
    dragHandle->Drop(q);
    for (SelectHandle* h = selection.handles.head; h; h = h->next) h->Update();
    selection.ToggleFeedback(*dragDC);
    selection.RedrawHandles(*dragDC);
    dragHandle = nullptr;
    selection.SetActiveHandle(nullptr);
    state = Selected;
    EndScreenDrag();
    // The selection is painted where it now stands: an object that keeps
    // showing while selected (the design schematic) leaves its old place and
    // shows at the new one before the selection ends.
    const qw::Rect after = selection.GetSelectionBounds();
    if (after != dragStartBounds_) InvalidateLogical(qw::UnionRect(dragStartBounds_, after));
}

void CYAView::OnLButtonUp(qw::Point device) {
    // Releases in any other state are ignored.
    if (state == RubberBand && dragDC) {
        EndRubberBand(device);
    } else if (state == HandleDrag && dragDC && dragHandle) {
        EndHandleDrag(device);
    }
}

void CYAView::OnRButtonDown(qw::Point device) {
    // The object under the cursor becomes the selection first.
    if (state == Idle || state == Selected) {
        OnLButtonDown(device);
        OnLButtonUp(device);
    }
    if (state != Selected) return;
    qw::Point screen = host_.ClientToScreen(device);
    // menuUp keeps OnKillFocus from dropping the selection while the menu holds the focus.
    menuUp = 1;
    DrawObject* single = SingleCopy();
    // A single selected object may show its own menu; the view's Copy menu is used otherwise.
    if (!single || !single->OnContextMenu(screen, this)) TrackPopupMenu(ViewMenu(), screen);
    menuUp = 0;
}

void CYAView::OnKillFocus() {
    // Focus taken by the view's own context menu is ignored.
    if (menuUp) return;
    if (state == Selected) {
        selection.EndDrag(0);
        state = Idle;
    }
}

void CYAView::OnKeyDown(int key, bool repeated) {
    // Snapping is off while Control is held; an auto-repeated press does not change it.
    if (key == ViewKey::kControl && !repeated) snapOn = 0;
}

void CYAView::OnKeyUp(int key) {
    if (key == ViewKey::kControl) snapOn = 1;
}

void CYAView::OnChar(int ch) {
    switch (ch) {
    case ViewKey::kTab:
        // Only a selection made by a click cycles. The search resumes after the previously
        // selected object at the same press point; when nothing more is found there, the view goes
        // Idle.
        if (state == Selected && clickSelected && selection.entries.head) {
            DrawObject* previous = selection.entries.head->object;
            selection.EndDrag(0);
            if (!SelectAt(previous, anchor)) {
                state = Idle;
                clickSelected = 0;
            }
        }
        break;
    case ViewKey::kEscape:
        if (state == Selected) {
            // Escape ends the selection with 1, where Tab and focus loss pass 0.
            selection.EndDrag(1);
            state = Idle;
        }
        break;
    case ViewKey::kSpace:
        // Space works only for a single-object selection. The highlight is toggled between two
        // feedback toggles, so the NotXor feedback is erased and then redrawn in the new state.
        if ((state == Selected || state == HandleDrag) && selection.mode == SelectionManager::kOneObject) {
            ViewDC dc(*this);
            selection.ToggleFeedback(*dc);
            selection.ToggleHighlight();
            selection.ToggleFeedback(*dc);
        }
        break;
    default:
        break;
    }
}

bool CYAView::OnSetCursor(qw::Point device) {
    // With nothing selected or no focus it returns false, and the host then resets the cursor.
    if (selection.mode == SelectionManager::kNothing || !host_.HasFocus()) return false;
    qw::Point p = ToLogical(device);
    for (SelectHandle* h = selection.handles.head; h; h = h->next)
        if (h->SetCursorIfHit(p)) return true;
    return false;
}

bool CYAView::SelectAt(DrawObject* after, qw::Point p) {
    if (!worksheet_) return false;
    // Hit-tests with hitTolerance, starting after the object given in after.
    DrawObject* o = worksheet_->HitTestObjects(p, hitTolerance, after);
    if (!o) return false;
    selection.SetHandleSizes();
    auto* entry = new DrawSelectContext;
    entry->object = o;
    selection.entries.Prepend(entry);
    selection.BeginDrag();
    return true;
}

DrawObject* CYAView::SingleCopy() const {
    // Only a single-object selection gives a copy, and that is the drag copy of the head entry.
    if (selection.mode != SelectionManager::kOneObject || !selection.entries.head) return nullptr;
    return selection.entries.head->copy;
}

// --- Commands ---------------------------------------------------------------------------

bool CYAView::OnCommand(qw::CommandId id) {
    switch (id) {
    case ViewCmd::kCopy:
        OnEditCopy();
        return true;
    case ViewCmd::kPrint:
        host_.Print(false);
        return true;
    case ViewCmd::kPrintPreview:
        host_.Print(true);
        return true;
    case ViewCmd::kWhatsThis:
        OnWhatsThis();
        return true;
    default:
        return false;
    }
}

bool CYAView::HasCommand(qw::CommandId id) const {
    // Lists the same four commands OnCommand handles.
    return id == ViewCmd::kCopy || id == ViewCmd::kPrint || id == ViewCmd::kPrintPreview ||
           id == ViewCmd::kWhatsThis;
}

bool CYAView::OnUpdateCommand(qw::CmdUI& ui) {
    switch (ui.id) {
    case ViewCmd::kCopy:
        // Copy is enabled only in Selected; What's This needs a single object with a non-zero help
        // id.
        ui.Enable(state == Selected);
        return true;
    case ViewCmd::kPrint:
    case ViewCmd::kPrintPreview:
        ui.Enable(true);
        return true;
    case ViewCmd::kWhatsThis: {
        DrawObject* single = SingleCopy();
        ui.Enable(single && single->GetHelpId() != 0);
        return true;
    }
    default:
        return false;
    }
}

void CYAView::TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, qw::Point screen) {
    host_.ContextSite().TrackPopupMenu(items, screen.x, screen.y);
}

std::vector<qw::MenuItemDef> CYAView::ViewMenu() {
    return {qw::MenuItemDef::Item("Copy", ViewCmd::kCopy)};
}

void CYAView::OnWhatsThis() {
    DrawObject* single = SingleCopy();
    if (!single) return;
    int id = single->GetHelpId();
    if (id != 0) qw::ShowHelp(id);
}

// --- Clipboard -----------------------------------------------------------------------------

ClipboardCopy CYAView::MakeClipboardCopy() const {
    ClipboardCopy copy;
    qw::Rect b = qw::NormalizeRect(selection.GetSelectionBounds());
    copy.bounds = b;
    int w = b.right + 1 - b.left;
    int h = b.bottom - b.top - 1;
    // Each side is at least one unit.
    copy.pictureUnits = {std::max(1, w), std::max(1, h)};
    // Ten times the units, one unit being 0.1 mm: 200 units give 2000 in 0.01 mm.
    copy.extent001mm = {copy.pictureUnits.cx * 10, copy.pictureUnits.cy * 10};
    // The drag copies are what the user sees, also after a move that is not
    // committed yet.
    DrawObject* single = SingleCopy();
    if (single && single->CanCopyText()) {
        qw::ClipboardTextCapture capture;
        single->CopyText();
        // The text stored is what the capture recorded while CopyText ran.
        copy.text = capture.Text();
    }
    return copy;
}

void CYAView::DrawCopyPicture(qw::DeviceContext& dc, qw::Size deviceSize, const ClipboardCopy& copy) const {
    dc.SetMapMode(qw::MapMode::Anisotropic);
    // The window origin is the bounds' left and bottom edges with a negative Y extent, so logical
    // Y points up. With bounds left 100 and bottom 500, 400 by 300 units and a device of 800 by
    // 600, (100,500) maps to (0,0) and (500,200) maps to (800,600).
    dc.SetWindowOrg({copy.bounds.left, copy.bounds.bottom});
    dc.SetWindowExt({copy.pictureUnits.cx, -copy.pictureUnits.cy});
    dc.SetViewportOrg({0, 0});
    dc.SetViewportExt({std::max(1, deviceSize.cx), std::max(1, deviceSize.cy)});
    // CopyPen replaces any NotXor left on the context.
    dc.SetROP2(qw::Rop2::CopyPen);
    for (DrawSelectContext* e = selection.entries.head; e; e = e->next)
        if (e->copy) e->copy->Draw(dc, false);
}

void CYAView::OnEditCopy() {
    if (state != Selected) return;
    host_.PutOnClipboard(*this, MakeClipboardCopy());
}

// --- Worksheet link ------------------------------------------------------------------------

std::unique_ptr<qw::DeviceContext> CYAView::CreatePreparedContext() {
    std::unique_ptr<qw::DeviceContext> dc;
    {
        ViewDC screen(*this);
        // A 1-by-1 compatible context, taken from the screen context, for measuring. It receives
        // the view's mapping after the ViewDC has closed, and stays null if it cannot be created.
        dc = screen->CreateCompatible(1, 1);
    }
    if (dc) OnPrepareDC(*dc);
    return dc;
}

void CYAView::EndSelectionDrag() {
    // Ends any drag in progress at the last device point seen.
    OnLButtonUp(lastDevicePoint);
}

void CYAView::SelectAnew(DrawObject* object) {
    if (state == Selected || state == HandleDrag) {
        // Any drag and selection are ended first. The object is then selected only if it is on the
        // worksheet's object list.
        EndSelectionDrag();
        selection.EndDrag(0);
        state = Idle;
    }
    if (!object || !worksheet_) return;
    bool onWorksheet = false;
    for (DrawObject* o = worksheet_->objects.head; o; o = o->next)
        if (o == object) onWorksheet = true;
    if (!onWorksheet) return;
    selection.SetHandleSizes();
    auto* entry = new DrawSelectContext;
    entry->object = object;
    selection.entries.Prepend(entry);
    selection.BeginDrag();
    state = Selected;
    // A selection made here is not a click, so Tab does not cycle from it.
    clickSelected = 0;
}

void CYAView::UpdateSelectionHandles() {
    // The caller repaints what moved.
    if (state == Selected) selection.UpdateHandles();
}

void CYAView::AddClipboardText(const std::string& text) {
    qw::PutTextOnClipboard(text);
}
