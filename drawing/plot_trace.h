#pragma once
// One curve of a plot: a data user bound to a named result. Whenever the
// result is recomputed the trace copies its samples and range, reads its
// plot flags (line, markers, stems, steps, bars, overlay shapes, segments),
// tells its plot when the axes must be scaled, and asks the plot frame to
// redraw. It draws itself through the plot's axes and a clipped context.
//
// A trace can also be a saved copy: a frozen snapshot of another trace, no
// longer bound to a result, drawn in a lighter colour.

#include "framework/containers.h"
#include "framework/data_flow.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

class ClippedDC;
class PlotDocument;
class RectPlotAxis;
class YARange;
class YAResult;

class YAPlotTrace : public YADataUser {
public:
    // Result plot flags that traces read.
    static constexpr std::uint32_t kNoLine = 0x1000;
    static constexpr std::uint32_t kMarkers = 0x2000;
    static constexpr std::uint32_t kStems = 0x4000;
    static constexpr std::uint32_t kSteps = 0x8000;
    static constexpr std::uint32_t kBars = 0x10000;
    // Bits of `traceFlags`.
    static constexpr std::uint32_t kNoAutoScale = 0x1;
    static constexpr std::uint32_t kNeverSaved = 0x2;
    // Kinds: the first primary, the second trace (Y2 or first companion), a
    // later primary; saved copies add kSavedKind.
    static constexpr int kFirstPrimary = 0;
    static constexpr int kSecondTrace = 1;
    static constexpr int kLaterPrimary = 2;
    static constexpr int kSavedKind = 100;
    // Overlay kinds: stepped path of (x, y before, y after) triples, two
    // filled triangles, pairs of full-height lines, up to two filled circles.
    static constexpr int kOverlaySteppedPath = 1;
    static constexpr int kOverlayTriangles = 2;
    static constexpr int kOverlayLinePairs = 3;
    static constexpr int kOverlayCircles = 4;

    YAPlotTrace();
    ~YAPlotTrace() override;

    // Binds the trace to a result (or the result whose data a companion
    // shows) and runs the first recomputation when the result holds data.
    // Returns the result.
    YAResult* Bind(YAResult* result);
    void Recompute(YARecalcManager* context, int forced) override;
    bool ShowsNothingNow() const override;
    // The result could not be computed for the design as it is: the trace
    // keeps its samples but is no longer shown, as for an invalid result,
    // until the result is filled again.
    void OnInputFailed() override;
    // Draws with a solid one-unit pen of the trace colour against the x axis
    // and the y axis (y2 when the trace is on Y2). Nothing unless the trace has
    // data and is drawn.
    void Draw(ClippedDC& dc, RectPlotAxis& x, RectPlotAxis& y, RectPlotAxis& y2);
    // Widen low and high by the x range or the samples; false when the trace
    // has nothing to offer.
    bool GetXRange(double& low, double& high) const;
    bool GetYRange(double& low, double& high) const;
    // The sample at the range point nearest to x; x moves onto that point.
    bool ValueAt(double& x, int& index, double& y) const;
    // The samples interpolated linearly at x (a steps trace takes the sample
    // at the start of the interval).
    bool InterpolateAt(double x, double& y, int& index) const;
    // A snapshot without result or links: its own range, kind + 100, blue
    // when it is the only trace, else each colour channel c raised to
    // c + floor(5 (255 - c) / 8).
    std::unique_ptr<YAPlotTrace> MakeSavedCopy(bool onlyTrace) const;

    // The samples that can be drawn against the range: no more than it has
    // points.
    int UsableCount() const;

    PlotDocument* plot = nullptr;
    int kind = 0;
    std::string name;
    YAResult* result = nullptr;
    std::string legendName;
    int hasData = 0;
    int visible = 0;
    int drawn = 1;
    int line = 1;
    int markers = 0;
    int stems = 0;
    int steps = 0;
    int bars = 0;
    int components = 0;
    int segmentStride = 0;
    int overlayKind = 0;
    std::uint32_t traceFlags = 0;
    qw::Colour colour = 0;
    int onY2 = 0;
    int sampleCount = 0;
    Vector<double> samples;
    std::unique_ptr<YARange> range;
    double minimumYStep = 0.0;
    YAPlotTrace* next = nullptr;

private:
    void DrawOverlay(ClippedDC& dc, RectPlotAxis& x, RectPlotAxis& y, RectPlotAxis& yPrimary);
};
