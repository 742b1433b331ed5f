#pragma once
// Draws a polyline so that only its parts inside a clipping rectangle appear,
// without relying on the device's own clipping: one MoveTo for the first point
// and one LineTo for every further point, or a whole point list at once with
// Polyline, which hands each visible run to the device as one polyline. Each point gets an outcode, and the
// crossings with the rectangle's edges are computed incrementally (after the
// Cohen-Sutherland scheme) with exact 128-bit products, rounded to the nearest
// unit.
// Coordinates may be anything an int holds, including the extremes that an
// unmappable value (a logarithm of zero) gives: nothing wraps or divides by 0.

#include "platform/gdi.h"

#include <vector>

class ClippedDC {
public:
    // `clip` is normalised here; its edges count as inside.
    ClippedDC(qw::DeviceContext& dc, const qw::Rect& clip);
    virtual ~ClippedDC();

    void MoveTo(qw::Point p);
    // Draws the visible part of the segment from the current point to p.
    void LineTo(qw::Point p);
    // MoveTo the first point and LineTo the rest, with each unbroken visible
    // run drawn as one device polyline (a run of one segment as a line), and
    // the device's current position left where LineTo would leave it.
    void Polyline(const std::vector<qw::Point>& points);

    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kBelowBottom = 4; // y > bottom
    static constexpr int kAboveTop = 8;    // y < top

    qw::Point current{};
    int outcode = 0;
    qw::Rect clip;
    qw::DeviceContext* dc;

private:
    int OutCode(qw::Point p) const;
    bool Inside(qw::Point p) const { return OutCode(p) == 0; }
    // The crossing of the segment c-p with the vertical line x = X (or the
    // horizontal line y = Y), when it lies within the rectangle's other two
    // edges; false for a segment parallel to the edge.
    bool CrossVertical(qw::Point c, qw::Point p, int X, qw::Point& out) const;
    bool CrossHorizontal(qw::Point c, qw::Point p, int Y, qw::Point& out) const;
    // The exit point of an inside-to-outside segment.
    bool FindExit(qw::Point c, qw::Point p, qw::Point& out) const;

    // Where the clipped pieces go: straight to the device, or into the run
    // that Polyline hands over when it breaks or ends.
    void DeviceMoveTo(qw::Point p);
    void DeviceLineTo(qw::Point p);
    void FlushRun();
    bool batching_ = false;
    std::vector<qw::Point> run_;
};
