#pragma once
// A drawing view's selection: the selected objects, a drag copy of each, and
// the handles by which the user moves the copies or single points of them.
//
// Objects are never edited in place. When a selection starts every selected
// object is cloned; the clone receives every move; when the selection ends
// the result is copied back into the object (commit) or dropped (cancel).
//
// All feedback (copy outlines, handle marks, a text's drag image, a plot's
// marker) is drawn in the inverting mode Rop2::NotXorPen or with inverting
// block transfers, so that drawing a mark a second time removes it: every
// mark is drawn once to show it and once more to remove it.
//
// Handle sizes are in device pixels; points, rectangles and distances that
// handles compare with mouse points are in the view's logical units.

#include "drawing/line2d.h"
#include "drawing/select_context.h"
#include "framework/containers.h"
#include "platform/gdi.h"

#include <memory>
#include <string>

class CYAView;
class DrawObject;
class SelectionManager;

// The cursors a handle shows, by the index under which the selection keeps
// them (0 = no cursor).
enum class CursorShape : int {
    None = 0,
    Cross = 1,
    Arrow = 2,
    SizeNS = 3,   // north-south
    SizeWE = 4,   // west-east
    SizeNESW = 5, // north-east / south-west
    SizeNWSE = 6, // north-west / south-east
    SizeAll = 7,  // move
};

// Handle flags.
namespace HandleFlag {
constexpr int Vertical = 0x1;      // a drag moves the point vertically
constexpr int Horizontal = 0x2;    // a drag moves the point horizontally
constexpr int Large = 0x4;         // a 5 x 5 mark instead of 3 x 3
constexpr int Ring = 0x8;          // only a band just inside the rectangle hits
constexpr int WholeObject = 0x10;  // the object's rectangle; no mark
constexpr int DrawnMoving = 0x20;  // while active, drawn as part of the moving feedback
constexpr int ToggledAlone = 0x40; // while active, the only feedback toggled during a drag
constexpr int NoSnap = 0x80;       // drags are not snapped to the grid
} // namespace HandleFlag

// Results of HitTest.
constexpr int kHandleMiss = 0;
constexpr int kHandleHit = 2;

class SelectHandle {
public:
    SelectHandle(const SelectHandle&) = delete;
    SelectHandle& operator=(const SelectHandle&) = delete;

    // point = p, and the object's handle point of this type.
    virtual void SetPoint(qw::Point p);
    virtual ~SelectHandle();
    // Extra feedback shown for the whole selection (a plot's marker).
    virtual void ShowExtra(qw::DeviceContext& dc, bool on);
    // Takes the handle's point and hit area from the object.
    virtual void Update() = 0;
    // kHandleMiss or kHandleHit.
    virtual int HitTest(qw::Point p) = 0;
    virtual void SetActive(bool on);
    virtual void BeginMove(qw::Point p);
    virtual void DragTo(qw::Point p);
    virtual void Drop(qw::Point p);
    // Draws the mark in the inverting mode; the base draws nothing.
    virtual void Draw(qw::DeviceContext& dc);
    // Draws unless the handle is active and drawn as moving, or is not active
    // while the active handle's flags (`activeFlags`) say it is toggled alone.
    virtual void DrawUnlessKept(qw::DeviceContext& dc, int activeFlags);
    // Draws only while active and drawn as moving.
    virtual void DrawIfMoving(qw::DeviceContext& dc);
    // Shows the handle's cursor when p hits it and it has one.
    virtual bool SetCursorIfHit(qw::Point p);

    DrawObject* object = nullptr; // the drag copy it moves, not owned
    int handleType = 0;           // meaning belongs to the object's class
    int flags = 0;
    bool hasCursor = false;
    CursorShape cursor = CursorShape::None;
    CursorShape dragCursor = CursorShape::Arrow;
    int active = 0;
    qw::Point point{};     // the handle's point as the object gives it
    qw::Point dragPoint{}; // where the object's handle point is being moved
    qw::Point lastMouse{}; // the last mouse point of the current drag
    qw::Size grabOffset{}; // added to `point` when a drag starts
    // Only draggable handles follow the mouse.
    static constexpr int kDraggable = 2;
    int kind = kDraggable;
    SelectHandle* next = nullptr;

protected:
    // `cursorIndex` indexes the selection's cursor table; 0 gives no cursor.
    SelectHandle(DrawObject* object, int handleType, int flags, int cursorIndex, SelectionManager* selection);
    void ShowCursor(CursorShape shape) const;
    SelectionManager* Selection() const { return selection_; }

private:
    SelectionManager* selection_;
};

// A point handle, or with HandleFlag::WholeObject the whole object's rectangle.
class RectangularHandle : public SelectHandle {
public:
    RectangularHandle(int flags, int cursorIndex, DrawObject* object, SelectionManager* selection,
                      int handleType);
    void Update() override;
    int HitTest(qw::Point p) override;
    void Draw(qw::DeviceContext& dc) override;

    qw::Rect hitRect{}; // normalised
    qw::Size size{};    // device pixels; for a ring twice its width in logical units
    qw::Rect firstRect{};
    bool firstUpdate = true;
};

// Appends the handle by which an object moves as a whole, freely and with the
// move cursor (dots, schematic cells, terminals, components and the design
// schematic): its rectangle is what the object gives for `handleType`, and
// `grabOffset` takes that rectangle's (left, top) to the point a drag moves,
// so that nothing jumps when a drag starts.
void AppendMoveHandle(SelectionManager& selection, DrawObject& object, int handleType, qw::Size grabOffset);

class YADrawText;

// Moves a text; shows the text itself, inverted, while it moves.
class TextHandle : public SelectHandle {
public:
    TextHandle(SelectionManager* selection, YADrawText* text, const qw::Font* font);
    ~TextHandle() override;
    void Update() override;
    int HitTest(qw::Point p) override;
    void Draw(qw::DeviceContext& dc) override;

    std::string text;
    int textFlags = 0;
    qw::Font font;
    qw::Rect rect{};
    int width = 0;                            // logical
    int height = 0;                           // logical
    std::unique_ptr<qw::DeviceContext> image; // the text white on black
    CYAView* imageView = nullptr;

private:
    void MakeImage(const YADrawText& source);
};

// Moves a whole line; hit within a few units of the line.
class LineSegmentHandle : public SelectHandle {
public:
    LineSegmentHandle(DrawObject* object, SelectionManager* selection);
    void Update() override;
    int HitTest(qw::Point p) override;

    qw::Point end{};
    qw::Rect rect{};
    Line2d line;
    int width = 0; // logical tolerance
};

// What a plot-marker handle needs of the plot's read-out marker.
class DraggableMarker {
public:
    virtual ~DraggableMarker() = default;
    // The handle is being made: the marker takes its first position.
    virtual void ResetPosition() = 0;
    // Draws the marker in the inverting mode; drawing it twice removes it.
    virtual void Draw(qw::DeviceContext& dc) = 0;
};

// Drags a plot's marker along its X axis; handle type 21 of the plot frame.
class PlotMarkerHandle : public SelectHandle {
public:
    PlotMarkerHandle(DrawObject* plotFrame, DraggableMarker* marker, SelectionManager* selection);
    void Update() override;
    int HitTest(qw::Point p) override;
    void ShowExtra(qw::DeviceContext& dc, bool on) override;
    void Draw(qw::DeviceContext& dc) override;

    qw::Size size{};
    DraggableMarker* marker = nullptr; // not owned
    qw::Rect hitRect{};
};

// Moves a multiple selection as a whole.
class GroupSelectionHandle : public SelectHandle {
public:
    explicit GroupSelectionHandle(SelectionManager* selection);
    void Update() override;
    int HitTest(qw::Point p) override;
    void BeginMove(qw::Point p) override;
    void DragTo(qw::Point p) override;
    void Drop(qw::Point p) override;
    void Draw(qw::DeviceContext& dc) override;

    qw::Rect rect{};
    SelectionManager* selection = nullptr;
};

class SelectionManager {
public:
    SelectionManager();
    SelectionManager(const SelectionManager&) = delete;
    SelectionManager& operator=(const SelectionManager&) = delete;
    ~SelectionManager();

    // When the view's window is made: nothing selected, the cursor table filled.
    void Attach(CYAView* view);
    // Starts the selection that `entries` describe.
    void BeginDrag();
    // Ends it: how 0 commits the drag copies into the objects, 1 cancels.
    void EndDrag(int how);
    void SetActiveHandle(SelectHandle* handle);
    // Toggles the moving feedback; called once before and once after each
    // change during a drag.
    void ToggleFeedback(qw::DeviceContext& dc);
    // When a handle drag starts and ends: toggles the handles that the drag
    // does not keep showing.
    void RedrawHandles(qw::DeviceContext& dc);
    void UpdateHandles();
    void DrawHandles(qw::DeviceContext& dc);
    // The view's painting while objects are selected.
    void PaintSelection(qw::DeviceContext& dc);
    // The view's Space key: a highlight of every drag copy.
    void ToggleHighlight();
    // The union of the drag copies' bounds; empty with nothing selected.
    qw::Rect GetSelectionBounds() const;
    // Takes a handle at the tail of `handles`, after it has taken its point
    // from its object.
    void AppendHandle(std::unique_ptr<SelectHandle> handle);
    // Moves every drag copy by the mouse's move since the last point.
    void MoveGroup(qw::Point p);
    // Deletes handles, drag copies and entries (with their menu handlers).
    void Clear();
    // The handle sizes a new selection uses.
    void SetHandleSizes();

    // What is selected.
    enum Mode : int { kNothing = 0, kOneObject = 1, kSeveralObjects = 2 };
    Mode mode = kNothing;
    CYAView* view = nullptr;
    Vector<CursorShape> cursors;
    Slist<DrawObject> dragCopies;
    Slist<DrawSelectContext> entries;
    qw::Rect groupRect{};
    qw::Point groupDragPoint{};
    SelectHandle* activeHandle = nullptr; // not owned
    Slist<SelectHandle> handles;
    qw::Size largeHandleSize{5, 5};
    qw::Size smallHandleSize{3, 3};
};
