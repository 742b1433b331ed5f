/*
 * Implements the rectangle drawing object: a frame as placed by the user, with pen width, style
 * and line colour, which is stored as a binary record or text form, drawn, hit-tested and reshaped
 * through nine handles. StoreRecord, LoadFields and WriteTextAs carry the shared fields, so frames
 * built on the rectangle can write them under their own type code. SetRect, Serialize, ReadText,
 * Offset, MoveHandle and AssignFrom all end by recomputing bounds. DragHandle and SetHandlePoint
 * change only the frame and leave bounds as they were.
 */
#include "drawing/draw_rectangle.h"
#include "drawing/selection.h"

#include "drawing/worksheet.h"
#include "framework/text_forms.h"
#include "platform/numbers.h"

#include <istream>
#include <ostream>

YADrawRectangle::YADrawRectangle() {
    RecalcBounds();
}

YADrawRectangle::YADrawRectangle(const YADrawOptions& options)
    : penWidth(options.penWidth), lineColour(options.lineColour), penStyle(options.lineStyle) {
    RecalcBounds();
}

void YADrawRectangle::SetRect(const qw::Rect& rect) {
    frame = rect;
    RecalcBounds();
}

void YADrawRectangle::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        StoreRecord(DrawTypeCode::Rectangle, ar);
    } else {
        LoadFields(ar, "rectangle");
        RecalcBounds();
    }
}

// Writes the type code first, then the same seven fields that LoadFields reads back in the same
// order. A frame class passes its own code here and keeps the rectangle's layout.
void YADrawRectangle::StoreRecord(int typeCode, qw::Archive& ar) const {
    ar.WriteUInt16(static_cast<std::uint16_t>(typeCode));
    for (const std::int32_t edge : {frame.left, frame.top, frame.right, frame.bottom}) ar.WriteInt32(edge);
    ar.WriteInt32(penWidth);
    ar.WriteInt32(penStyle);
    ar.WriteUInt32(lineColour);
}

// The caller has already consumed the type code. The pen width goes through the same coordinate
// reader as the edges, while style and colour are taken as read.
void YADrawRectangle::LoadFields(qw::Archive& ar, const char* frameName) {
    frame.left = ReadDrawCoordinate(ar, frameName);
    frame.top = ReadDrawCoordinate(ar, frameName);
    frame.right = ReadDrawCoordinate(ar, frameName);
    frame.bottom = ReadDrawCoordinate(ar, frameName);
    penWidth = ReadDrawCoordinate(ar, "pen width");
    penStyle = ar.ReadInt32();
    lineColour = ar.ReadUInt32();
}

void YADrawRectangle::WriteText(std::ostream& s) const {
    WriteTextAs(DrawTypeCode::Rectangle, s);
}

void YADrawRectangle::WriteTextAs(int typeCode, std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, typeCode);
    s << ' ';
    WriteRectText(frame, s);
    DrawText::WriteInt(s, penWidth);
    s << ' ';
    DrawText::WriteInt(s, penStyle);
    s << ' ';
    DrawText::WriteInt(s, lineColour);
    s << " }";
}

// Reads the fields after the leading "{code " and ends at the closing brace that WriteTextAs emits
// as " }".
void YADrawRectangle::ReadText(std::istream& s) {
    const char* word = "cptText";
    ReadRectText(frame, s);
    penWidth = DrawText::ReadInt(s, word);
    penStyle = DrawText::ReadInt(s, word);
    lineColour = DrawText::ReadUInt(s, word);
    DrawText::ExpectClose(s, word);
    RecalcBounds();
}

void YADrawRectangle::ToggleHighlight() {
    // An XOR, so a second toggle restores the original colour; for example, black 0x000000 becomes
    // 0xFF00FF and then black again.
    lineColour ^= 0xFF00FF;
}

void YADrawRectangle::Draw(qw::DeviceContext& dc, bool erase) {
    qw::Colour c = erase ? qw::SystemWindowColour() : lineColour;
    qw::Pen old = dc.SelectPen({penStyle, penWidth, c});
    DrawRectangleEdges(dc, frame);
    dc.SelectPen(old);
}

// The eight sizing handles, corners first, then the handle that moves the
// whole frame; without a selection nothing is made.
int YADrawRectangle::CreateHandles(SelectionManager* selection, bool) {
    // Both paths return 1.
    if (!selection) return 1;
    struct Made {
        int type;
        CursorShape cursor;
    };
    static constexpr Made kOrder[] = {
        {kHandleLeftTop, CursorShape::SizeNWSE},  {kHandleRightBottom, CursorShape::SizeNWSE},
        {kHandleBottom, CursorShape::SizeNS},     {kHandleLeftBottom, CursorShape::SizeNESW},
        {kHandleLeft, CursorShape::SizeWE},       {kHandleTop, CursorShape::SizeNS},
        {kHandleRightTop, CursorShape::SizeNESW}, {kHandleRight, CursorShape::SizeWE},
    };
    // Corner and edge handles may move on both axes. Which coordinates actually change is decided
    // by DragHandle's switch on the handle type.
    constexpr int kFree = HandleFlag::Vertical | HandleFlag::Horizontal;
    for (const Made& m : kOrder)
        selection->AppendHandle(
            std::make_unique<RectangularHandle>(kFree, static_cast<int>(m.cursor), this, selection, m.type));
    // The whole-frame handle is appended after the eight sizing handles and is the only one
    // flagged WholeObject.
    selection->AppendHandle(std::make_unique<RectangularHandle>(HandleFlag::WholeObject | kFree,
                                                                static_cast<int>(CursorShape::SizeAll), this,
                                                                selection, kHandleWholeFrame));
    return 1;
}

bool YADrawRectangle::IsInsideRect(const qw::Rect& rect) const {
    return qw::PtInRect(rect, {frame.left, frame.top}) && qw::PtInRect(rect, {frame.right, frame.bottom});
}

std::unique_ptr<DrawObject> YADrawRectangle::Clone(bool) const {
    // The copy constructor is protected, so make_unique could not reach it. `deep` is ignored
    // because the rectangle owns nothing to copy.
    return std::unique_ptr<DrawObject>(new YADrawRectangle(*this));
}

std::string YADrawRectangle::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    return s +
           qw::CFormat("DrawRectangle (%d, %d, %d, %d)\n", frame.left, frame.top, frame.right, frame.bottom);
}

bool YADrawRectangle::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const auto* other = dynamic_cast<const YADrawRectangle*>(&copy);
    // TakeStyle returning false means nothing differed, so the worksheet is not marked modified
    // and bounds are left alone.
    if (!other || !TakeStyle(*other)) return false;
    if (worksheet) worksheet->SetModifiedFlag(true);
    RecalcBounds();
    return true;
}

bool YADrawRectangle::TakeStyle(const YADrawRectangle& other) {
    if (frame == other.frame && lineColour == other.lineColour && penStyle == other.penStyle &&
        penWidth == other.penWidth)
        return false;
    frame = other.frame;
    lineColour = other.lineColour;
    penStyle = other.penStyle;
    penWidth = other.penWidth;
    return true;
}

bool YADrawRectangle::HitTest(qw::Point p, int d) const {
    const qw::Rect& b = bounds;
    // In 64 bits: a tolerance added to an edge near the int range must not wrap.
    long long x = p.x, y = p.y;
    // Tests against bounds rather than frame, so it relies on bounds being current. With bounds
    // left 0, top 0, right 100, bottom 50 and d = 2, the point (50, 25) passes this outer test.
    if (x < 0LL + b.left - d || x > 0LL + b.right + d || y < 0LL + b.top - d || y > 0LL + b.bottom + d)
        return false;
    // The point must also lie within d of some edge. (50, 25) is 25 from every edge, so it returns
    // false; (1, 25) satisfies x <= 2 and returns true.
    return x <= 0LL + b.left + d || x >= 0LL + b.right - d || y <= 0LL + b.top + d || y >= 0LL + b.bottom - d;
}

void YADrawRectangle::DragHandle(int handleType, qw::Point p) {
    switch (handleType) {
    case kHandleLeftBottom:
        frame.left = p.x;
        frame.bottom = p.y;
        break;
    case kHandleBottom:
        frame.bottom = p.y;
        break;
    case kHandleRightBottom:
        frame.right = p.x;
        frame.bottom = p.y;
        break;
    case kHandleLeft:
        frame.left = p.x;
        break;
    case kHandleRight:
        frame.right = p.x;
        break;
    case kHandleLeftTop:
        frame.left = p.x;
        frame.top = p.y;
        break;
    case kHandleTop:
        frame.top = p.y;
        break;
    case kHandleRightTop:
        frame.right = p.x;
        frame.top = p.y;
        break;
    case kHandleWholeFrame:
        // Shifts the frame so that its left-top lands on p while keeping its size. For example,
        // {0, 90, 300, 0} dragged to (10, 10) is offset by (10, -80), giving {10, 10, 310, -80}.
        frame = qw::OffsetRect(frame, p.x - frame.left, p.y - frame.top);
        break;
    default:
        break;
    }
}

void YADrawRectangle::MoveHandle(int handleType, qw::Point p) {
    DragHandle(handleType, p);
    RecalcBounds();
}

void YADrawRectangle::Offset(qw::Size delta) {
    frame = qw::OffsetRect(frame, delta.cx, delta.cy);
    RecalcBounds();
}

void YADrawRectangle::SetHandlePoint(int handleType, qw::Point p) {
    if (handleType == kHandleLeftTop) {
        frame.left = p.x;
        frame.top = p.y;
    } else if (handleType == kHandleRightBottom) {
        // Applies the same +1/-1 adjustments that RecalcBounds adds, but bounds are not recomputed
        // here.
        frame.right = p.x + 1;
        frame.bottom = p.y - 1;
    }
}

void YADrawRectangle::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (!out || count < 1) return;
    const qw::Rect& f = frame;
    // Summed in 64 bits so that two edges near the int limits cannot overflow before halving.
    int midX = static_cast<int>((0LL + f.left + f.right) / 2),
        midY = static_cast<int>((0LL + f.top + f.bottom) / 2);
    switch (handleType) {
    case kHandleLeftBottom:
        out[0] = {f.left, f.bottom};
        break;
    case kHandleBottom:
        out[0] = {midX, f.bottom};
        break;
    case kHandleRightBottom:
        out[0] = {f.right, f.bottom};
        break;
    case kHandleLeft:
        out[0] = {f.left, midY};
        break;
    case kHandleRight:
        out[0] = {f.right, midY};
        break;
    case kHandleLeftTop:
        out[0] = {f.left, f.top};
        break;
    case kHandleTop:
        out[0] = {midX, f.top};
        break;
    case kHandleRightTop:
        out[0] = {f.right, f.top};
        break;
    case kHandleWholeFrame:
        out[0] = {f.left, f.top};
        // Only the whole-frame handle reports two points, and the second is written only when the
        // caller's buffer has room for it.
        if (count > 1) out[1] = {f.right, f.bottom};
        break;
    default:
        break;
    }
}

int YADrawRectangle::OnViewCommand(int command, int, const YADrawOptions* options) {
    // Only the line colour reacts to this command; every command returns 0.
    if (command == ViewCommand::ApplyColours && options) lineColour = options->lineColour;
    return 0;
}

void YADrawRectangle::RecalcBounds() {
    // For example, the frame {0, 90, 300, 0} gives {0, 90, 301, -1} before normalising.
    bounds = qw::NormalizeRect({frame.left, frame.top, frame.right + 1, frame.bottom - 1});
}

qw::Rect FrameBounds(const qw::Rect& frame) {
    qw::Rect b = qw::NormalizeRect({frame.left, frame.top, frame.right + 1, frame.bottom - 1});
    // A frame with left = right = 10 has a width of 1 after the +1, so it is widened to run from 9
    // to 12; the vertical direction is treated the same way.
    if (b.right - b.left < 2) {
        b.left -= 1;
        b.right += 1;
    }
    if (b.bottom - b.top < 2) {
        b.top -= 1;
        b.bottom += 1;
    }
    return b;
}
