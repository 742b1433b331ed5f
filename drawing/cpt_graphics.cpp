/*
 * Provides the schematic symbols for resistors, inductors, capacitors, grounds, VCOs and chip
 * pins. The base keeps origin, orientation and the bounding rect; each subclass's RecalcRect
 * derives the rect from origin and orientation, and its DrawShape strokes the symbol with the pen
 * that Draw selects. SetOrigin, SetOrientation, CopyPlacement and Rotate recompute the rect, while
 * Move shifts the origin and rect together. The VCO also scales its geometry, with the scale
 * updated whenever Draw receives a new one.
 */
#include "drawing/cpt_graphics.h"

#include "drawing/draw_object.h"
#include "framework/text_forms.h"
#include "platform/numbers.h"

#include <cmath>

YACptGraphic::~YACptGraphic() = default;

void YACptGraphic::SetOrigin(qw::Point p) {
    origin = p;
    RecalcRect();
}

void YACptGraphic::SetOrientation(int value) {
    orientation = value;
    RecalcRect();
}

std::string YACptGraphic::Describe() const {
    return qw::CFormat("  B%s %sGraphic at %s\n", RectToText(rect).c_str(), KindName(),
                       PointToText(origin).c_str());
}

void YACptGraphic::Move(qw::Size delta) {
    origin = {origin.x + delta.cx, origin.y + delta.cy};
    // Shifting the rect gives the same result as recomputing it, since every RecalcRect here
    // places its edges at fixed offsets from the origin.
    rect = qw::OffsetRect(rect, delta.cx, delta.cy);
}

void YACptGraphic::Draw(qw::DeviceContext& dc, qw::Colour colour, double, bool erase) {
    // Erasing redraws the shape in the window colour; the scale argument is not used by the base
    // class.
    qw::Pen old = dc.SelectPen({qw::PenSolid, 1, erase ? qw::SystemWindowColour() : colour});
    DrawShape(dc);
    dc.SelectPen(old);
}

void YACptGraphic::DrawOutline(qw::DeviceContext& dc, qw::Colour colour, double scale) {
    // The dotted rect shows the bounding box while the shape is dragged, drawn over by the shape
    // itself.
    DrawHollowRectangle(dc, rect, {qw::PenDot, 1, kDragOutlineColour});
    Draw(dc, colour, scale, false);
}

bool YACptGraphic::CopyPlacement(const YACptGraphic& other) {
    // Returns false when the placement is already equal, so the caller can tell whether anything
    // changed.
    if (origin == other.origin && orientation == other.orientation) return false;
    origin = other.origin;
    orientation = other.orientation;
    RecalcRect();
    return true;
}

void YACptGraphic::Line(qw::DeviceContext& dc, int x0, int y0, int x1, int y1) const {
    dc.MoveTo({x0, y0});
    dc.LineTo({x1, y1});
}

namespace {

// A closed outline through the points, back to the first.
void Outline(qw::DeviceContext& dc, std::initializer_list<qw::Point> points) {
    // The list must not be empty, because its first point is dereferenced.
    auto it = points.begin();
    dc.MoveTo(*it);
    for (++it; it != points.end(); ++it) dc.LineTo(*it);
    dc.LineTo(*points.begin());
}

} // namespace

// --- Resistor ------------------------------------------------------------------------

void YAResistorGraphic::RecalcRect() {
    // Orientation 1 runs the 100-unit body along +y; any other value runs it along +x, with a
    // total width of 20.
    int ox = origin.x, oy = origin.y;
    rect = orientation == 1 ? qw::Rect{ox - 10, oy, ox + 10, oy + 100}
                            : qw::Rect{ox, oy - 10, ox + 100, oy + 10};
}

std::unique_ptr<YACptGraphic> YAResistorGraphic::Clone() const {
    return std::make_unique<YAResistorGraphic>(*this);
}

void YAResistorGraphic::Rotate() {
    // Only two orientations exist, and any value other than 1 becomes 1.
    orientation = orientation == 1 ? 0 : 1;
    RecalcRect();
}

void YAResistorGraphic::DrawShape(qw::DeviceContext& dc) {
    int ox = origin.x, oy = origin.y;
    if (orientation == 1) {
        // Leads of 25 at each end, with a 50 × 20 body between 25 and 75.
        Line(dc, ox, oy, ox, oy + 25);
        Line(dc, ox, oy + 75, ox, oy + 100);
        Outline(dc, {{ox + 10, oy + 25}, {ox + 10, oy + 75}, {ox - 10, oy + 75}, {ox - 10, oy + 25}});
    } else {
        Line(dc, ox, oy, ox + 25, oy);
        Line(dc, ox + 75, oy, ox + 100, oy);
        Outline(dc, {{ox + 25, oy + 10}, {ox + 25, oy - 10}, {ox + 75, oy - 10}, {ox + 75, oy + 10}});
    }
}

// --- Inductor ------------------------------------------------------------------------

void YAInductorGraphic::RecalcRect() {
    int ox = origin.x, oy = origin.y;
    rect = orientation == 1 ? qw::Rect{ox - 10, oy, ox + 10, oy + 100}
                            : qw::Rect{ox, oy - 10, ox + 100, oy + 10};
}

std::unique_ptr<YACptGraphic> YAInductorGraphic::Clone() const {
    return std::make_unique<YAInductorGraphic>(*this);
}

void YAInductorGraphic::Rotate() {
    orientation = orientation == 1 ? 0 : 1;
    RecalcRect();
}

void YAInductorGraphic::DrawShape(qw::DeviceContext& dc) {
    int ox = origin.x, oy = origin.y;
    // The loops have radius 10 with centres at 36, 50 and 64. Neighbours meet at 43 and 57, offset
    // sqrt(100 − 49) ≈ 7.14 across.
    const int k = 7; // sqrt(51) rounded: where neighbouring loops meet
    if (orientation == 1) {
        Line(dc, ox, oy, ox, oy + 26);
        Line(dc, ox, oy + 74, ox, oy + 100);
        // Each arc ends where the next loop begins, so the three loops join into one coil between
        // the leads at 26 and 74.
        dc.Arc({ox - 10, oy + 46, ox + 10, oy + 26}, {ox + k, oy + 43}, {ox, oy + 26});
        dc.Arc({ox - 10, oy + 60, ox + 10, oy + 40}, {ox + k, oy + 57}, {ox + k, oy + 43});
        dc.Arc({ox - 10, oy + 74, ox + 10, oy + 54}, {ox, oy + 74}, {ox + k, oy + 57});
    } else {
        Line(dc, ox, oy, ox + 26, oy);
        Line(dc, ox + 74, oy, ox + 100, oy);
        dc.Arc({ox + 25, oy + 10, ox + 46, oy - 10}, {ox + 43, oy - k}, {ox + 26, oy});
        dc.Arc({ox + 40, oy + 10, ox + 60, oy - 10}, {ox + 57, oy - k}, {ox + 43, oy - k});
        dc.Arc({ox + 54, oy + 10, ox + 74, oy - 10}, {ox + 74, oy}, {ox + 60, oy - k});
    }
}

// --- Capacitor -----------------------------------------------------------------------

void YACapacitorGraphic::RecalcRect() {
    int ox = origin.x, oy = origin.y;
    // The plates are 34 wide, so the rect is wider than the resistor's.
    rect = orientation == 1 ? qw::Rect{ox - 17, oy, ox + 17, oy + 100}
                            : qw::Rect{ox, oy - 17, ox + 100, oy + 17};
}

std::unique_ptr<YACptGraphic> YACapacitorGraphic::Clone() const {
    return std::make_unique<YACapacitorGraphic>(*this);
}

void YACapacitorGraphic::Rotate() {
    orientation = orientation == 1 ? 0 : 1;
    RecalcRect();
}

void YACapacitorGraphic::DrawShape(qw::DeviceContext& dc) {
    int ox = origin.x, oy = origin.y;
    if (orientation == 1) {
        // Leads end at 45 and 55, which leaves the two plates 10 apart.
        Line(dc, ox, oy, ox, oy + 45);
        Line(dc, ox + 17, oy + 45, ox - 17, oy + 45);
        Line(dc, ox + 17, oy + 55, ox - 17, oy + 55);
        Line(dc, ox, oy + 55, ox, oy + 100);
    } else {
        Line(dc, ox, oy, ox + 45, oy);
        Line(dc, ox + 45, oy + 17, ox + 45, oy - 17);
        Line(dc, ox + 55, oy + 17, ox + 55, oy - 17);
        Line(dc, ox + 55, oy, ox + 100, oy);
    }
}

// --- Ground --------------------------------------------------------------------------

void YAGndGraphic::RecalcRect() {
    // The plain bar (variant) reaches 20 from the origin and the triangle reaches 40. Orientation
    // 1 points toward +x, 2 toward +y, 3 toward −x, and the default toward −y.
    int ox = origin.x, oy = origin.y, d = variant ? 20 : 40;
    switch (orientation) {
    case 1:
        rect = {ox, oy - 17, ox + d, oy + 17};
        break;
    case 2:
        rect = {ox - 17, oy, ox + 17, oy + d};
        break;
    case 3:
        rect = {ox - d, oy - 17, ox, oy + 17};
        break;
    default:
        rect = {ox - 17, oy - d, ox + 17, oy};
        break;
    }
}

std::unique_ptr<YACptGraphic> YAGndGraphic::Clone() const {
    return std::make_unique<YAGndGraphic>(*this);
}

void YAGndGraphic::Rotate() {
    orientation = (orientation + 1) % 4;
    // % keeps the sign, so a negative start such as −2 would give −1; that case is reset to 0.
    if (orientation < 0) orientation = 0;
    RecalcRect();
}

void YAGndGraphic::DrawShape(qw::DeviceContext& dc) {
    int ox = origin.x, oy = origin.y;
    // Stem to the bar's centre, the bar, then (unless only the bar is wanted)
    // a triangle pointing away from the origin.
    qw::Point stem, barA, barB, tip;
    switch (orientation) {
    case 1:
        stem = {ox + 20, oy}, barA = {ox + 20, oy - 17}, barB = {ox + 20, oy + 17}, tip = {ox + 40, oy};
        break;
    case 2:
        stem = {ox, oy + 20}, barA = {ox - 17, oy + 20}, barB = {ox + 17, oy + 20}, tip = {ox, oy + 40};
        break;
    case 3:
        stem = {ox - 20, oy}, barA = {ox - 20, oy - 17}, barB = {ox - 20, oy + 17}, tip = {ox - 40, oy};
        break;
    default:
        stem = {ox, oy - 20}, barA = {ox - 17, oy - 20}, barB = {ox + 17, oy - 20}, tip = {ox, oy - 40};
        break;
    }
    dc.MoveTo(origin);
    dc.LineTo(stem);
    dc.MoveTo(barA);
    dc.LineTo(barB);
    // The variant draws only the bar; otherwise the triangle closes from barB through the tip back
    // to barA.
    if (!variant) {
        dc.LineTo(tip);
        dc.LineTo(barA);
    }
}

// --- VCO -----------------------------------------------------------------------------

int YAVCOGraphic::S(int n) const {
    // Truncates toward zero; for example, n = 15 with scale 0.9 gives 13.
    return static_cast<int>(std::trunc(n * scale));
}

void YAVCOGraphic::RecalcRect() {
    int ox = origin.x, oy = origin.y;
    // The variant has no left lead, so its rect starts at the circle's left edge; NormalizeRect
    // orders the edges whatever the sign of the scale.
    rect = qw::NormalizeRect({variant ? ox + S(30) : ox, oy - S(70), ox + S(200), oy + S(70)});
}

std::unique_ptr<YACptGraphic> YAVCOGraphic::Clone() const {
    return std::make_unique<YAVCOGraphic>(*this);
}

void YAVCOGraphic::Draw(qw::DeviceContext& dc, qw::Colour colour, double newScale, bool erase) {
    // A changed scale recomputes the rect before drawing, so the rect matches the geometry drawn.
    if (newScale != scale) {
        scale = newScale;
        RecalcRect();
    }
    YACptGraphic::Draw(dc, colour, newScale, erase);
}

void YAVCOGraphic::DrawShape(qw::DeviceContext& dc) {
    int ox = origin.x, oy = origin.y;
    // A circle of diameter S(140) centred at S(100) from the origin, with leads of S(30) on either
    // side.
    dc.Ellipse({ox + S(30), oy + S(70), ox + S(170), oy - S(70)});
    int xc = ox + S(100);
    // One period of a sine across the middle: the lower half-wave, then the
    // upper one.
    dc.Arc({xc - S(30), oy + S(15), xc, oy - S(15)}, {xc - S(30), oy}, {xc, oy});
    dc.Arc({xc, oy + S(15), xc + S(30), oy - S(15)}, {xc + S(30), oy}, {xc, oy});
    // The left lead is drawn only when not the variant; the right lead is always drawn.
    if (!variant) Line(dc, ox, oy, ox + S(30), oy);
    Line(dc, ox + S(170), oy, ox + S(200), oy);
}

// --- Chip pin ------------------------------------------------------------------------

void YASchPinGraphic::RecalcRect() {
    // A pin 50 long and 10 wide: orientation 0 points toward +x, 1 toward +y, 2 toward −x and 3
    // toward −y.
    int ox = origin.x, oy = origin.y;
    switch (orientation) {
    case 1:
        rect = {ox - 5, oy, ox + 5, oy + 50};
        break;
    case 2:
        rect = {ox - 50, oy - 5, ox, oy + 5};
        break;
    case 3:
        rect = {ox - 5, oy - 50, ox + 5, oy};
        break;
    default:
        rect = {ox, oy - 5, ox + 50, oy + 5};
        break;
    }
}

std::unique_ptr<YACptGraphic> YASchPinGraphic::Clone() const {
    return std::make_unique<YASchPinGraphic>(*this);
}

void YASchPinGraphic::Rotate() {
    // Cycles through the four orientations; the same negative-remainder reset as the ground symbol
    // applies.
    orientation = (orientation + 1) % 4;
    if (orientation < 0) orientation = 0;
    RecalcRect();
}

void YASchPinGraphic::DrawShape(qw::DeviceContext& dc) {
    int ox = origin.x, oy = origin.y;
    switch (orientation) {
    case 1:
        Line(dc, ox, oy, ox, oy + 50);
        break;
    case 2:
        Line(dc, ox, oy, ox - 50, oy);
        break;
    case 3:
        Line(dc, ox, oy, ox, oy - 50);
        break;
    default:
        Line(dc, ox, oy, ox + 50, oy);
        break;
    }
}
