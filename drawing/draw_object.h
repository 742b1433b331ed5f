#pragma once
// The base of everything that stands on a worksheet, the type codes that name
// the classes in stored records, the factory that builds an empty object for a
// code, and the framing of the two stored forms that every class shares:
//   archive record  uint16 type code, then the class's fields (little-endian);
//                   the object writes the code, its container reads it;
//   text form       "{" code " " fields "}", e.g. {1 {x:0,y:0}{x:100,y:-50}1 0 0}.
//
// Coordinates are worksheet logical units of 0.1 mm, x to the right and y up;
// a page spans y from 0 down to minus its height. Bounds are kept normalised
// (left <= right, top <= bottom, so `top` is the lower edge on screen).

#include "framework/containers.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class CYADoc;
class CYAView;
class SelectionManager;
class SelectHandle;
class YAContextMenuHandler;
struct YADrawOptions;

// Type codes of the stored records.
namespace DrawTypeCode {
constexpr int Base = 0; // never stored
constexpr int Line = 1;
constexpr int PolyLine = 2;
constexpr int Text = 3;
constexpr int Rectangle = 4;
constexpr int PlotFrame = 5;
constexpr int Dot = 10;
constexpr int SchematicFrame = 11;
constexpr int FormattedTextFrame = 12;
constexpr int SchematicComponent = 51;
constexpr int SchTerminal = 54;
constexpr int SubSchematic = 55;
constexpr int DesignSchematic = 57;
} // namespace DrawTypeCode

// Numbered commands that views and dialogs send to objects (OnViewCommand).
namespace ViewCommand {
constexpr int ShowComponentLabels = 100; // value 0: hide
constexpr int ShowTerminals = 101;       // value 0: hide
constexpr int ShowValueLabel = 102;      // value 0: hide a component's value label
constexpr int ApplyColours = 103;        // colours from the options
constexpr int RunOutcomeChanged = 104;   // the last recalculation ended otherwise than the one before
} // namespace ViewCommand

// Selection behaviour bits (GetKind).
constexpr int kKindNotErasedWhenSelected = 1;
constexpr int kKindPaintedSolidWhenSelected = 2;

class DrawObject {
public:
    DrawObject() = default;
    DrawObject& operator=(const DrawObject&) = delete;
    virtual ~DrawObject();

    // The protocol through which worksheets, views and selections handle every
    // object without knowing its class, in its fixed order.

    // Sets the object's frame from a rectangle (rectangles and frames).
    virtual void SetRect(const qw::Rect& rect);
    virtual bool ReturnsTrue() const { return true; }
    // Called once the worksheets are built, with the object's own worksheet.
    virtual void SetLink(CYADoc* worksheet);
    virtual int GetKind() const { return 0; }
    virtual void Serialize(qw::Archive& ar);
    virtual void WriteText(std::ostream& stream) const;
    // Reads the rest of the text form after "{" and the type code.
    virtual void ReadText(std::istream& stream);
    virtual int GetTypeCode() const { return DrawTypeCode::Base; }
    // The view's Space key: a colour toggle or a quarter turn.
    virtual void ToggleHighlight() {}
    virtual int EndPlacement(CYAView* view);
    // 1 when confirmed, 0 when cancelled; objects without a dialog confirm.
    virtual int EditProperties(CYAView* view);
    virtual int GetHelpId() const { return 0; }
    virtual bool CanCopyText() const { return false; }
    virtual void CopyText() {}
    virtual SelectHandle* AddVertex(SelectionManager* selection);
    // False while the bounds must be measured before the next drawing.
    virtual bool AreBoundsValid() const { return true; }
    virtual void UpdateBounds(qw::DeviceContext& dc);
    virtual qw::Rect GetRect() const { return bounds; }
    // With erase set every pen, brush and text colour is the window colour,
    // so that the object is painted out.
    virtual void Draw(qw::DeviceContext& dc, bool erase);
    // The outline drawn as drag feedback in the inverting mode.
    virtual void DrawOutline(qw::DeviceContext& dc) { Draw(dc, false); }
    // Adds the object's handles to the selection (nothing without one) and
    // returns feedback bits: 1 = draw the outline as drag feedback; 4 = after
    // the last handle is placed, placement goes on with AddVertex.
    virtual int CreateHandles(SelectionManager* selection, bool placing) = 0;
    // Plot frames make a view over themselves (a new view the caller owns);
    // no other class does.
    virtual CYAView* CreateInPlaceView();
    virtual void EmptyHook() {}
    // Whether the object lies inside a rubber-band rectangle.
    virtual bool IsInsideRect(const qw::Rect& rect) const;
    virtual std::unique_ptr<DrawObject> Clone(bool deep) const = 0;
    // A one-line description ending in a line feed, with the bounds in front
    // when asked.
    virtual std::string Dump(bool withBounds) const = 0;
    virtual bool IsEqual(const DrawObject& other) const;
    // Takes over geometry and style from a drag copy of the same class; when
    // anything differed it marks the worksheet modified and recomputes the
    // bounds. Returns whether anything differed.
    virtual bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) = 0;
    // After a cancelled drag, with the drag copy.
    virtual void OnBoundsChanged(const DrawObject& copy, CYADoc* worksheet);
    // tolerance: the view's hit tolerance in logical units.
    virtual bool HitTest(qw::Point p, int tolerance) const;
    virtual void SaveOrigin(int handleType, qw::Point p);
    virtual void MoveHandle(int handleType, qw::Point p);
    virtual void DragHandle(int handleType, qw::Point p);
    virtual void Offset(qw::Size delta);
    virtual void SetHandlePoint(int handleType, qw::Point p);
    // The point of a handle, or for a whole-object handle the rectangle as
    // (left, top) and (right, bottom); `count` is the room in `out`.
    virtual void GetHandlePoints(int handleType, qw::Point* out, int count) const;
    // The view that shows the object's worksheet, or none when it goes away.
    virtual void SetView(CYAView* view);
    virtual bool OnContextMenu(qw::Point screenPoint, CYAView* view);
    // While the object is selected, an object that receives the view's
    // commands first: a new handler that the selection entry owns, or none.
    // (A raw pointer because the handler's class lives in the view layer.)
    virtual std::unique_ptr<YAContextMenuHandler> GetContextMenuHandler(CYAView* view);
    // A numbered command (ViewCommand); `options` carries the colours of
    // ApplyColours. Containers pass every command on to their children.
    virtual int OnViewCommand(int command, int value, const YADrawOptions* options);
    virtual void RecalcBounds() {}

    // 0 normally; 1 while selected in a view with a drag copy standing in.
    std::int8_t state = 0;
    qw::Rect bounds{};
    // The link in the one list that holds the object.
    DrawObject* next = nullptr;

protected:
    // Copies take the bounds only: state 0 and no list link.
    DrawObject(const DrawObject& other) : bounds(other.bounds) {}
};

// An empty object of the class of a type code, for reading; none for a code
// that names no buildable class.
std::unique_ptr<DrawObject> CreateDrawObject(int typeCode);

// Reads a stored object: its uint16 type code, then its record. An unknown
// code is a malformed stream (qw::ArchiveError), never a missing object.
std::unique_ptr<DrawObject> LoadDrawObject(qw::Archive& ar);

// Coordinates, radii and pen widths in a stored object lie within this bound.
// The geometry (bounds, widening, hit tests) is computed in int; a value from
// a damaged file beyond it would overflow there.
inline constexpr int kMaxDrawCoordinate = 1 << 28;
// Reads one such value; a larger one is a malformed stream (qw::ArchiveError).
int ReadDrawCoordinate(qw::Archive& ar, const char* what);

// The colour of the dotted outlines drawn as drag feedback.
inline constexpr qw::Colour kDragOutlineColour = 0x4B86AD;
// An unfilled rectangle drawn with the pen; the context keeps its own pen and
// brush.
void DrawHollowRectangle(qw::DeviceContext& dc, const qw::Rect& r, const qw::Pen& pen);
// The rectangle's edges as four lines in the context's pen, from (left, top)
// round to it again.
void DrawRectangleEdges(qw::DeviceContext& dc, const qw::Rect& r);

// Skips white space, expects "{" (else QLM_error "DrawObj - Sig") and reads the
// decimal type code after it.
int ReadDrawObjectHeader(std::istream& stream);

// Reads a whole nested text form: the header, then the object's fields. An
// unknown type code throws QLM_error "DrawObject".
std::unique_ptr<DrawObject> ReadDrawObjectText(std::istream& stream);

// "B(left, top, right, bottom) - " for Dump.
std::string FormatBoundsPrefix(const DrawObject& object);

// Pieces of the text forms shared by the classes; each throws QLM_error with
// the class's word on malformed input.
namespace DrawText {
// A signed decimal int32 after optional white space.
int ReadInt(std::istream& stream, const char* construct);
// An unsigned decimal 32-bit value (colours) after optional white space.
std::uint32_t ReadUInt(std::istream& stream, const char* construct);
// Skips white space; the next character must be "}".
void ExpectClose(std::istream& stream, const char* construct);
void WriteInt(std::ostream& stream, long long value);
} // namespace DrawText
