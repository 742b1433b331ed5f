// How a plot fits itself into its frame and draws itself. The layout derives
// every position from the frame's rectangle and the metrics of the tick label
// font (integer arithmetic; halves and quarters truncate toward zero), sets
// the axes' pixel ranges and places titles, legend and marker text. Drawing
// paints grid, axes with ticks and labels, traces, marker, title and legend
// in that order. y grows upwards: "bottom" is the smaller y.

#include "drawing/clipped_dc.h"
#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/worksheet.h"
#include "drawing/worksheet_view_link.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The first n characters (code points) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, int n) {
    // Walks the bytes and counts only lead bytes, those not of the form 10xxxxxx. It stops at the
    // lead byte of character n+1, so the cut never splits a multi-byte character. For example, n =
    // 2 on "aéb" stops at "b" (byte 3) and gives "aé". A text of n or fewer characters comes back
    // whole, and n = 0 gives an empty string.
    std::size_t i = 0;
    for (int count = 0; i < text.size(); ++i) {
        // The post-increment compares the count before this character, and the && skips counting
        // continuation bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == n) break;
    }
    return text.substr(0, i);
}

// The tick's place in the count that decides its label: steps from zero on
// a linear axis, decades on a logarithmic one.
long long TickOrdinal(const RectPlotAxis& axis, double v) {
    // Rounding to the nearest integer absorbs floating error, so 0.3 / 0.1 = 2.9999999999999996
    // counts as tick 3.
    const double n = axis.logarithmic ? std::log10(v) : v / axis.step;
    // A non-finite ordinal, such as the log of zero or a negative value, or a zero step, counts as
    // 0. That makes the tick labelled for every stride.
    return std::isfinite(n) ? std::llround(n) : 0;
}

// Negative ordinals work too, because only a remainder of exactly zero counts. For example, -4 % 2
// is 0 and -3 % 2 is -1.
bool Labelled(const RectPlotAxis& axis, double v, int stride) {
    return TickOrdinal(axis, v) % stride == 0;
}

} // namespace

// Picks how many major ticks to step between labels. It tries strides 1, 2, 5, 10, 20, 50 and so
// on, and returns the first one whose labelled ticks do not overlap. It needs the tick font
// already selected in dc, because the label widths are measured there.
int PlotDocument::LabelStride(qw::DeviceContext& dc, const RectPlotAxis& axis, bool vertical) const {
    struct Label {
        double value;
        std::int32_t at;
        std::int32_t extent;
    };
    std::vector<Label> labels;
    axis.ForEachMajorTick([&](double v) {
        // A horizontal label is as wide as its text plus one character of spacing. Vertical labels
        // only need a line of height each.
        const std::int32_t extent =
            vertical ? layout.lineHeight : dc.GetTextExtent(axis.FormatTickLabel(v)).cx + layout.charWidth;
        labels.push_back({v, axis.ValueToPixel(v), extent});
    });
    for (int stride = 1;; stride *= 10) {
        for (int k : {stride, 2 * stride, 5 * stride}) {
            // A stride of at least the tick count is returned at once. An axis without ticks
            // therefore gets stride 1.
            if (k >= static_cast<int>(labels.size())) return k;
            const Label* previous = nullptr;
            bool clear = true;
            for (const Label& l : labels) {
                // Only labelled ticks are compared, each with the previous labelled one, and
                // skipped ticks take no space.
                if (!Labelled(axis, l.value, k)) continue;
                // Half of each label reaches towards the other (labels are
                // centred on their ticks; vertical ones stand a line apart).
                if (previous && std::llabs(static_cast<long long>(l.at) - previous->at) * 2 <
                                    previous->extent + l.extent) {
                    clear = false;
                    break;
                }
                previous = &l;
            }
            if (clear) return k;
        }
    }
}

void PlotDocument::Layout(qw::DeviceContext& dc, const qw::Rect& frameBounds) {
    const qw::Rect frame = qw::NormalizeRect(frameBounds);
    PlotLayout& L = layout;
    L.frameLeft = frame.left;
    L.frameRight = frame.right;
    // Bottom and top are swapped because the plot's y grows upwards. The normalised rectangle's
    // top is the plot's bottom.
    L.frameBottom = frame.top;
    L.frameTop = frame.bottom;

    // The tick font's metrics size every margin. The caller's font is restored once the X title
    // font has been measured as well.
    const qw::Font oldFont = dc.SelectFont(tickFont);
    const qw::TextMetrics tm = dc.GetTextMetrics();
    const int h = tm.height;
    // A font without width or height would collapse every margin; one unit
    // keeps the arithmetic sound.
    const int cw = std::max(1, tm.aveCharWidth);
    const int lh = std::max(1, h + tm.externalLeading);
    const int a = tm.ascent;
    L.lineHeight = lh;
    L.charWidth = cw;

    // With cw = 7 and lh = 16 in a 400 × 300 frame without Y2, marker or title, the plot spans x
    // 84 .. 386 and y 48 .. 284. The 12 characters on the left hold the Y labels and title, and
    // the 2 on the right are only a gap.
    L.plotLeft = L.frameLeft + 12 * cw;
    L.plotRight = hasY2 ? L.frameRight - 12 * cw : L.frameRight - 2 * cw;
    L.plotBottom = L.frameBottom + 3 * lh;
    // The marker's read-out has a line of its own below the X axis title, so
    // that a long read-out never runs over the title.
    if (markerEnabled) L.plotBottom += lh;
    L.plotTop = L.frameTop - lh;
    if (titleShown) L.plotTop -= lh;

    L.titleX = (L.frameLeft + L.frameRight) / 2;
    // The title's line is taken from the top before any legend row, so a row legend sits below the
    // title.
    L.titleY = L.plotTop + lh / 2;

    if (legendMode & kLegendShown) {
        if ((legendMode & 0xF) == kLegendRow) {
            L.plotTop -= lh;
            L.legendX = L.plotLeft;
            // The row's text bottom is a quarter line above the new plot top, and the sample lines
            // run half a line above that.
            L.legendY = L.plotTop + lh / 4;
            L.legendLineY = L.legendY + lh / 2;
        } else if ((legendMode & 0xF) == kLegendColumn) {
            // A column legend needs a plot wider than 30 characters. It takes 15 characters on the
            // right, plus one more as a gap from the plot.
            if (L.plotRight - L.plotLeft > 30 * cw) {
                L.legendColumnRight = L.plotRight;
                L.legendX = L.plotRight - 15 * cw;
                L.legendY = L.plotTop;
                L.plotRight -= 16 * cw;
            } else {
                // The flag is cleared in legendMode itself, so DrawLegend draws no legend either.
                legendMode &= ~kLegendShown;
            }
        }
    }

    L.xTickLength = L.xLabelGap = h / 4;
    L.yTickLength = cw;
    L.yLabelGap = cw / 2;
    // Labels are drawn on their baseline, so dropping it by half the ascent centres the digits on
    // the tick.
    L.yLabelDrop = a / 2;

    yAxis.titleX = L.frameLeft + cw;
    yAxis.titleY = (L.plotTop + L.plotBottom) / 2;
    if (hasY2) {
        y2Axis.titleX = L.frameRight - 5 * cw;
        y2Axis.titleY = yAxis.titleY;
    }
    xAxis.titleX = L.plotRight;
    // The X title goes below the tick (a quarter of the font height), the label gap (another
    // quarter) and one line of labels. It is drawn right-aligned to the plot's right edge.
    xAxis.titleY = L.plotBottom - 2 * (h / 4) - lh;

    // A zero-size range leaves the axis mapping as it was.
    if (L.plotLeft != L.plotRight) {
        xAxis.pixelStart = L.plotLeft;
        xAxis.pixelEnd = L.plotRight;
        xAxis.UpdateMapping();
    }
    if (L.plotBottom != L.plotTop) {
        // Y and Y2 share the same vertical pixel range, so both scales span the full plot height.
        for (RectPlotAxis* axis : {&yAxis, &y2Axis}) {
            axis->pixelStart = L.plotBottom;
            axis->pixelEnd = L.plotTop;
            axis->UpdateMapping();
        }
    }
    // The X title font's height places the marker read-out in its own line, directly below the X
    // title.
    dc.SelectFont(xTitleFont);
    const int xTitleHeight = dc.GetTextMetrics().height;
    dc.SelectFont(oldFont);

    // A frame too small for one label still gets one slot, so that the
    // autoscale's step hint never divides by zero.
    L.xLabelSlots = std::max(1, (L.plotRight - L.plotLeft) / (8 * cw));
    // One Y label per one and a half lines. For example, a plot 220 high with lh = 16 gives 2 ×
    // 220 / 48 = 9 slots. For X, one label per 8 characters: 302 / 56 = 5.
    L.yLabelSlots = std::max(1, 2 * (L.plotTop - L.plotBottom) / (3 * lh));

    marker.font = tickFont;
    marker.Layout({L.plotLeft, xAxis.titleY - xTitleHeight});
    // Clears the pending flag now that every layout field is current.
    layoutPending = 0;
}

WorksheetViewLink* PlotDocument::ViewLink() const {
    // The plot's own worksheet comes first, then its owner frame's. Without either there is no
    // view link.
    if (worksheet) return worksheet->viewLink;
    return owner && owner->worksheet ? owner->worksheet->viewLink : nullptr;
}

void PlotDocument::RedoLayout() {
    WorksheetViewLink* link = ViewLink();
    // Layout needs the owner frame's bounds and a context prepared by the view. Without them the
    // old layout stays, but the plot is still refreshed.
    if (link && owner) {
        std::unique_ptr<qw::DeviceContext> dc = link->CreatePreparedContext();
        if (dc) Layout(*dc, owner->bounds);
    }
    Refresh();
}

void PlotDocument::DrawPlot(qw::DeviceContext& dc) {
    // Draws in a fixed order, so later items paint over earlier ones: traces over the grid and
    // axes, and the marker, title and legend on top.
    if (!plotVisible) return;
    DrawGrid(dc);
    DrawXAxis(dc);
    DrawYAxis(dc);
    if (hasY2) DrawY2Axis(dc);
    DrawTraces(dc);
    if (markerEnabled) marker.Draw(dc);
    DrawTitle(dc);
    DrawLegend(dc);
}

void PlotDocument::DrawGrid(qw::DeviceContext& dc) {
    // The grid is dotted unless solidGrid is set, and black when drawing in black and white.
    const qw::Pen oldPen =
        dc.SelectPen({solidGrid ? qw::PenSolid : qw::PenDot, 1, blackAndWhite ? qw::kBlack : gridColour});
    auto vertical = [&](double v) {
        const std::int32_t x = xAxis.ValueToPixel(v);
        dc.MoveTo({x, yAxis.pixelStart});
        dc.LineTo({x, yAxis.pixelEnd});
    };
    auto horizontal = [&](double v) {
        const std::int32_t y = yAxis.ValueToPixel(v);
        dc.MoveTo({xAxis.pixelStart, y});
        dc.LineTo({xAxis.pixelEnd, y});
    };
    xAxis.ForEachMajorTick(vertical);
    // Minor tics get grid lines too. The grid follows only the X and Y axes, never Y2.
    if (xAxis.HasMinorTics())
        for (double v : xAxis.minorTicValues) vertical(v);
    yAxis.ForEachMajorTick(horizontal);
    if (yAxis.HasMinorTics())
        for (double v : yAxis.minorTicValues) horizontal(v);
    dc.SelectPen(oldPen);
}

void PlotDocument::DrawXAxis(qw::DeviceContext& dc) {
    const qw::Pen oldPen = dc.SelectPen({qw::PenSolid, 1, qw::kBlack});
    const std::int32_t base = yAxis.pixelStart;
    dc.MoveTo({xAxis.pixelStart, base});
    dc.LineTo({xAxis.pixelEnd, base});
    // The font must be selected before LabelStride, which measures the labels in the current font.
    const qw::Font oldFont = dc.SelectFont(tickFont);
    const unsigned oldAlign = dc.SetTextAlign(qw::TextAlignCentre | qw::TextAlignTop);
    const int stride = LabelStride(dc, xAxis, false);
    xAxis.ForEachMajorTick([&](double v) {
        const std::int32_t x = xAxis.ValueToPixel(v);
        dc.MoveTo({x, base});
        // The ticks point below the axis, because y grows upwards. Labels are centred under them,
        // top-aligned after the gap.
        dc.LineTo({x, base - layout.xTickLength});
        if (Labelled(xAxis, v, stride))
            dc.TextOut({x, base - layout.xTickLength - layout.xLabelGap}, xAxis.FormatTickLabel(v));
    });
    if (xAxis.showTitle) {
        dc.SelectFont(xTitleFont);
        dc.SetTextAlign(qw::TextAlignRight | qw::TextAlignTop);
        dc.TextOut({xAxis.titleX, xAxis.titleY}, xAxis.compositeTitle);
    }
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
}

void PlotDocument::DrawYAxis(qw::DeviceContext& dc) {
    // On the left axis, ticks and labels go outward to the left, and labels are right-aligned to
    // end at the tick plus gap. The Y2 axis mirrors this on the right.
    DrawVerticalAxis(dc, yAxis, xAxis.pixelStart, -1, qw::TextAlignRight | qw::TextAlignBaseline);
}

void PlotDocument::DrawY2Axis(qw::DeviceContext& dc) {
    DrawVerticalAxis(dc, y2Axis, xAxis.pixelEnd, 1, qw::TextAlignLeft | qw::TextAlignBaseline);
}

void PlotDocument::DrawVerticalAxis(qw::DeviceContext& dc, const RectPlotAxis& axis, std::int32_t base,
                                    int outward, unsigned labelAlign) {
    const qw::Pen oldPen = dc.SelectPen({qw::PenSolid, 1, qw::kBlack});
    dc.MoveTo({base, axis.pixelStart});
    dc.LineTo({base, axis.pixelEnd});
    const qw::Font oldFont = dc.SelectFont(tickFont);
    const unsigned oldAlign = dc.SetTextAlign(labelAlign);
    const int stride = LabelStride(dc, axis, true);
    axis.ForEachMajorTick([&](double v) {
        const std::int32_t y = axis.ValueToPixel(v);
        dc.MoveTo({base, y});
        // The outward value is -1 or +1 and sets the side the tick and its label go to.
        dc.LineTo({base + outward * layout.yTickLength, y});
        if (Labelled(axis, v, stride))
            dc.TextOut({base + outward * (layout.yTickLength + layout.yLabelGap), y - layout.yLabelDrop},
                       axis.FormatTickLabel(v));
    });
    if (axis.showTitle) {
        dc.SelectFont(verticalFont);
        dc.SetTextAlign(qw::TextAlignCentre | qw::TextAlignTop);
        dc.TextOut({axis.titleX, axis.titleY}, axis.compositeTitle);
    }
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
}

void PlotDocument::DrawTraces(qw::DeviceContext& dc) {
    YAPlotTrace* first = traces.head;
    // Without a visible first trace, nothing is drawn, not even saved or companion traces.
    if (!first || !first->visible) return;
    // Traces are clipped to the plot area, so the data never paints over margins, axis labels or
    // the legend.
    ClippedDC clipped(dc, {layout.plotLeft, layout.plotBottom, layout.plotRight, layout.plotTop});
    const bool companionsShown = !componentsPresent || showComponents;
    // Saved traces are drawn first, under the live ones. While components are present, only
    // saved-kind traces are drawn, unless components are shown.
    if (showSaved) {
        for (YAPlotTrace* t = first; t; t = t->next)
            if (!IsLive(t) && t->visible &&
                (!componentsPresent || t->kind == YAPlotTrace::kSavedKind || showComponents))
                t->Draw(clipped, xAxis, yAxis, y2Axis);
    }
    // Live traces after the first are drawn only while components are absent or shown.
    if (companionsShown) {
        for (YAPlotTrace* t = first->next; t; t = t->next)
            if (IsLive(t) && t->visible) t->Draw(clipped, xAxis, yAxis, y2Axis);
    }
    // The first trace is drawn last, so it lies over every other trace.
    first->Draw(clipped, xAxis, yAxis, y2Axis);
}

void PlotDocument::DrawTitle(qw::DeviceContext& dc) {
    if (!titleShown) return;
    const qw::Font oldFont = dc.SelectFont(titleFont);
    const unsigned oldAlign = dc.SetTextAlign(qw::TextAlignCentre | qw::TextAlignBottom);
    dc.TextOut({layout.titleX, layout.titleY}, GetTitle());
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
}

void PlotDocument::DrawLegend(qw::DeviceContext& dc) {
    if (!(legendMode & kLegendShown)) return;
    const qw::Font oldFont = dc.SelectFont(tickFont);
    const qw::Pen oldPen = dc.GetPen();
    const int cw = layout.charWidth;
    const int lh = layout.lineHeight;
    if ((legendMode & 0xF) == kLegendRow) {
        const unsigned oldAlign = dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignBottom);
        int x = layout.legendX;
        for (YAPlotTrace* t = traces.head; t; t = t->next) {
            // A row entry has a 3-character sample line and its name after one character of gap.
            // The next entry follows 3 characters after the name.
            if (!IsLive(t)) continue;
            dc.SelectPen({qw::PenSolid, 1, t->colour});
            dc.MoveTo({x, layout.legendLineY});
            dc.LineTo({x + 3 * cw, layout.legendLineY});
            dc.TextOut({x + 4 * cw, layout.legendY}, t->name);
            // For example, with cw = 7 and a name 40 px wide, the next entry starts 28 + 40 + 21 =
            // 89 px further on.
            x += 4 * cw + dc.GetTextExtent(t->name).cx + 3 * cw;
        }
        dc.SetTextAlign(oldAlign);
    } else {
        const unsigned oldAlign = dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignTop);
        // The column's first entry starts one line below the plot top, with its sample line in the
        // middle of the text line.
        int y = layout.legendY - lh;
        int lineY = y - lh / 2;
        for (YAPlotTrace* t = traces.head; t; t = t->next) {
            if (!IsLive(t) || !t->visible) continue;
            dc.SelectPen({qw::PenSolid, 1, t->colour});
            dc.MoveTo({layout.legendX, lineY});
            dc.LineTo({layout.legendX + 2 * cw, lineY});
            // Names are cut to 11 characters so they fit the 15-character column after the
            // 3-character sample and gap.
            dc.TextOut({layout.legendX + 3 * cw, y}, FirstCharacters(t->legendName, 11));
            y -= lh;
            lineY -= lh;
        }
        dc.SetTextAlign(oldAlign);
    }
    dc.SelectPen(oldPen);
    dc.SelectFont(oldFont);
}
