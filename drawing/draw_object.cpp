/*
 * Provides the default behaviour that worksheet objects inherit, the factory that maps a stored
 * type code to an empty object, and the readers and writers both stored forms share. Loading runs
 * through LoadDrawObject or ReadDrawObjectText. Each reads the type code, asks CreateDrawObject
 * for an empty object and lets that object's Serialize or ReadText read the rest, so a class is
 * loadable only once the factory lists it. The digit reader in the anonymous namespace backs the
 * DrawText helpers, which every class uses to parse its fields and to report malformed input under
 * its own word.
 */
#include "drawing/draw_object.h"

#include "drawing/draw_primitives.h"
#include "drawing/draw_rectangle.h"
#include "drawing/draw_text.h"
#include "drawing/plot_frames.h"
#include "drawing/schematic_component.h"
#include "drawing/sub_schematic.h"
#include "framework/context_menu.h"
#include "platform/errors.h"
#include "platform/numbers.h"

#include <climits>
#include <istream>
#include <ostream>

DrawObject::~DrawObject() = default;

void DrawObject::SetRect(const qw::Rect&) {}
void DrawObject::SetLink(CYADoc*) {}
int DrawObject::EndPlacement(CYAView*) {
    return 0;
}
int DrawObject::EditProperties(CYAView*) {
    return 1;
}
SelectHandle* DrawObject::AddVertex(SelectionManager*) {
    return nullptr;
}
void DrawObject::UpdateBounds(qw::DeviceContext&) {}
void DrawObject::Draw(qw::DeviceContext&, bool) {}
CYAView* DrawObject::CreateInPlaceView() {
    return nullptr;
}
void DrawObject::OnBoundsChanged(const DrawObject&, CYADoc*) {}
void DrawObject::SaveOrigin(int, qw::Point) {}
void DrawObject::MoveHandle(int, qw::Point) {}
void DrawObject::DragHandle(int, qw::Point) {}
void DrawObject::Offset(qw::Size) {}
void DrawObject::SetHandlePoint(int, qw::Point) {}
void DrawObject::GetHandlePoints(int, qw::Point*, int) const {}
void DrawObject::SetView(CYAView*) {}
bool DrawObject::OnContextMenu(qw::Point, CYAView*) {
    return false;
}
std::unique_ptr<YAContextMenuHandler> DrawObject::GetContextMenuHandler(CYAView*) {
    return nullptr;
}
int DrawObject::OnViewCommand(int, int, const YADrawOptions*) {
    return 0;
}

// The base class stores nothing: every class writes its own code and fields.
void DrawObject::Serialize(qw::Archive&) {}

// The base text form is only the type code in braces, such as "{0}"; ReadText below consumes just
// the closing brace, because ReadDrawObjectHeader has already taken "{" and the code.
void DrawObject::WriteText(std::ostream& stream) const {
    stream << '{';
    DrawText::WriteInt(stream, GetTypeCode());
    stream << '}';
}

void DrawObject::ReadText(std::istream& stream) {
    DrawText::ExpectClose(stream, "DrawObject");
}

// Testing the two opposite corners of the normalised bounds suffices, because a rectangle that
// holds both corners holds everything between them.
bool DrawObject::IsInsideRect(const qw::Rect& rect) const {
    return qw::PtInRect(rect, {bounds.left, bounds.top}) && qw::PtInRect(rect, {bounds.right, bounds.bottom});
}

// Compares only the class's type code and the bounds; no other field takes part here.
bool DrawObject::IsEqual(const DrawObject& other) const {
    return GetTypeCode() == other.GetTypeCode() && bounds == other.bounds;
}

// The base test ignores the tolerance and accepts any point within the bounds.
bool DrawObject::HitTest(qw::Point p, int) const {
    return qw::PtInRect(bounds, p);
}

std::unique_ptr<DrawObject> CreateDrawObject(int typeCode) {
    // Plot and text frames join this list with their classes; schematic
    // frames, sub-schematic cells and the design schematic are never built
    // from a record on their own.
    switch (typeCode) {
    case DrawTypeCode::Line:
        return std::make_unique<DrawLine>();
    case DrawTypeCode::PolyLine:
        return std::make_unique<DrawPolyLine>();
    case DrawTypeCode::Text:
        return std::make_unique<YADrawText>();
    case DrawTypeCode::Rectangle:
        return std::make_unique<YADrawRectangle>();
    case DrawTypeCode::Dot:
        return std::make_unique<DrawDot>();
    case DrawTypeCode::PlotFrame:
        return std::make_unique<PlotDocContext>();
    case DrawTypeCode::FormattedTextFrame:
        return std::make_unique<PlotFormattedText>();
    case DrawTypeCode::SchematicComponent:
        return std::make_unique<SchematicComponent>();
    case DrawTypeCode::SchTerminal:
        return std::make_unique<YASchTerminal>();
    // Base, schematic frames, sub-schematics, the design schematic and any unknown number all
    // arrive here and give no object, which both loaders below turn into an error.
    default:
        return nullptr;
    }
}

// The value is read as int32 and must lie within ±2^28, so a sum or difference of two coordinates
// stays well inside int; `what` names the field in the message passed to ar.Malformed.
int ReadDrawCoordinate(qw::Archive& ar, const char* what) {
    const std::int32_t v = ar.ReadInt32();
    if (v < -kMaxDrawCoordinate || v > kMaxDrawCoordinate) ar.Malformed(std::string(what) + " out of range");
    return v;
}

void DrawHollowRectangle(qw::DeviceContext& dc, const qw::Rect& r, const qw::Pen& pen) {
    // The old pen and brush are put back in reverse order of selection, leaving the context as it
    // was before the call.
    const qw::Pen oldPen = dc.SelectPen(pen);
    const qw::Brush oldBrush = dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle(r);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void DrawRectangleEdges(qw::DeviceContext& dc, const qw::Rect& r) {
    // The path starts and ends at (left, top), so the four lines close the outline.
    dc.MoveTo({r.left, r.top});
    dc.LineTo({r.right, r.top});
    dc.LineTo({r.right, r.bottom});
    dc.LineTo({r.left, r.bottom});
    dc.LineTo({r.left, r.top});
}

std::unique_ptr<DrawObject> LoadDrawObject(qw::Archive& ar) {
    // The container reads the code, not the object: each class's Serialize writes its own code
    // when storing but expects it already consumed when loading.
    int code = ar.ReadUInt16();
    std::unique_ptr<DrawObject> object = CreateDrawObject(code);
    // Per the header, a malformed stream raises qw::ArchiveError, so Serialize is never called on
    // a null object.
    if (!object) ar.Malformed(qw::CFormat("drawing object of unknown type %d", code));
    object->Serialize(ar);
    return object;
}

namespace {

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void SkipBlanks(std::istream& stream) {
    while (IsBlank(stream.peek())) stream.get();
}

// A decimal number after optional white space and sign, within [low, high].
long long ReadNumber(std::istream& stream, const char* construct, long long low, long long high) {
    SkipBlanks(stream);
    bool negative = false;
    // A lone sign with no digits after it still fails the digit count below.
    if (stream.peek() == '+' || stream.peek() == '-') negative = stream.get() == '-';
    long long value = 0;
    int digits = 0;
    while (stream.peek() >= '0' && stream.peek() <= '9') {
        value = value * 10 + (stream.get() - '0');
        // Reading stops with an error once the value passes 2^32, so long long cannot overflow
        // however many digits follow; 4294967296 itself gets through here and the range check then
        // refuses it.
        if (value > 0xFFFFFFFFLL + 1) throw QLM_error(construct);
        ++digits;
    }
    if (digits == 0) throw QLM_error(construct);
    // The sign is applied before the range check, so "-2147483648" reaches INT_MIN while
    // "2147483648" fails the int range.
    if (negative) value = -value;
    if (value < low || value > high) throw QLM_error(construct);
    return value;
}

} // namespace

int ReadDrawObjectHeader(std::istream& stream) {
    SkipBlanks(stream);
    // A missing brace and a bad code both raise the same error word.
    if (stream.get() != '{') throw QLM_error("DrawObj - Sig");
    return static_cast<int>(ReadNumber(stream, "DrawObj - Sig", INT_MIN, INT_MAX));
}

std::unique_ptr<DrawObject> ReadDrawObjectText(std::istream& stream) {
    int code = ReadDrawObjectHeader(stream);
    std::unique_ptr<DrawObject> object = CreateDrawObject(code);
    if (!object) throw QLM_error("DrawObject");
    object->ReadText(stream);
    return object;
}

std::string FormatBoundsPrefix(const DrawObject& object) {
    const qw::Rect& b = object.bounds;
    // Gives, for example, "B(0, -5, 100, 5) - " for a horizontal line from (0, 0) to (100, 0).
    return qw::CFormat("B(%d, %d, %d, %d) - ", b.left, b.top, b.right, b.bottom);
}

namespace DrawText {

int ReadInt(std::istream& stream, const char* construct) {
    return static_cast<int>(ReadNumber(stream, construct, INT_MIN, INT_MAX));
}

std::uint32_t ReadUInt(std::istream& stream, const char* construct) {
    // Colours take the whole unsigned 32-bit range, from 0 to 4294967295, so no negative value
    // passes.
    return static_cast<std::uint32_t>(ReadNumber(stream, construct, 0, 0xFFFFFFFFLL));
}

void ExpectClose(std::istream& stream, const char* construct) {
    SkipBlanks(stream);
    // White space before the brace is skipped, so " }" and "}" are both accepted.
    if (stream.get() != '}') throw QLM_error(construct);
}

void WriteInt(std::ostream& stream, long long value) {
    stream << qw::FormatInt(value);
}

} // namespace DrawText
