/*
 * Implements the drawing layer's integer coordinate mapping, rectangle helpers and the
 * DeviceContext base class, whose public drawing calls drop trivial input and pass the rest to
 * virtual Do* hooks that a backend supplies. Logical points become device points through the
 * window origin and extent and the viewport origin and extent; Text map mode treats both extents
 * as 1:1. Pen, brush, font, colours, modes and the clip live in state_. SaveDC pushes them with
 * the mapping onto a stack, and RestoreDC pops them, calling DoSetClip only when the clip differs.
 * The clip is held in device coordinates.
 */
#include "platform/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace qw {
namespace {

// Shared by every caller of SystemWindowColour; white until SetSystemWindowColour changes it.
Colour g_windowColour = kWhite;

// num / den rounded to the nearest integer, halves away from zero; den != 0.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    // C++ division truncates toward zero, so this corrects the quotient when the remainder is at
    // least half the divisor: RoundDiv(7, 2) gives q 3, r 1, and 2 >= 2 makes it 4; RoundDiv(-7,
    // 2) gives q -3, r -1 and, the signs differing, -4.
    if (r != 0 && 2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den)) q += ((num < 0) != (den < 0)) ? -1 : 1;
    return q;
}

int ClampToInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One coordinate space to the other: (p - fromOrg) * toExt / fromExt + toOrg,
// in 64 bits, rounded to the nearest and clamped to int.
Point MapPoint(Point p, Point fromOrg, Size fromExt, Point toOrg, Size toExt) {
    // The product runs in 64 bits so two large ints cannot overflow before the division. Example:
    // window origin 0, extent 1000, viewport extent 96, origin 0: x 15 gives 1440 / 1000, rounded
    // to 1.
    std::int64_t x = RoundDiv((static_cast<std::int64_t>(p.x) - fromOrg.x) * toExt.cx, fromExt.cx) + toOrg.x;
    std::int64_t y = RoundDiv((static_cast<std::int64_t>(p.y) - fromOrg.y) * toExt.cy, fromExt.cy) + toOrg.y;
    return {ClampToInt(x), ClampToInt(y)};
}

// A distance scaled by toExt / fromExt, without sign.
Size MapSize(Size s, Size fromExt, Size toExt) {
    // Extents may be negative for a flipped axis, so the result is taken as an absolute value: 10
    // with extents 10 to -5 gives -5, returned as 5.
    return {ClampToInt(std::llabs(RoundDiv(static_cast<std::int64_t>(s.cx) * toExt.cx, fromExt.cx))),
            ClampToInt(std::llabs(RoundDiv(static_cast<std::int64_t>(s.cy) * toExt.cy, fromExt.cy)))};
}

} // namespace

Colour SystemWindowColour() {
    return g_windowColour;
}
void SetSystemWindowColour(Colour colour) {
    // Only the low 24 bits are kept; anything above them is dropped.
    g_windowColour = colour & 0xFFFFFF;
}

Rect NormalizeRect(Rect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

Rect UnionRect(const Rect& a, const Rect& b) {
    // An empty rectangle adds nothing, and two empty ones give a zero Rect rather than either
    // input.
    if (IsRectEmpty(a)) return IsRectEmpty(b) ? Rect{} : b;
    if (IsRectEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

int MulDiv(int a, int b, int c) {
    // -1 reports a zero divisor or a result outside int, so a true result of -1 cannot be told
    // from failure. MulDiv(10, 3, 4) is 30 / 4 = 7.5, rounded to 8.
    if (c == 0) return -1;
    std::int64_t q = RoundDiv(static_cast<std::int64_t>(a) * b, c);
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(q);
}

Font DefaultGuiFont() {
    Font f;
    f.face = "DejaVu Sans";
    f.height = -11;
    return f;
}

int Utf8Length(std::string_view utf8) {
    int n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so counting the others counts code
    // points: the two bytes of "é" count once.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

DeviceContext::~DeviceContext() = default;

// --- Mapping -------------------------------------------------------------------

MapMode DeviceContext::SetMapMode(MapMode mode) {
    MapMode old = mapMode_;
    mapMode_ = mode;
    return old;
}

Point DeviceContext::SetWindowOrg(Point p) {
    Point old = windowOrg_;
    windowOrg_ = p;
    return old;
}

Point DeviceContext::SetViewportOrg(Point p) {
    Point old = viewportOrg_;
    viewportOrg_ = p;
    return old;
}

bool DeviceContext::SetWindowExt(Size s) {
    // In Text mode the getters report 1:1 whatever is stored, so a new extent is refused; a zero
    // extent is refused because the mapping divides by it.
    if (mapMode_ == MapMode::Text) return false;
    if (s.cx == 0 || s.cy == 0) return false;
    windowExt_ = s;
    return true;
}

bool DeviceContext::SetViewportExt(Size s) {
    if (mapMode_ == MapMode::Text) return false;
    if (s.cx == 0 || s.cy == 0) return false;
    viewportExt_ = s;
    return true;
}

Size DeviceContext::GetWindowExt() const {
    return mapMode_ == MapMode::Text ? Size{1, 1} : windowExt_;
}
Size DeviceContext::GetViewportExt() const {
    return mapMode_ == MapMode::Text ? Size{1, 1} : viewportExt_;
}

Point DeviceContext::LPtoDP(Point p) const {
    return MapPoint(p, windowOrg_, GetWindowExt(), viewportOrg_, GetViewportExt());
}

Point DeviceContext::DPtoLP(Point p) const {
    return MapPoint(p, viewportOrg_, GetViewportExt(), windowOrg_, GetWindowExt());
}

Rect DeviceContext::LPtoDP(const Rect& r) const {
    // The corners are mapped separately and not reordered; a flipped axis can give left > right,
    // which callers such as GetClipBox normalize.
    Point a = LPtoDP(Point{r.left, r.top}), b = LPtoDP(Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

Rect DeviceContext::DPtoLP(const Rect& r) const {
    Point a = DPtoLP(Point{r.left, r.top}), b = DPtoLP(Point{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

Size DeviceContext::LPtoDPSize(Size s) const {
    return MapSize(s, GetWindowExt(), GetViewportExt());
}

Size DeviceContext::DPtoLPSize(Size s) const {
    return MapSize(s, GetViewportExt(), GetWindowExt());
}

void DeviceContext::LogicalToDevice(double lx, double ly, double& dx, double& dy) const {
    // Unlike LPtoDP this neither rounds nor clamps, keeping positions finer than one device unit.
    dx = (lx - windowOrg_.x) * ScaleX() + viewportOrg_.x;
    dy = (ly - windowOrg_.y) * ScaleY() + viewportOrg_.y;
}

double DeviceContext::ScaleX() const {
    Size we = GetWindowExt(), ve = GetViewportExt();
    return static_cast<double>(ve.cx) / we.cx;
}

double DeviceContext::ScaleY() const {
    Size we = GetWindowExt(), ve = GetViewportExt();
    return static_cast<double>(ve.cy) / we.cy;
}

// --- Selections and modes --------------------------------------------------

Pen DeviceContext::SelectPen(const Pen& pen) {
    return std::exchange(state_.pen, pen);
}

Brush DeviceContext::SelectBrush(const Brush& brush) {
    return std::exchange(state_.brush, brush);
}

Font DeviceContext::SelectFont(const Font& font) {
    return std::exchange(state_.font, font);
}

Colour DeviceContext::SetTextColor(Colour c) {
    return std::exchange(state_.textColour, c);
}

Colour DeviceContext::SetBkColor(Colour c) {
    return std::exchange(state_.bkColour, c);
}

BkMode DeviceContext::SetBkMode(BkMode mode) {
    return std::exchange(state_.bkMode, mode);
}

unsigned DeviceContext::SetTextAlign(unsigned flags) {
    return std::exchange(state_.textAlign, flags);
}

Rop2 DeviceContext::SetROP2(Rop2 rop) {
    return std::exchange(state_.rop, rop);
}

void DeviceContext::SaveDC() {
    // The current position of MoveTo is not part of the snapshot and survives RestoreDC.
    saved_.push_back({state_, windowOrg_, viewportOrg_, windowExt_, viewportExt_, mapMode_});
}

bool DeviceContext::RestoreDC() {
    if (saved_.empty()) return false;
    Saved s = std::move(saved_.back());
    saved_.pop_back();
    // Compared before state_ is overwritten so the backend hears of the clip only when it really
    // changes; the mapping needs no backend call.
    bool clipChanged = s.state.deviceClip != state_.deviceClip;
    state_ = std::move(s.state);
    windowOrg_ = s.windowOrg;
    viewportOrg_ = s.viewportOrg;
    windowExt_ = s.windowExt;
    viewportExt_ = s.viewportExt;
    mapMode_ = s.mapMode;
    if (clipChanged) DoSetClip(state_.deviceClip);
    return true;
}

// --- Clipping ------------------------------------------------------------------

Rect DeviceContext::DeviceClip() const {
    // Without a clip the whole device surface reported by DeviceSize is the clip.
    if (state_.deviceClip) return *state_.deviceClip;
    Size ds = DeviceSize();
    return {0, 0, ds.cx, ds.cy};
}

Rect DeviceContext::GetClipBox() const {
    // The clip is kept in device units; mapped back it may be flipped, hence the normalization.
    return NormalizeRect(DPtoLP(DeviceClip()));
}

void DeviceContext::IntersectClipRect(const Rect& r) {
    Rect current = DeviceClip();
    Rect d = NormalizeRect(LPtoDP(r));
    Rect clip{std::max(current.left, d.left), std::max(current.top, d.top), std::min(current.right, d.right),
              std::min(current.bottom, d.bottom)};
    // Rectangles that do not overlap leave a zero rectangle, so later intersections stay empty;
    // each call can only narrow the clip, and only ResetClip widens it. The clip is fixed in
    // device units, so later mapping changes do not move it.
    if (IsRectEmpty(clip)) clip = {0, 0, 0, 0};
    state_.deviceClip = clip;
    DoSetClip(state_.deviceClip);
}

void DeviceContext::ResetClip() {
    state_.deviceClip.reset();
    DoSetClip(state_.deviceClip);
}

// --- Drawing ---------------------------------------------------------------------

Point DeviceContext::MoveTo(Point p) {
    return std::exchange(position_, p);
}

void DeviceContext::LineTo(Point p) {
    // The line starts at the current position, which then moves to its end, so consecutive LineTo
    // calls draw a connected path.
    DoLine(position_, p);
    position_ = p;
}

void DeviceContext::Polyline(const std::vector<Point>& points) {
    // Fewer than two points draw nothing and never reach the backend.
    if (points.size() < 2) return;
    DoPolyline(points);
}

void DeviceContext::Polygon(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    DoPolygon(points);
}

void DeviceContext::Rectangle(const Rect& r) {
    DoRectangle(r);
}
void DeviceContext::Ellipse(const Rect& box) {
    DoEllipse(box);
}
void DeviceContext::Arc(const Rect& box, Point start, Point end) {
    DoArc(box, start, end);
}
void DeviceContext::TextOut(Point p, std::string_view utf8) {
    if (!utf8.empty()) DoTextOut(p, utf8);
}
Size DeviceContext::GetTextExtent(std::string_view utf8) const {
    return DoGetTextExtent(utf8);
}
TextMetrics DeviceContext::GetTextMetrics() const {
    return DoGetTextMetrics();
}
void DeviceContext::FillRect(const Rect& r, const Brush& brush) {
    // A hollow brush paints nothing, so the backend is not called.
    if (!brush.hollow) DoFillRect(r, brush);
}
void DeviceContext::PatBlt(const Rect& r, BltOp op) {
    DoPatBlt(r, op);
}
void DeviceContext::BitBlt(const Rect& dest, DeviceContext& source, Point srcOrigin, BltOp op) {
    DoBitBlt(dest, source, srcOrigin, op);
}
void DeviceContext::SetPixel(Point p, Colour c) {
    DoSetPixel(p, c);
}

} // namespace qw
