/*
 * Keeps a plot's read-out cursor and draws the per-sample trace symbol. PlotMarker holds a
 * position in X axis units. Layout, ResetPosition, DragTo and SetPosition change that position,
 * and UpdateReadout turns it into pixel places for the cursor line and value boxes and into the
 * read-out text that Draw paints. ResetPosition and UpdateReadout need both X and Y axes set and
 * otherwise do nothing. YAPlotMarker keeps its pen and brush selected for its lifetime and draws
 * one outlined circle per DrawAt call.
 */
#include "drawing/plot_marker.h"

#include "drawing/plot_axis.h"
#include "drawing/plot_trace.h"

#include <algorithm>

namespace {

// Appended at the end of every read-out text that UpdateReadout builds.
const char kSixBlanks[] = "      ";

// An inclusive test that works whichever bound is larger, so no order is assumed for an axis's two
// pixel ends.
bool Between(std::int32_t v, std::int32_t a, std::int32_t b) {
    return a <= b ? (v >= a && v <= b) : (v >= b && v <= a);
}

} // namespace

// Values below start are tested first, so with start 0 and stop 10, 12 becomes 10 and -1 becomes
// 0.
double PlotMarker::Clamp(double value) const {
    if (!xAxis) return value;
    if (value < xAxis->start) return xAxis->start;
    if (value > xAxis->stop) return xAxis->stop;
    return value;
}

void PlotMarker::UpdateReadout() {
    if (!xAxis || !yAxis) return;
    if (primaryTrace) {
        double value = 0.0;
        bool found;
        // Stem traces, and any trace when interpolation is off, go through ValueAt, which snaps
        // position itself onto the nearest range point.
        if ((mode & kInterpolate) && !primaryTrace->stems) {
            found = primaryTrace->InterpolateAt(position, value, index);
        } else {
            found = primaryTrace->ValueAt(position, index, value);
        }
        text = xAxis->FormatValue(position, 2);
        if (found) text += "  " + yAxis->FormatValue(value, 4);
        cursorX = boxX = xAxis->ValueToPixel(position);
        boxY = found ? yAxis->ValueToPixel(value) : 0;
        // The primary box shows only when a sample was found and its pixel lies within the Y
        // axis's pixel span, ends included.
        valueVisible = found && Between(boxY, yAxis->pixelStart, yAxis->pixelEnd) ? 1 : 0;
    } else {
        text = xAxis->FormatValue(position, 2);
        // The cursor follows the position even before there is a trace.
        cursorX = xAxis->ValueToPixel(position);
    }

    if (y2Trace && y2Trace->overlayKind == 0) {
        double value = 0.0;
        // Works on copies of the index and, below, of the position, so the second trace's lookup
        // leaves the primary's index and the marker position as they were.
        int where = index;
        bool found;
        if ((mode & kInterpolate) && !y2Trace->stems) {
            found = y2Trace->InterpolateAt(position, value, where);
        } else {
            double x = position;
            found = y2Trace->ValueAt(x, where, value);
        }
        if (!y2Trace->range || !found) {
            text += kSixBlanks;
            box2X = cursorX;
            return;
        }
        // A trace flagged for Y2 is scaled by the Y2 axis when one exists, else by the primary Y
        // axis.
        RectPlotAxis& axis = (y2Trace->onY2 && y2Axis) ? *y2Axis : *yAxis;
        text += "  " + axis.FormatValue(value, 2);
        box2X = cursorX;
        box2Y = axis.ValueToPixel(value);
    }
    text += kSixBlanks;
}

void PlotMarker::Draw(qw::DeviceContext& dc) {
    if (!yAxis) return;
    // The text is drawn only after the old raster mode and pen are back, so only the line and
    // boxes are drawn inverted.
    const qw::Rop2 oldRop = dc.SetROP2(qw::Rop2::NotXorPen);
    const qw::Pen oldPen = dc.SelectPen({qw::PenDot, 1, colour});
    dc.MoveTo({cursorX, yAxis->pixelStart});
    dc.LineTo({cursorX, yAxis->pixelEnd});
    if (valueVisible) {
        dc.SelectPen({qw::PenSolid, 1, colour});
        // Outlines a 7 by 7 pixel square, three pixels each side of the point, and skips a box at
        // an unmappable coordinate.
        auto box = [&](std::int32_t x, std::int32_t y) {
            if (x == RectPlotAxis::kUnmappable || y == RectPlotAxis::kUnmappable) return;
            dc.MoveTo({x - 3, y - 3});
            dc.LineTo({x - 3, y + 3});
            dc.LineTo({x + 3, y + 3});
            dc.LineTo({x + 3, y - 3});
            dc.LineTo({x - 3, y - 3});
        };
        box(boxX, boxY);
        // The second box depends on the primary's valueVisible, so it appears only while the
        // primary value box does.
        if (y2Trace) box(box2X, box2Y);
    }
    dc.SelectPen(oldPen);
    dc.SetROP2(oldRop);

    const qw::Font oldFont = dc.SelectFont(font);
    const unsigned oldAlign = dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignTop);
    dc.TextOut({textX, textY}, text);
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
}

void PlotMarker::Layout(qw::Point textOrigin) {
    textX = textOrigin.x;
    textY = textOrigin.y;
    ResetPosition();
    UpdateReadout();
}

void PlotMarker::ResetPosition() {
    if (!xAxis || !yAxis) return;
    cursorY = yAxis->pixelStart;
    // Only the first call seeds the position with the axis start; later calls keep it and only
    // clamp it again to the current scales.
    const bool first = !positionSet;
    if (first) {
        position = xAxis->start;
        positionSet = 1;
    }
    position = Clamp(position);
    cursorX = xAxis->ValueToPixel(position);
    HandleToCursor();
    // On that first call the boxes also start at the handle, since no read-out has placed them
    // yet.
    if (first) {
        boxX = handleX;
        boxY = handleY;
    }
}

void PlotMarker::DragTo(qw::Point p) {
    if (!xAxis) return;
    // The handle stays within the X axis's pixel span whichever end is larger: with pixelStart 400
    // and pixelEnd 50, x 20 becomes 50.
    const std::int32_t lo = std::min(xAxis->pixelStart, xAxis->pixelEnd);
    const std::int32_t hi = std::max(xAxis->pixelStart, xAxis->pixelEnd);
    handleX = std::clamp(p.x, lo, hi);
    handleY = p.y;
    position = xAxis->PixelToValue(handleX);
    UpdateReadout();
}

void PlotMarker::SetPosition(double value) {
    position = Clamp(value);
    // UpdateReadout sets cursorX first, so HandleToCursor afterwards puts the handle on the new
    // line.
    UpdateReadout();
    HandleToCursor();
}

void PlotMarker::HandleToCursor() {
    handleX = cursorX;
    handleY = cursorY;
}

YAPlotMarker::YAPlotMarker(qw::DeviceContext* context) : dc(context) {
    oldPen = dc->SelectPen(pen);
    oldBrush = dc->SelectBrush(qw::Brush::Hollow());
    // Pixels per inch divided by 50, truncated: at 96 this is 1, which gives a circle 3 pixels
    // across.
    halfSize = dc->GetDeviceCaps(qw::DeviceCap::LogPixelsX) / 50;
}

YAPlotMarker::~YAPlotMarker() {
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
}

void YAPlotMarker::DrawAt(qw::Point p) {
    const qw::Point d = dc->LPtoDP(p);
    // The box is built in device pixels, so its size does not depend on the logical mapping, and
    // is then turned back into logical units. Normalising keeps left before right when the mapping
    // flips an axis.
    const qw::Rect device{d.x - halfSize, d.y - halfSize, d.x + halfSize + 1, d.y + halfSize + 1};
    lastCentre = p;
    lastBox = qw::NormalizeRect(dc->DPtoLP(device));
    dc->Ellipse(lastBox);
}
