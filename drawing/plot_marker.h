#pragma once
// The two small markers of a plot:
//  - PlotMarker, the read-out cursor: a dotted vertical line the user drags
//    along the X axis, small boxes where it crosses the primary trace and the
//    second trace, and a text line with the X value and the traces' values.
//    Lines and boxes are drawn in the inverting mode, so that drawing them
//    twice restores the picture.
//  - YAPlotMarker, the symbol a trace with markers puts at every sample.

#include "drawing/selection.h"
#include "platform/gdi.h"

#include <cstdint>
#include <string>

class RectPlotAxis;
class YAPlotTrace;

class PlotMarker : public DraggableMarker {
public:
    // Bits of `mode`.
    static constexpr int kVerticalCursor = 0x1;
    static constexpr int kCursorLine = 0x4;
    static constexpr int kValueBoxes = 0x8;
    static constexpr int kInterpolate = 0x10;

    PlotMarker() = default;
    PlotMarker(const PlotMarker&) = delete;
    PlotMarker& operator=(const PlotMarker&) = delete;
    ~PlotMarker() override = default;

    // Recomputes the text, the cursor and the boxes from the position.
    void UpdateReadout();
    void Draw(qw::DeviceContext& dc) override;
    // Called by the plot's layout with the place of the read-out text; gives
    // the position its first value, clamps it and updates the read-out.
    void Layout(qw::Point textOrigin);
    // Called when the marker's drag handle is made: as Layout, without the
    // text origin and the read-out.
    void ResetPosition() override;
    // The handle was dragged to a point (logical units).
    void DragTo(qw::Point p);
    // A position typed by the user, in X axis units; the handle moves with
    // the cursor.
    void SetPosition(double value);
    // Puts the drag handle under the cursor line, after the marker moved
    // other than by a drag of the handle (a typed position, new scales).
    void HandleToCursor();
    // The position kept inside the X axis's start and stop.
    double Clamp(double value) const;

    std::int32_t positionSet = 0;
    std::int32_t index = 0;
    double position = 0.0;
    std::int32_t valueVisible = 0;
    std::int32_t mode = kVerticalCursor | kCursorLine | kValueBoxes | kInterpolate;
    qw::Colour colour = 0x000080;
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::int32_t handleX = 0;
    std::int32_t handleY = 0;
    std::int32_t boxX = 0;
    std::int32_t boxY = 0;
    std::int32_t box2X = 0;
    std::int32_t box2Y = 0;
    YAPlotTrace* primaryTrace = nullptr;
    YAPlotTrace* y2Trace = nullptr;
    RectPlotAxis* xAxis = nullptr;
    RectPlotAxis* yAxis = nullptr;
    RectPlotAxis* y2Axis = nullptr;
    std::int32_t textX = 0;
    std::int32_t textY = 0;
    qw::Font font;
    std::string text;
};

// Draws the symbol of a trace with markers: a circle of 2 h + 1 device pixels
// across (h = the device's pixels per inch / 50), outlined, not filled. The
// pen and brush it selects are put back when it goes.
class YAPlotMarker {
public:
    explicit YAPlotMarker(qw::DeviceContext* dc);
    YAPlotMarker(const YAPlotMarker&) = delete;
    YAPlotMarker& operator=(const YAPlotMarker&) = delete;
    virtual ~YAPlotMarker();

    // Draws the symbol centred on a point in logical units.
    void DrawAt(qw::Point p);

    qw::DeviceContext* dc;
    qw::Pen pen{qw::PenSolid, 1, 0x000080};
    qw::Pen oldPen;
    qw::Brush oldBrush;
    qw::Colour fillColour = 0x000080;
    int shape = 0;    // 0: circle
    int halfSize = 0; // device pixels
    qw::Point lastCentre{};
    qw::Rect lastBox{};
};
