/*
 * Implements three plain shapes: a straight line with optional arrow heads, an open polyline and a
 * filled dot. Each shape keeps its geometry in its own fields and derives the inherited bounds
 * from them in RecalcBounds, which loading, Offset, MoveHandle and AssignFrom all end with. Bounds
 * are widened so that thin shapes still have an area to hit and select. Selection handles reach
 * the geometry by handle number through DragHandle, MoveHandle, SetHandlePoint and
 * GetHandlePoints, and each class defines its own numbering. Both stored forms fill the fields and
 * then recompute the bounds.
 */
#include "drawing/draw_primitives.h"
#include "drawing/selection.h"

#include "drawing/worksheet.h"
#include "framework/text_forms.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace {

// A null worksheet means there is no document to mark, and the change is still applied.
void MarkModified(CYADoc* worksheet) {
    if (worksheet) worksheet->SetModifiedFlag(true);
}

// Widens a normalised rectangle by `grow` on both sides in each direction
// where it is narrower than `minimum`.
qw::Rect Widen(qw::Rect r, int minimum, int grow) {
    // Example: a horizontal line from (0, 0) to (100, 0) with minimum 5 and grow 5 becomes (0, -5,
    // 100, 5). The width is left alone, and the zero height becomes a 10-unit strip.
    if (r.right - r.left < minimum) {
        r.left -= grow;
        r.right += grow;
    }
    if (r.bottom - r.top < minimum) {
        r.top -= grow;
        r.bottom += grow;
    }
    return r;
}

qw::Point Shifted(qw::Point p, qw::Size d) {
    return {p.x + d.cx, p.y + d.cy};
}

// floor(x + 0.5): each offset of an arrow head is rounded on its own.
int RoundOffset(float v) {
    return static_cast<int>(std::floor(v + 0.5f));
}

void WritePoint(std::ostream& s, qw::Point p) {
    WritePointText(p, s);
}

} // namespace

// --- DrawLine --------------------------------------------------------------------

DrawLine::DrawLine() {
    // Even a default line has consistent bounds and line data before it is loaded.
    RecalcBounds();
}

DrawLine::DrawLine(qw::Point start, qw::Point end, int penStyle)
    : start(start), end(end), penStyle(penStyle) {
    RecalcBounds();
}

void DrawLine::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        // The code is written only when storing; when loading, LoadDrawObject has already read it,
        // so the loading branch starts at the coordinates.
        ar.WriteUInt16(DrawTypeCode::Line);
        ar.WriteInt32(start.x);
        ar.WriteInt32(start.y);
        ar.WriteInt32(end.x);
        ar.WriteInt32(end.y);
        // The low 16 bits of flags are the pen width used by Draw, and the higher bits select
        // arrow heads.
        ar.WriteInt32(flags);
        ar.WriteInt32(penStyle);
        ar.WriteUInt32(colour);
    } else {
        // Coordinates go through the range check; flags, pen style and colour accept any value.
        start.x = ReadDrawCoordinate(ar, "line start");
        start.y = ReadDrawCoordinate(ar, "line start");
        end.x = ReadDrawCoordinate(ar, "line end");
        end.y = ReadDrawCoordinate(ar, "line end");
        flags = ar.ReadInt32();
        penStyle = ar.ReadInt32();
        colour = ar.ReadUInt32();
        // Recomputing here keeps `line` and the bounds consistent with the loaded ends for
        // HitTest.
        RecalcBounds();
    }
}

void DrawLine::WriteText(std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, DrawTypeCode::Line);
    s << ' ';
    WritePoint(s, start);
    WritePoint(s, end);
    DrawText::WriteInt(s, flags);
    s << ' ';
    DrawText::WriteInt(s, penStyle);
    s << ' ';
    DrawText::WriteInt(s, colour);
    s << '}';
}

// Fields are read in WriteText's order: two points, flags, pen style, colour, then the closing
// brace. Fields read before a failure keep their new values.
void DrawLine::ReadText(std::istream& s) {
    const char* word = "Line";
    ReadPointText(start, s);
    ReadPointText(end, s);
    flags = DrawText::ReadInt(s, word);
    penStyle = DrawText::ReadInt(s, word);
    colour = DrawText::ReadUInt(s, word);
    DrawText::ExpectClose(s, word);
    RecalcBounds();
}

void DrawLine::ToggleHighlight() {
    // XOR with a fixed mask, so a second call restores the original colour.
    colour ^= 0xFF00FF;
}

std::vector<std::vector<qw::Point>> DrawLine::ArrowHeads() const {
    std::vector<std::vector<qw::Point>> heads;
    // With no bits set above the low 16 bits, no arrow heads are drawn.
    if ((flags & ~0xFFFF) == 0) return heads;
    // P1 is the end with the smaller x (then the smaller y; `end` when both
    // are equal), so "start" means the left (or lower) end of the line.
    bool startFirst = start.x != end.x ? start.x < end.x : start.y < end.y;
    qw::Point p1 = startFirst ? start : end;
    qw::Point p2 = startFirst ? end : start;
    // Differences are taken in double so that far-apart coordinates cannot overflow int.
    double dx = static_cast<double>(p2.x) - p1.x, dy = static_cast<double>(p2.y) - p1.y;
    float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    if (!(len > 0)) return heads; // coinciding ends: no direction to point in
    float ux = static_cast<float>(dx) / len, uy = static_cast<float>(dy) / len;
    bool large = (flags & kArrowLarge) != 0;
    // L is the head's length and W its half-width in logical units, chosen by the large-arrow bit.
    float L = large ? 40.0f : 25.0f, W = large ? 11.0f : 7.0f;

    auto add = [](qw::Point p, float ox, float oy) {
        return qw::Point{p.x + RoundOffset(ox), p.y + RoundOffset(oy)};
    };
    // Tip at P (end heads) or half a length ahead of P (centred heads).
    auto head = [&](qw::Point p, float vx, float vy, bool centred) {
        // (nx, ny) is the direction (vx, vy) turned a quarter turn, and it spreads the two back
        // corners apart.
        float nx = vy, ny = -vx;
        float ahead = centred ? L / 2 : 0, back = centred ? L / 2 : L;
        // Example: small heads on (0, 0)-(100, 0). The end head is (100, 0), (75, -7), (75, 7); a
        // centred head at mid (50, 0) has tip (63, 0) and back corners (38, ±7) because of half-up
        // rounding.
        return std::vector<qw::Point>{add(p, ahead * vx, ahead * vy),
                                      add(p, -back * vx + W * nx, -back * vy + W * ny),
                                      add(p, -back * vx - W * nx, -back * vy - W * ny)};
    };
    // The sum is taken in long long so that two large coordinates cannot overflow before halving.
    qw::Point mid{static_cast<int>((static_cast<long long>(p1.x) + p2.x) / 2),
                  static_cast<int>((static_cast<long long>(p1.y) + p2.y) / 2)};
    // The start head points backwards, away from the line at P1; a reversed middle head points
    // towards P1.
    if (flags & kArrowStart) heads.push_back(head(p1, -ux, -uy, false));
    if (flags & kArrowEnd) heads.push_back(head(p2, ux, uy, false));
    if (flags & kArrowMid) heads.push_back(head(mid, ux, uy, true));
    if (flags & kArrowMidReversed) heads.push_back(head(mid, -ux, -uy, true));
    return heads;
}

void DrawLine::Draw(qw::DeviceContext& dc, bool erase) {
    qw::Colour c = erase ? qw::SystemWindowColour() : colour;
    // The pen width comes from the low 16 bits of flags; in erase mode the pen and arrow fill use
    // the window colour.
    qw::Pen oldPen = dc.SelectPen({penStyle, flags & 0xFFFF, c});
    dc.MoveTo(start);
    dc.LineTo(end);
    auto heads = ArrowHeads();
    // Heads are filled with a solid brush in the line's colour, and the previous brush is restored
    // afterwards.
    if (!heads.empty()) {
        qw::Brush oldBrush = dc.SelectBrush(qw::Brush::Solid(c));
        for (const auto& h : heads) dc.Polygon(h);
        dc.SelectBrush(oldBrush);
    }
    dc.SelectPen(oldPen);
}

// The selection's handles (two end points and the whole segment) come with
// the interactive view; without a selection there is nothing to add.
// Both ends move freely; the segment between them moves the whole line.
int DrawLine::CreateHandles(SelectionManager* selection, bool) {
    if (!selection) return 1;
    constexpr int kCross = static_cast<int>(CursorShape::Cross);
    constexpr int kFree = HandleFlag::Vertical | HandleFlag::Horizontal;
    // Handle types 1 and 2 are the start and end in the handle methods below; type 3 in DragHandle
    // moves the whole line.
    selection->AppendHandle(std::make_unique<RectangularHandle>(kFree, kCross, this, selection, 1));
    selection->AppendHandle(std::make_unique<RectangularHandle>(kFree, kCross, this, selection, 2));
    selection->AppendHandle(std::make_unique<LineSegmentHandle>(this, selection));
    return 1;
}

bool DrawLine::IsInsideRect(const qw::Rect& rect) const {
    // A straight segment lies inside a rectangle exactly when both its ends do, so the widened
    // bounds play no part here.
    return qw::PtInRect(rect, start) && qw::PtInRect(rect, end);
}

std::unique_ptr<DrawObject> DrawLine::Clone(bool) const {
    // The protected base copy takes only the bounds, so the clone starts in state 0 and outside
    // any list.
    return std::unique_ptr<DrawObject>(new DrawLine(*this));
}

std::string DrawLine::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    return s + qw::CFormat("DrawLine from (%d, %d) to (%d, %d)\n", start.x, start.y, end.x, end.y);
}

bool DrawLine::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const auto* other = dynamic_cast<const DrawLine*>(&copy);
    if (!other) return false;
    // Any difference in geometry or style copies every field, then marks the worksheet and
    // recomputes the bounds.
    bool changed = start != other->start || end != other->end || colour != other->colour ||
                   penStyle != other->penStyle || flags != other->flags;
    if (!changed) return false;
    start = other->start;
    end = other->end;
    colour = other->colour;
    penStyle = other->penStyle;
    flags = other->flags;
    MarkModified(worksheet);
    RecalcBounds();
    return true;
}

bool DrawLine::HitTest(qw::Point p, int tolerance) const {
    // The cheap test against the widened bounds comes first; then the distance from `line` must
    // fall below the view tolerance plus 5 units.
    return qw::PtInRect(bounds, p) && std::fabs(line.Distance(p)) < tolerance + 5;
}

void DrawLine::DragHandle(int handleType, qw::Point p) {
    switch (handleType) {
    case 1:
        start = p;
        break;
    case 2:
        end = p;
        break;
    case 3:
        // The whole line moves with its direction kept: with start (0, 0), end (10, 5) and p (3,
        // 4), end becomes (13, 9).
        end = {end.x + (p.x - start.x), end.y + (p.y - start.y)};
        start = p;
        break;
    default:
        break;
    }
}

void DrawLine::MoveHandle(int handleType, qw::Point p) {
    // DragHandle leaves `line` and the bounds unchanged; MoveHandle adds the recalculation.
    DragHandle(handleType, p);
    RecalcBounds();
}

void DrawLine::Offset(qw::Size delta) {
    start = Shifted(start, delta);
    end = Shifted(end, delta);
    RecalcBounds();
}

void DrawLine::SetHandlePoint(int handleType, qw::Point p) {
    // Only the two end handles are written here, and the bounds are not recomputed.
    if (handleType == 1) start = p;
    if (handleType == 2) end = p;
}

void DrawLine::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (!out || count < 1) return;
    if (handleType == 1) out[0] = start;
    if (handleType == 2) out[0] = end;
    if (handleType == 3) {
        out[0] = start;
        // The end goes out only when the caller's array has room for a second point.
        if (count > 1) out[1] = end;
    }
}

void DrawLine::RecalcBounds() {
    // Both `line`, used by HitTest, and the bounds come from the ends; any side shorter than 5
    // units grows by 5 each way.
    line.Set(end, start);
    bounds = Widen(qw::NormalizeRect({start.x, start.y, end.x, end.y}), 5, 5);
}

// --- DrawPolyLine ------------------------------------------------------------------

DrawPolyLine::DrawPolyLine() : points(1) {
    RecalcBounds();
}

DrawPolyLine::DrawPolyLine(const std::vector<qw::Point>& pts, int penWidth, int penStyle, qw::Colour colour)
    : points(std::max<int>(1, static_cast<int>(pts.size()))),
      count(std::max<int>(1, static_cast<int>(pts.size()))), penWidth(penWidth), colour(colour),
      penStyle(penStyle) {
    // An empty input leaves the single default point with count 1.
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) points[i] = pts[static_cast<std::size_t>(i)];
    RecalcBounds();
}

void DrawPolyLine::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::PolyLine);
        // The count comes first, so the reader knows how many points follow before the pen fields.
        ar.WriteInt32(count);
        for (int i = 0; i < count; ++i) {
            ar.WriteInt32(points[i].x);
            ar.WriteInt32(points[i].y);
        }
        ar.WriteInt32(penWidth);
        ar.WriteInt32(penStyle);
        ar.WriteUInt32(colour);
    } else {
        // Every operation reads point 0, and the count must fit what is left.
        int n = ar.ReadCount(kMaxPoints, 8, "polyline point count");
        if (n < 1) ar.Malformed("polyline without points");
        // Points are read into a separate array and the fields change only after everything is
        // read, so a malformed record stops reading before any field changes.
        Vector<qw::Point> read(n);
        for (int i = 0; i < n; ++i) {
            read[i].x = ReadDrawCoordinate(ar, "polyline point");
            read[i].y = ReadDrawCoordinate(ar, "polyline point");
        }
        int width = ReadDrawCoordinate(ar, "pen width");
        int style = ar.ReadInt32();
        qw::Colour c = ar.ReadUInt32();
        points = std::move(read);
        count = n;
        penWidth = width;
        penStyle = style;
        colour = c;
        RecalcBounds();
    }
}

void DrawPolyLine::WriteText(std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, DrawTypeCode::PolyLine);
    s << ' ';
    DrawText::WriteInt(s, count);
    s << ' ';
    for (int i = 0; i < count; ++i) WritePoint(s, points[i]);
    DrawText::WriteInt(s, penWidth);
    s << ' ';
    DrawText::WriteInt(s, penStyle);
    s << ' ';
    DrawText::WriteInt(s, colour);
    s << '}';
}

void DrawPolyLine::ReadText(std::istream& s) {
    const char* word = "Polyline";
    int n = DrawText::ReadInt(s, word);
    // The count is checked against 1..kMaxPoints before any point is read.
    if (n < 1 || n > kMaxPoints) throw QLM_error(word);
    // Collected first, so that a damaged count cannot make us allocate more
    // than the text really holds.
    std::vector<qw::Point> read;
    for (int i = 0; i < n; ++i) {
        qw::Point p;
        ReadPointText(p, s);
        read.push_back(p);
    }
    int width = DrawText::ReadInt(s, word);
    int style = DrawText::ReadInt(s, word);
    qw::Colour c = DrawText::ReadUInt(s, word);
    DrawText::ExpectClose(s, word);
    // The stored points change only after the closing brace has been read.
    points.dimension(n);
    for (int i = 0; i < n; ++i) points[i] = read[static_cast<std::size_t>(i)];
    count = n;
    penWidth = width;
    penStyle = style;
    colour = c;
    RecalcBounds();
}

void DrawPolyLine::Draw(qw::DeviceContext& dc, bool erase) {
    qw::Colour c = erase ? qw::SystemWindowColour() : colour;
    qw::Pen oldPen = dc.SelectPen({penStyle, penWidth, c});
    // Only the first `count` points are drawn, as one connected open path.
    dc.Polyline(std::vector<qw::Point>(points.begin(), points.begin() + count));
    dc.SelectPen(oldPen);
}

// One point handle per vertex comes with the interactive view.
int DrawPolyLine::CreateHandles(SelectionManager* selection, bool) {
    // 5 is 1 | 4: an outline as drag feedback, and placement goes on through AddVertex. Handle
    // types are vertex indexes from 0.
    if (!selection) return 5;
    constexpr int kCross = static_cast<int>(CursorShape::Cross);
    constexpr int kFree = HandleFlag::Vertical | HandleFlag::Horizontal;
    for (int i = 0; i < count; ++i)
        selection->AppendHandle(std::make_unique<RectangularHandle>(kFree, kCross, this, selection, i));
    return 5;
}

bool DrawPolyLine::IsInsideRect(const qw::Rect& rect) const {
    // Every vertex must lie in the rectangle; by convexity the segments between them then do too.
    for (int i = 0; i < count; ++i)
        if (!qw::PtInRect(rect, points[i])) return false;
    return true;
}

std::unique_ptr<DrawObject> DrawPolyLine::Clone(bool) const {
    return std::unique_ptr<DrawObject>(new DrawPolyLine(*this));
}

std::string DrawPolyLine::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    s += qw::CFormat("DrawPolyLine with %d points: ", count);
    for (int i = 0; i < count; ++i) s += qw::CFormat("(%d, %d) ", points[i].x, points[i].y);
    return s + "\n";
}

bool DrawPolyLine::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const auto* other = dynamic_cast<const DrawPolyLine*>(&copy);
    if (!other) return false;
    bool changed = false;
    // A different count replaces the whole point array; otherwise only the points that differ are
    // copied.
    if (count != other->count) {
        points = other->points;
        count = other->count;
        changed = true;
    } else {
        for (int i = 0; i < count; ++i) {
            if (points[i] != other->points[i]) {
                points[i] = other->points[i];
                changed = true;
            }
        }
    }
    if (colour != other->colour || penStyle != other->penStyle || penWidth != other->penWidth) {
        colour = other->colour;
        penStyle = other->penStyle;
        penWidth = other->penWidth;
        changed = true;
    }
    if (changed) {
        MarkModified(worksheet);
        RecalcBounds();
    }
    return changed;
}

void DrawPolyLine::DragHandle(int i, qw::Point p) {
    // Indexes that ValidIndex refuses are ignored; the bounds stay as they were until MoveHandle
    // or Offset.
    if (ValidIndex(i)) points[i] = p;
}

void DrawPolyLine::MoveHandle(int i, qw::Point p) {
    if (!ValidIndex(i)) return;
    points[i] = p;
    RecalcBounds();
}

void DrawPolyLine::Offset(qw::Size delta) {
    for (int i = 0; i < count; ++i) points[i] = Shifted(points[i], delta);
    RecalcBounds();
}

void DrawPolyLine::SetHandlePoint(int i, qw::Point p) {
    if (ValidIndex(i)) points[i] = p;
}

void DrawPolyLine::GetHandlePoints(int i, qw::Point* out, int n) const {
    if (out && n >= 1 && ValidIndex(i)) out[0] = points[i];
}

void DrawPolyLine::RecalcBounds() {
    // A count larger than the array holds gives empty bounds instead of a read past the end.
    if (count < 1 || points.Size() < count) {
        bounds = {};
        return;
    }
    qw::Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.right = std::max(r.right, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    // Example: a single point (5, 5) gives (5, 5, 5, 5), widened to (4, 4, 6, 6).
    bounds = Widen(r, 2, 1);
}

// --- DrawDot -----------------------------------------------------------------------

DrawDot::DrawDot(qw::Point centre, int radius, qw::Colour colour)
    : centre(centre), radius(radius), colour(colour) {
    // Bounds are derived right away from centre and radius.
    RecalcBounds();
}

void DrawDot::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::Dot);
        ar.WriteInt32(centre.x);
        ar.WriteInt32(centre.y);
        ar.WriteInt32(radius);
        ar.WriteUInt32(colour);
    } else {
        centre.x = ReadDrawCoordinate(ar, "circle centre");
        centre.y = ReadDrawCoordinate(ar, "circle centre");
        // The radius shares the coordinate range, and RecalcBounds normalises the rectangle
        // whatever its sign.
        radius = ReadDrawCoordinate(ar, "circle radius");
        colour = ar.ReadUInt32();
        RecalcBounds();
    }
}

void DrawDot::WriteText(std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, DrawTypeCode::Dot);
    s << ' ';
    WritePoint(s, centre);
    DrawText::WriteInt(s, radius);
    s << ' ';
    DrawText::WriteInt(s, colour);
    // The blank before "}" is harmless, because ExpectClose skips white space.
    s << " }";
}

// A malformed dot reports itself as "Polyline", as it always has.
void DrawDot::ReadText(std::istream& s) {
    const char* word = "Polyline";
    ReadPointText(centre, s);
    radius = DrawText::ReadInt(s, word);
    colour = DrawText::ReadUInt(s, word);
    DrawText::ExpectClose(s, word);
    RecalcBounds();
}

void DrawDot::Draw(qw::DeviceContext& dc, bool erase) {
    qw::Colour c = erase ? qw::SystemWindowColour() : colour;
    // A zero-width solid pen and a solid brush in the same colour make a filled disc.
    qw::Pen oldPen = dc.SelectPen({qw::PenSolid, 0, c});
    qw::Brush oldBrush = dc.SelectBrush(qw::Brush::Solid(c));
    // The ellipse fills the widened bounds, so a radius of 0 still draws a 2-by-2 disc.
    dc.Ellipse(bounds);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// One handle over the whole dot; the grab offset keeps the dot's centre where
// it is under the cursor.
int DrawDot::CreateHandles(SelectionManager* selection, bool) {
    // Example: centre (50, 50) with radius 10 gives bounds (40, 40, 60, 60) and a grab offset of
    // (10, 10).
    if (selection) AppendMoveHandle(*selection, *this, 1, {centre.x - bounds.left, centre.y - bounds.top});
    return 1;
}

std::unique_ptr<DrawObject> DrawDot::Clone(bool) const {
    return std::unique_ptr<DrawObject>(new DrawDot(*this));
}

std::string DrawDot::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    return s + qw::CFormat("DrawDot at %s rad %d\n", PointToText(centre).c_str(), radius);
}

bool DrawDot::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const auto* other = dynamic_cast<const DrawDot*>(&copy);
    if (!other) return false;
    if (centre == other->centre && radius == other->radius && colour == other->colour) return false;
    centre = other->centre;
    radius = other->radius;
    colour = other->colour;
    MarkModified(worksheet);
    RecalcBounds();
    return true;
}

void DrawDot::DragHandle(int handleType, qw::Point p) {
    if (handleType != 1) return;
    // Unlike the line, the dot's DragHandle recomputes its bounds itself, so MoveHandle only
    // forwards to it.
    centre = p;
    RecalcBounds();
}

void DrawDot::MoveHandle(int handleType, qw::Point p) {
    DragHandle(handleType, p);
}

void DrawDot::Offset(qw::Size delta) {
    centre = Shifted(centre, delta);
    RecalcBounds();
}

void DrawDot::SetHandlePoint(int handleType, qw::Point p) {
    // The bounds are not recomputed here.
    if (handleType == 1) centre = p;
}

void DrawDot::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (handleType != 1 || !out || count < 1) return;
    // The whole-object handle reports the bounds as (left, top) and, when there is room, (right,
    // bottom).
    out[0] = {bounds.left, bounds.top};
    if (count > 1) out[1] = {bounds.right, bounds.bottom};
}

void DrawDot::RecalcBounds() {
    // Example: centre (0, 0) with radius 3 gives (-3, -3, 3, 3); only a radius of 0 is narrow
    // enough for widening.
    qw::Rect r{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
    bounds = Widen(qw::NormalizeRect(r), 2, 1);
}
