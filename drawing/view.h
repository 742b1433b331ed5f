#pragma once
// The interactive view of a worksheet, written as a controller that its
// window feeds with events: it paints the worksheet, maps worksheet units to
// device pixels, selects objects by click or rubber band, moves them and
// their points by handles with snapping to a grid, routes context menus and
// copies the selection to the clipboard. The window (drawing/ui) only turns
// toolkit events into the calls below and supplies the services of
// CYAViewHost; tests drive the controller with a recording host.
//
// Mapping: logical units of 0.1 mm (254 per inch), x to the right and y up;
// logical (0, 0) is the page's upper left corner. One inch spans the device's
// pixels per inch, at least 110 on a screen, so that a page is never drawn
// smaller than on a screen of 110 pixels per inch; a printer prints 254 units
// per printer inch. In fit mode (previews) the whole page fills the client area.
//
// Feedback is drawn on the view's screen (the image the window shows) in the
// inverting mode, through `dragDC` while a drag lasts; nothing is repainted
// during a drag.

#include "drawing/selection.h"
#include "drawing/worksheet_view_link.h"
#include "framework/context_menu.h"
#include "platform/commands.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CYADoc;
class CYAView;

// Command ids the view handles.
namespace ViewCmd {
constexpr qw::CommandId kCopy = qw::ID_EDIT_COPY;   // 57634
constexpr qw::CommandId kPrint = qw::ID_FILE_PRINT; // 57607
constexpr qw::CommandId kPrintPreview = 57609;
constexpr qw::CommandId kWhatsThis = 33028;
} // namespace ViewCmd

// Keys the view reacts to: the Control key by its key code, the others as
// characters.
namespace ViewKey {
constexpr int kControl = 0x11;
constexpr int kTab = 9;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
} // namespace ViewKey

// What the view puts on the clipboard: a picture of the selection, which the
// window renders with CYAView::DrawCopyPicture, and a text when the single
// selected object gives one.
struct ClipboardCopy {
    qw::Rect bounds{}; // the selection's bounds, normalised (logical)
    // The picture spans x from bounds.left to bounds.right + 1 and y from
    // bounds.top + 1 to bounds.bottom (logical units).
    qw::Size pictureUnits{};
    qw::Size extent001mm{}; // the picture's size in 0.01 mm
    std::optional<std::string> text;
};

// The services of the window that shows a view.
class CYAViewHost {
public:
    virtual ~CYAViewHost() = default;
    // A context that draws on the view's screen, in device pixels with no
    // mapping. The view keeps at most one at a time.
    virtual std::unique_ptr<qw::DeviceContext> CreateScreenContext() = 0;
    // Something was drawn on the screen outside painting: show it.
    virtual void ScreenChanged() = 0;
    // A device rectangle of the client area (none: all of it) must be
    // painted anew.
    virtual void Invalidate(const qw::Rect* deviceRect) = 0;
    virtual qw::Point GetScrollPosition() const = 0;
    // The scroll range in device pixels.
    virtual void SetScrollSizes(qw::Size total) = 0;
    virtual qw::Size GetClientSize() const = 0;
    virtual void SetCapture(bool on) = 0;
    virtual bool HasFocus() const = 0;
    // How far the mouse moves with a button down before it drags (pixels).
    virtual qw::Size GetDragSize() const = 0;
    virtual qw::Point ClientToScreen(qw::Point p) const = 0;
    virtual void ShowCursor(CursorShape shape) = 0;
    // The window's context-menu side; its handler sees the view's commands first.
    virtual YAContextMenuSite& ContextSite() = 0;
    // Replaces the clipboard's contents by the copy.
    virtual void PutOnClipboard(const CYAView& view, const ClipboardCopy& copy) = 0;
    // The print dialog and printing, or the print preview.
    virtual void Print(bool preview) = 0;
};

// The view is also what the worksheet's objects reach it by: the worksheet
// link of plot frames, and (through ViewServices, installed when the first
// view is made) the requests of schematics.
class CYAView : public qw::CommandTarget, public WorksheetViewLink {
public:
    // Mouse states; 2 is not used.
    enum State { Idle = 0, RubberBand = 1, Selected = 3, HandleDrag = 4 };

    CYAView(CYAViewHost& host, CYADoc* worksheet);
    CYAView(const CYAView&) = delete;
    CYAView& operator=(const CYAView&) = delete;
    // Destroys the selection without changing any object, and makes the
    // worksheet and its objects forget the view.
    ~CYAView() override;

    CYADoc* GetDocument() const { return worksheet_; }
    CYAViewHost& Host() const { return host_; }

    // --- Window life ----------------------------------------------------------------
    // When the window is made: scroll sizes of 100 x 100 pixels; the selection attached.
    void OnCreate();
    // Once: scroll sizes from the page; the worksheet and its objects learn the view.
    void OnInitialUpdate();
    // Maps dc for painting (printing: for the printer, without scrolling).
    void OnPrepareDC(qw::DeviceContext& dc, bool printing = false);
    void UpdateScrollSizes();

    // --- Painting -------------------------------------------------------------------
    // Paints the worksheet and the selection's feedback off-screen and then
    // onto dc (printers are drawn on directly).
    void OnDraw(qw::DeviceContext& dc);
    // Paints the whole screen anew.
    void Repaint();
    // A printed page: dc prepared for printing, then painted.
    void PrintPage(qw::DeviceContext& dc);
    // Marks a rectangle of the page (logical units) for painting anew.
    void InvalidateLogical(const qw::Rect& rect) override;

    // --- Worksheet link ----------------------------------------------------------------
    // An off-screen context with the screen's metrics, mapped as for painting.
    std::unique_ptr<qw::DeviceContext> CreatePreparedContext() override;
    // A rubber band or handle drag in progress ends where the mouse was last
    // (as if the button went up there); the selection stays.
    void EndSelectionDrag() override;
    // Commits and ends the selection, then selects the object (when it is on
    // the worksheet) as a click would, making its handles again.
    void SelectAnew(DrawObject* object) override;
    void UpdateSelectionHandles() override;
    void TrackContextMenu(const std::vector<qw::MenuItemDef>& items, qw::Point screenPoint) override {
        TrackPopupMenu(items, screenPoint);
    }
    // Goes with the text of the clipboard copy being made.
    void AddClipboardText(const std::string& text) override;

    // --- Mouse and keys (device points in client coordinates) ------------------------
    void OnLButtonDown(qw::Point device);
    void OnMouseMove(qw::Point device);
    void OnLButtonUp(qw::Point device);
    void OnRButtonDown(qw::Point device);
    void OnKillFocus();
    void OnKeyDown(int key, bool repeated);
    void OnKeyUp(int key);
    void OnChar(int ch);
    // With objects selected and the focus here: the cursor of the handle under
    // the point. False when the window's default cursor applies.
    bool OnSetCursor(qw::Point device);

    // Selects the first object under p after `after` (none: from the first),
    // cycling through the worksheet. False when nothing is hit.
    bool SelectAt(DrawObject* after, qw::Point p);
    // p on the snap grid: x to the nearest multiple of snapX (halves up), y to
    // the nearest multiple of snapY (halves away from zero).
    qw::Point Snap(qw::Point p) const;

    // --- Commands -----------------------------------------------------------------
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    // Shows a popup menu at a screen point; its commands go through the
    // window's route (the attached handler first, then this view).
    void TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, qw::Point screen);
    // The view's own context menu: "Copy".
    static std::vector<qw::MenuItemDef> ViewMenu();

    // --- Clipboard ------------------------------------------------------------------
    // What Copy puts on the clipboard (state Selected only).
    ClipboardCopy MakeClipboardCopy() const;
    // Draws the copy's picture into a context of deviceSize pixels: the drag
    // copies, as the user sees them, in copy mode.
    void DrawCopyPicture(qw::DeviceContext& dc, qw::Size deviceSize, const ClipboardCopy& copy) const;

    // A context of the view prepared for drawing on its screen. While another
    // one exists (the drag's, or an outer one) that one is lent, with its
    // state saved and restored, since a screen has one painter at a time.
    class ViewDC {
    public:
        explicit ViewDC(CYAView& view);
        ~ViewDC();
        ViewDC(const ViewDC&) = delete;
        ViewDC& operator=(const ViewDC&) = delete;
        qw::DeviceContext& operator*() const { return *dc_; }
        qw::DeviceContext* operator->() const { return dc_; }

    private:
        CYAView& view_;
        std::unique_ptr<qw::DeviceContext> owned_;
        qw::DeviceContext* dc_;
    };
    // Whether a context on the screen exists now.
    bool IsScreenBusy() const { return screenDC_ != nullptr; }

    std::int32_t state = Idle;
    std::int32_t menuUp = 0;
    std::int32_t initialised = 0;
    SelectionManager selection;
    qw::Rect rubberRect{};
    SelectHandle* dragHandle = nullptr;
    std::int32_t rubberShown = 0;
    std::unique_ptr<qw::DeviceContext> dragDC;
    std::optional<qw::Pen> rubberPen;
    qw::Pen oldPen{};
    qw::Point lastDevicePoint{};
    qw::Point lastPoint{};
    std::int32_t clickSelected = 0;
    std::int32_t hitTolerance = 2; // logical
    qw::Point anchor{};
    std::int32_t snapX = 25;
    std::int32_t snapY = 25;
    std::int32_t snapOn = 1;
    std::int32_t unitsPerInch = 254;
    std::int32_t viewportExtX = 0;
    std::int32_t viewportExtY = 0;
    std::int32_t minPixelsPerInch = 110;
    std::int32_t windowExtX = 254;
    std::int32_t windowExtY = -254;
    std::int32_t fitMode = 0;

private:
    qw::Point ToLogical(qw::Point device);
    bool Snaps(const SelectHandle* handle) const;
    void BeginScreenDrag();
    void EndScreenDrag();
    void StartRubberBand(qw::Point device);
    void StartHandleDrag(SelectHandle* handle, qw::Point device);
    void EndRubberBand(qw::Point device);
    void EndHandleDrag(qw::Point device);
    void DrawRubberRect(qw::DeviceContext& dc, const qw::Rect& r);
    void OnEditCopy();
    void OnWhatsThis();
    DrawObject* SingleCopy() const;

    CYAViewHost& host_;
    CYADoc* worksheet_;
    qw::DeviceContext* screenDC_ = nullptr; // the one context on the screen, not owned
    qw::Rect dragStartBounds_{};            // the selection's bounds when a handle drag began
};
