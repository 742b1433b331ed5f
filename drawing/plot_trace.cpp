/*
 * Turns a bound result's samples and range into a drawable curve. Bind connects the trace to the
 * result's data source and may run the first Recompute. Each Recompute copies the samples and
 * range, decodes the result's plot flags into drawing switches, and asks the plot to set up or
 * rescale its axes and to refresh. GetXRange and GetYRange widen limits the caller passes in, and
 * ValueAt and InterpolateAt answer the read-out cursor's point queries. Draw renders line,
 * markers, stems, bars, segments, steps and then the overlay with a pen of the trace colour.
 */
#include "drawing/plot_trace.h"

#include "drawing/clipped_dc.h"
#include "drawing/plot_axis.h"
#include "drawing/plot_document.h"
#include "drawing/plot_marker.h"
#include "framework/ranges.h"
#include "framework/results.h"

#include <algorithm>

namespace {

constexpr std::int32_t kUnmappable = RectPlotAxis::kUnmappable;

bool Mappable(qw::Point p) {
    return p.x != kUnmappable && p.y != kUnmappable;
}

// The auxiliary value of a real result; other results have none.
int AuxiliaryOf(const YAResult* result) {
    const auto* real = dynamic_cast<const YARealResult*>(result);
    return real ? real->auxiliary : 0;
}

// When the rectangles do not overlap, the result has left past right or top past bottom.
qw::Rect Intersect(const qw::Rect& a, const qw::Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

} // namespace

YAPlotTrace::YAPlotTrace() = default;

YAPlotTrace::~YAPlotTrace() = default;

int YAPlotTrace::UsableCount() const {
    if (!range) return 0;
    // A range and a sample vector can differ in length: 120 samples against a 100-point range give
    // 100.
    return std::min(sampleCount, range->GetCount());
}

YAResult* YAPlotTrace::Bind(YAResult* newResult) {
    if (!newResult) return nullptr;
    result = newResult;
    // A companion result points at the source whose data it shows, and the data link goes there.
    // Flags and names are still read from newResult itself.
    YADataSource* source = newResult->linkSource ? static_cast<YADataSource*>(newResult->linkSource)
                                                 : static_cast<YADataSource*>(newResult);
    YADataLink::Connect(this, source, 0xFFFFFFFFu, 1);
    hasData = newResult->valid;
    onY2 = newResult->y2;
    minimumYStep = newResult->GetValue24();
    legendName = newResult->displayName.empty() ? newResult->GetName() : newResult->displayName;
    components = newResult->styleCode == 3 ? 1 : 0;
    if (hasData) Recompute(nullptr, 0);
    return newResult;
}

void YAPlotTrace::Recompute(YARecalcManager*, int) {
    if (result) {
        const std::uint32_t f = result->plotFlags;
        // Visibility is decided even for an invalid result, so a result that loses its data hides
        // the trace while its samples stay.
        visible = result->HasData() && !(f & YAResult::kTraceHidden) ? 1 : 0;
        traceFlags = 0;
        if (result->valid) {
            name = result->displayName;
            // Only the first primary trace may copy the title and show or hide the plot frame.
            if (kind == kFirstPrimary && plot) {
                if (f & YAResult::kCopyTitle) plot->SetTitle(result->title);
                plot->plotVisible = (f & YAResult::kFrameHidden) ? 0 : 1;
            }
            const Vector<double>* source = result->GetSamples(-1);
            if (source) {
                samples = *source;
            } else {
                // No samples from the result clears the vector, so sampleCount becomes 0.
                samples.Clear();
            }
            sampleCount = samples.size;

            const YARange* r = result->GetRange();
            if (!r) {
                range.reset();
            } else if (!range || !range->AssignFrom(*r)) {
                range = r->Clone();
            }

            line = (f & kNoLine) ? 0 : 1;
            markers = (f & kMarkers) ? 1 : 0;
            stems = (f & kStems) ? 1 : 0;
            steps = (f & kSteps) ? 1 : 0;
            bars = (f & kBars) ? 1 : 0;
            // An overlay result draws no line and is flagged kNoAutoScale and kNeverSaved; its
            // auxiliary value picks the overlay shape.
            if (f & YAResult::kOverlayMode) {
                overlayKind = AuxiliaryOf(result);
                traceFlags |= kNoAutoScale | kNeverSaved;
                colour = 0xC000C0;
                line = 0;
            } else {
                overlayKind = 0;
            }
            // In segment mode the auxiliary value is the sample offset between the successive
            // windows that Draw plots.
            if (f & YAResult::kSegmentMode) {
                segmentStride = AuxiliaryOf(result);
                line = 0;
            } else {
                segmentStride = 0;
            }

            if (plot) {
                // The first data, or every recompute when the result asks for it, sets the axes up
                // from this trace; later recomputes only rescale. Later primaries and saved copies
                // do neither.
                if (!hasData || (f & YAResult::kAlwaysFirstData)) {
                    hasData = 1;
                    if (kind == kFirstPrimary) {
                        plot->SetupFromPrimary(this);
                    } else if (kind == kSecondTrace) {
                        plot->SetupFromY2(this);
                    }
                } else if (kind == kFirstPrimary) {
                    plot->RescaleForPrimary(this);
                } else if (kind == kSecondTrace) {
                    plot->RescaleForY2(this);
                }
            } else {
                hasData = 1;
            }
        } else if ((f & YAResult::kFrameHidden) && plot) {
            plot->plotVisible = 0;
        }
    }
    if (plot) plot->Refresh();
}

bool YAPlotTrace::GetXRange(double& low, double& high) const {
    // low and high are only ever widened, so the caller seeds them; low 0 and high 1 with a range
    // from -2 to 0.5 give -2 and 1.
    if (!range || !hasData) return false;
    low = std::min(low, range->GetStart());
    high = std::max(high, range->GetStop());
    return true;
}

bool YAPlotTrace::GetYRange(double& low, double& high) const {
    // Scans all sampleCount samples, not just UsableCount.
    if (!hasData || sampleCount <= 0) return false;
    for (int i = 0; i < sampleCount; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    return true;
}

bool YAPlotTrace::ValueAt(double& x, int& index, double& y) const {
    if (!range) return false;
    range->SnapToPoint(x, index);
    if (index < 0 || index >= sampleCount) return false;
    y = samples[index];
    return true;
}

bool YAPlotTrace::InterpolateAt(double x, double& y, int& index) const {
    if (!range) return false;
    // Locate returns the fraction t of the way from point index to the next: samples 2 and 6 with
    // t 0.25 give 3.
    const double t = range->Locate(x, index);
    if (index < 0 || index >= sampleCount) return false;
    // The last sample has no neighbour above it to interpolate towards.
    if (steps || index + 1 >= sampleCount) {
        y = samples[index];
    } else {
        y = (1.0 - t) * samples[index] + t * samples[index + 1];
    }
    return true;
}

std::unique_ptr<YAPlotTrace> YAPlotTrace::MakeSavedCopy(bool onlyTrace) const {
    auto copy = std::make_unique<YAPlotTrace>();
    copy->plot = plot;
    copy->kind = kind + kSavedKind;
    copy->name = name;
    copy->legendName = legendName;
    copy->hasData = hasData;
    copy->visible = visible;
    copy->drawn = drawn;
    copy->line = line;
    copy->markers = markers;
    copy->stems = stems;
    copy->steps = steps;
    copy->bars = bars;
    copy->components = components;
    copy->segmentStride = segmentStride;
    copy->overlayKind = overlayKind;
    copy->traceFlags = traceFlags;
    copy->onY2 = onY2;
    copy->sampleCount = sampleCount;
    copy->samples = samples;
    if (range) copy->range = range->Clone();
    copy->minimumYStep = minimumYStep;
    if (onlyTrace) {
        copy->colour = 0xFF0000;
    } else {
        // Moves each channel five eighths of the way towards 255 in integer steps: 0 becomes 159,
        // 200 becomes 234.
        auto lighten = [](int c) { return c + (5 * (255 - c)) / 8; };
        copy->colour = qw::MakeRGB(lighten(qw::RedOf(colour)), lighten(qw::GreenOf(colour)),
                                   lighten(qw::BlueOf(colour)));
    }
    return copy;
}

void YAPlotTrace::Draw(ClippedDC& dc, RectPlotAxis& x, RectPlotAxis& yPrimary, RectPlotAxis& y2) {
    if (!hasData || !drawn) return;
    qw::DeviceContext& out = *dc.dc;
    const qw::Pen oldPen = out.SelectPen({qw::PenSolid, 1, colour});
    RectPlotAxis& y = onY2 ? y2 : yPrimary;
    const int n = UsableCount();
    auto at = [&](double vx, double vy) { return qw::Point{x.ValueToPixel(vx), y.ValueToPixel(vy)}; };

    if (range && n > 0) {
        YARangeState st;
        std::vector<qw::Point> path;
        if (line) {
            // The first point takes samples[0] directly; each later point takes the sample at the
            // range's index until the range ends or n samples are used.
            range->FirstPoint(st);
            path.push_back(at(st.x, samples[0]));
            for (range->NextPoint(st); st.more && st.index < n; range->NextPoint(st))
                path.push_back(at(st.x, samples[st.index]));
            dc.Polyline(path);
        }
        if (markers) {
            // One symbol object serves the whole loop, keeping its pen and hollow brush selected
            // until the loop ends.
            YAPlotMarker symbol(&out);
            for (int i = 0; i < n; ++i) {
                qw::Point p = at(range->PointValue(i), samples[i]);
                // A symbol far outside the plot area (or at an unmappable
                // value) would only spill over the axes.
                if (Mappable(p) &&
                    qw::PtInRect(qw::Rect{dc.clip.left, dc.clip.top, dc.clip.right + 1, dc.clip.bottom + 1},
                                 p))
                    symbol.DrawAt(p);
            }
        }
        if (stems) {
            for (range->FirstPoint(st); st.more && st.index < n; range->NextPoint(st)) {
                qw::Point p = at(st.x, samples[st.index]);
                // Each stem rises from the Y axis's start pixel to the sample.
                dc.MoveTo({p.x, y.pixelStart});
                dc.LineTo(p);
            }
        }
        double stepValue = 0.0;
        // Bars need a constant range step. Each bar spans from the previous point to the current
        // one at the previous sample's height, so it shows the value at the start of its interval,
        // and only its part inside the clip is filled.
        if (bars && range->GetStep(stepValue)) {
            const qw::Brush oldBrush = out.SelectBrush(qw::Brush::Solid(0x9696E6));
            const qw::Rect clipRect{dc.clip.left, dc.clip.top, dc.clip.right, dc.clip.bottom};
            range->FirstPoint(st);
            qw::Point previous = at(st.x, samples[0]);
            for (range->NextPoint(st); st.more && st.index < n; range->NextPoint(st)) {
                qw::Point p = at(st.x, samples[st.index]);
                qw::Rect bar = qw::NormalizeRect({previous.x, y.pixelStart, p.x, previous.y});
                qw::Rect visiblePart = Intersect(bar, clipRect);
                if (Mappable(previous) && Mappable(p) && !qw::IsRectEmpty(visiblePart))
                    out.Rectangle(visiblePart);
                previous = p;
            }
            out.SelectBrush(oldBrush);
        }
        if (segmentStride > 0) {
            const int points = range->GetCount();
            // Samples beyond one range length form extra windows, each shifted by segmentStride,
            // with at most 100. For example, 250 samples, 50 points and a stride of 50 give 4
            // windows starting at samples 0, 50, 100 and 150.
            const int windows = std::min(100, (sampleCount - points) / segmentStride);
            for (int j = 0; j < windows; ++j) {
                const int base = j * segmentStride;
                range->FirstPoint(st);
                path.assign(1, at(st.x, samples[base]));
                // A window stops at the end of the samples even when the range has points left.
                for (range->NextPoint(st); st.more && base + st.index < sampleCount; range->NextPoint(st))
                    path.push_back(at(st.x, samples[base + st.index]));
                dc.Polyline(path);
            }
        }
        if (steps) {
            range->FirstPoint(st);
            qw::Point previous = at(st.x, samples[0]);
            path.assign(1, previous);
            for (range->NextPoint(st); st.more && st.index < n; range->NextPoint(st)) {
                qw::Point p = at(st.x, samples[st.index]);
                // Each step runs across at the previous height, then up or down to the new sample.
                path.push_back({p.x, previous.y});
                path.push_back(p);
                previous = p;
            }
            dc.Polyline(path);
        }
    }
    // Overlay shapes use the trace's own Y axis, while full-height lines use the primary one.
    if (overlayKind) DrawOverlay(dc, x, y, yPrimary);
    out.SelectPen(oldPen);
}

void YAPlotTrace::DrawOverlay(ClippedDC& dc, RectPlotAxis& x, RectPlotAxis& y, RectPlotAxis& yPrimary) {
    qw::DeviceContext& out = *dc.dc;
    auto at = [&](double vx, double vy) { return qw::Point{x.ValueToPixel(vx), y.ValueToPixel(vy)}; };
    switch (overlayKind) {
    case kOverlaySteppedPath: {
        // Samples come in (x, y before, y after) triples; an incomplete last triple is ignored.
        const int count = sampleCount / 3;
        if (count < 1) break;
        dc.MoveTo(at(samples[0], samples[2]));
        bool broken = false;
        for (int i = 1; i < count; ++i) {
            const double tx = samples[3 * i], before = samples[3 * i + 1], after = samples[3 * i + 2];
            // An x equal to the previous triple's marks a break: that triple draws nothing, and
            // the next one starts with a move instead of a line.
            if (tx == samples[3 * (i - 1)]) {
                broken = true;
                continue;
            }
            if (broken) {
                dc.MoveTo(at(tx, before));
                broken = false;
            } else {
                dc.LineTo(at(tx, before));
            }
            // The last triple draws only up to its before value.
            if (i < count - 1 && after != before) dc.LineTo(at(tx, after));
        }
        break;
    }
    case kOverlayTriangles: {
        if (sampleCount < 6) break;
        const qw::Brush oldBrush = out.SelectBrush(qw::Brush::Solid(colour));
        // The first triangle's corner takes x from sample 2 and y from sample 1, and the second
        // takes x from sample 4 and y from sample 5. The legs reach x − 30 and y + 30 for the
        // first, and x + 30 and y + 30 for the second.
        qw::Point a = at(samples[2], samples[1]);
        if (Mappable(a)) out.Polygon({{a.x - 30, a.y}, a, {a.x, a.y + 30}});
        qw::Point b = at(samples[4], samples[5]);
        if (Mappable(b)) out.Polygon({{b.x + 30, b.y}, b, {b.x, b.y + 30}});
        out.SelectBrush(oldBrush);
        break;
    }
    case kOverlayLinePairs: {
        // Each sample is an x value. A pair draws two lines across the primary Y axis's full pixel
        // span, and an odd last sample is skipped.
        for (int i = 0; i + 1 < sampleCount; i += 2) {
            for (int k = 0; k < 2; ++k) {
                const std::int32_t px = x.ValueToPixel(samples[i + k]);
                dc.MoveTo({px, yPrimary.pixelStart});
                dc.LineTo({px, yPrimary.pixelEnd});
            }
        }
        break;
    }
    case kOverlayCircles: {
        const qw::Brush oldBrush = out.SelectBrush(qw::Brush::Solid(colour));
        for (int c = 0; c < 2; ++c) {
            const int i = 3 * c;
            // Circles read (flag, x, y) triples at samples 0 and 3. A circle is drawn only when
            // its flag is above zero, a test that also skips NaN.
            if (i + 2 >= sampleCount || !(samples[i] > 0.0)) continue;
            qw::Point p = at(samples[i + 1], samples[i + 2]);
            if (Mappable(p)) out.Ellipse({p.x - 5, p.y - 5, p.x + 5, p.y + 5});
        }
        out.SelectBrush(oldBrush);
        break;
    }
    default:
        break;
    }
}

void YAPlotTrace::OnInputFailed() {
    visible = 0;
    if (!plot) return;
    plot->ScaleWithoutData(this);
    plot->Refresh();
}

bool YAPlotTrace::ShowsNothingNow() const {
    // Without a plot the trace reports that it shows something.
    return plot && plot->ShowsNothingNow();
}
