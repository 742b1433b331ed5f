/*
 * Sets up and scales the plot model. Traces are bound to a named result and its companions; a name
 * waits in a list while the workbook's set-up is due. On first data the axes are configured from
 * the result's plot flags, and on later data the code decides whether an autoscaled axis must be
 * scaled again. Scaling goes through ScaleXForResult and ScaleYForResult: they take the result's
 * own limits where its flags ask for them, else the range of the traces that UsableForScaling
 * admits. Each visible change ends in Refresh, which updates the marker and then asks the owning
 * frame to repaint. A single process-wide PlotDialogs pointer is stored and read here.
 */
#include "drawing/plot_document.h"

#include "drawing/plot_frames.h"
#include "drawing/worksheet.h"
#include "drawing/worksheet_view_link.h"
#include "framework/ranges.h"
#include "framework/results.h"
#include "framework/workbook_doc.h"
#include "platform/archive.h"
#include "platform/record_version.h"

#include <cmath>

namespace {

// Set by SetPlotDialogs; null until something installs dialogs.
PlotDialogs* g_plotDialogs = nullptr;

// Range accumulators start with low at kHuge and high at -kHuge, so if low is still above high
// afterwards, no trace widened the range.
constexpr double kHuge = 1.5e308;

} // namespace

void SetPlotDialogs(PlotDialogs* dialogs) {
    g_plotDialogs = dialogs;
}

PlotDialogs* GetPlotDialogs() {
    return g_plotDialogs;
}

// Entry 5 is teal: a dark green there could not be told from entry 2's green
// (the phase-noise plot's VCO and loop-filter contributors).
const qw::Colour PlotDocument::kPalette[10] = {0x0000FF, 0xFF0000, 0x00FF00, 0xD11AE6, 0xDEB421,
                                               0x909000, 0x4080FF, 0x7B1C5F, 0x004080, 0x01F8FF};

// titleShown follows the title at once; an empty default title leaves the title hidden until
// SetTitle gives one.
PlotDocument::PlotDocument(const std::string& title) {
    qw::Document::SetTitle(title);
    titleShown = title.empty() ? 0 : 1;
    titleFont = qw::Font{"Arial", 40, 700};
    tickFont = qw::Font{"Arial", 30, 400};
    xTitleFont = qw::Font{"Arial", 32, 400};
    // The vertical titles read upwards along their axes (a quarter turn
    // counter-clockwise as seen), so that they stand inside the margin to the
    // right of their anchor.
    verticalFont = qw::Font{"Arial", 30, 400, 900};
    // The marker reads the scales through pointers to these member axes rather than through
    // copies, so it always sees the current settings.
    marker.xAxis = &xAxis;
    marker.yAxis = &yAxis;
    marker.y2Axis = &y2Axis;
    // Takes the tick font assigned above, so this line must stay after that assignment.
    marker.font = tickFont;
}

// The marker's trace pointers are cleared before the traces are deleted, so the marker never
// points into a deleted trace.
PlotDocument::~PlotDocument() {
    marker.primaryTrace = nullptr;
    marker.y2Trace = nullptr;
    traces.DeleteAll();
}

// Goes through the base class for the title itself and keeps titleShown in step with it.
void PlotDocument::SetTitle(const std::string& title) {
    qw::Document::SetTitle(title);
    titleShown = title.empty() ? 0 : 1;
}

// Loading accepts only record version 1 through ReadRecordVersion; the plot frame stores a zero
// flag in place of this record, so this runs on load only when a frame record says the plot
// follows.
void PlotDocument::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
        ar.WriteInt32(helpId);
    } else {
        qw::ReadRecordVersion(ar, 1, "plot record");
        helpId = ar.ReadInt32();
    }
}

// The marker is updated only while enabled; the repaint request goes to the owner only while the
// owning frame still exists.
void PlotDocument::Refresh() {
    if (markerEnabled) {
        // A change of scales moves the cursor line across the plot; its
        // handle goes with it, also in the selection that shows it.
        marker.UpdateReadout();
        marker.HandleToCursor();
        if (WorksheetViewLink* link = ViewLink()) link->UpdateSelectionHandles();
    }
    if (owner) owner->InvalidatePlot();
}

// Walks from head to tail and returns the first match. Only a trace added to an empty list gets
// kFirstPrimary, so there is at most one of that kind.
YAPlotTrace* PlotDocument::FirstTraceOfKind(int kind) const {
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (t->kind == kind) return t;
    return nullptr;
}

// A null workbook adds nothing. While set-up is due, every queued name is later resolved against
// the last workbook passed here, because each call overwrites pendingWorkbook.
void PlotDocument::AddTracesByName(const std::string& name, CYAWorkbookDoc* workbook) {
    if (!workbook) return;
    if (workbook->setUpDue) {
        pendingWorkbook = workbook;
        if (!pendingNames) {
            pendingNames = std::make_unique<std::vector<std::string>>();
            pendingNames->reserve(10);
        }
        pendingNames->push_back(name);
        return;
    }
    // ResolvePath gives null for an unknown name, and then no trace is made.
    if (YAResult* result = workbook->ResolvePath(name, nullptr)) AddTraces(result);
}

// The list and the workbook are moved to locals before binding, because binding can run code that
// queues names again.
void PlotDocument::ResolvePendingTraces() {
    if (pendingNames && pendingWorkbook) {
        // Binding may run traces that refresh the plot; the list is taken
        // first so that nothing appends to it meanwhile.
        std::unique_ptr<std::vector<std::string>> names = std::move(pendingNames);
        CYAWorkbookDoc* workbook = pendingWorkbook;
        pendingWorkbook = nullptr;
        for (const std::string& n : *names)
            if (YAResult* result = workbook->ResolvePath(n, nullptr)) AddTraces(result);
    }
    // Clears the state even when only one of the two was set, for example names queued with no
    // workbook.
    pendingWorkbook = nullptr;
    pendingNames.reset();
}

// The primary is prepended and companions are appended, so after a second call the list reads: new
// primary, earlier primary, earlier companions, new companions. A primary becomes kFirstPrimary
// only when the list was empty; every later one is kLaterPrimary.
void PlotDocument::AddTraces(YAResult* result) {
    if (!result) return;
    auto primary = std::make_unique<YAPlotTrace>();
    YAPlotTrace* trace = primary.get();
    trace->plot = this;
    trace->kind = traces.head ? YAPlotTrace::kLaterPrimary : YAPlotTrace::kFirstPrimary;
    trace->colour = kPrimaryColour;
    trace->Bind(result);
    traces.Prepend(primary.release());
    int created = 1;

    // Overwritten by each new primary; showComponents is only ever turned on here, never off.
    componentsPresent = trace->components;
    if (componentsPresent) showComponents = 1;

    // A title already set is kept. Axis set-up runs only when the result is valid.
    if (trace->kind == YAPlotTrace::kFirstPrimary) {
        if (GetTitle().empty()) SetTitle(result->title);
        if (result->valid) SetupFromPrimary(trace);
    }

    int i = 1;
    // Companion kinds count up from 1 in list order. Only the first companion with y2 data in the
    // whole plot becomes the second trace, because hasY2 is never cleared here.
    for (YAResult* c = result->nextCompanion; c; c = c->nextCompanion, ++i) {
        auto companion = std::make_unique<YAPlotTrace>();
        YAPlotTrace* t = companion.get();
        t->plot = this;
        t->kind = i;
        if (c->y2 && !hasY2) {
            t->kind = YAPlotTrace::kSecondTrace;
            hasY2 = 1;
        }
        // The colour index keeps i even when the kind changes to kSecondTrace; the eleventh
        // companion (i = 11) takes entry 1 again.
        t->colour = kPalette[i % 10];
        t->Bind(c);
        traces.Append(companion.release());
        ++created;
        // Set-up is gated on the primary result's validity, not the companion's.
        if (t->kind == YAPlotTrace::kSecondTrace && result->valid) SetupFromY2(t);
    }
    // Counts the primary together with its companions: primary plus 2 companions is 3, giving a
    // row; 3 companions make 4, giving a column. The mode is assigned whole.
    legendMode = created < 4 ? kLegendRow : kLegendColumn;
}

// A trace without a result returns before layoutPending is set. Titles and units change only when
// the result gives a non-empty string, so earlier ones survive an empty one.
void PlotDocument::SetupFromPrimary(YAPlotTrace* trace) {
    const YAResult* r = trace->result;
    if (!r) return;
    const std::uint32_t f = r->plotFlags;
    layoutPending = 1;
    marker.primaryTrace = trace;

    if (std::string s = r->GetXTitle(); !s.empty()) {
        xAxis.title = s;
        xAxis.showTitle = 1;
    }
    if (std::string s = r->GetYTitle(); !s.empty()) {
        yAxis.title = s;
        yAxis.showTitle = 1;
    }
    if (std::string s = r->GetXUnits(); !s.empty()) xAxis.units = s;
    if (std::string s = r->GetYUnits(); !s.empty()) yAxis.units = s;

    if (f & kShowLegend) {
        legendMode |= kLegendShown;
    } else {
        legendMode &= ~kLegendShown;
    }

    xAxis.engMultipliers = (f & kNoEngX) ? 0 : 1;
    // The axis type is chosen before ScaleXForResult, so autoscaling works on the linear or
    // logarithmic scale that applies. A trace's logarithmic range makes the axis logarithmic even
    // without kLogX.
    if ((f & kLogX) || (trace->range && trace->range->IsLogarithmic())) {
        xAxis.MakeLogarithmic();
    } else {
        xAxis.MakeLinear();
    }
    if (f & kScaleOnFirstData) ScaleXForResult(*r);

    yAxis.engMultipliers = (f & kNoEngY) ? 0 : 1;
    if (f & kLogY) {
        yAxis.MakeLogarithmic();
    } else {
        yAxis.MakeLinear();
    }
    if (f & kScaleOnFirstData) ScaleYForResult(*r, false);
    // X and y settings saved before this set-up are marked stale.
    lastXValid = lastYValid = 0;
    Refresh();
}

// Unlike the primary set-up, y2 only becomes logarithmic here, never linear, and it reads the same
// kLogY flag as the y axis.
void PlotDocument::SetupFromY2(YAPlotTrace* trace) {
    const YAResult* r = trace->result;
    if (!r) return;
    const std::uint32_t f = r->plotFlags;
    layoutPending = 1;
    marker.y2Trace = trace;
    if (std::string s = r->GetYTitle(); !s.empty()) {
        y2Axis.title = s;
        y2Axis.showTitle = 1;
    }
    y2Axis.engMultipliers = (f & kNoEngY2) ? 0 : 1;
    if (std::string s = r->GetYUnits(); !s.empty()) y2Axis.units = s;
    if (f & kLogY) y2Axis.MakeLogarithmic();
    if (f & kScaleOnFirstData) ScaleYForResult(*r, true);
    lastY2Valid = 0;
    Refresh();
}

// A result that keeps its first scale on new data still has all of it
// shown: an axis the user has not scaled is scaled anew when the data leave
// it, or when the limits that the result asks for have moved.
void PlotDocument::RescaleForPrimary(YAPlotTrace* trace) {
    const YAResult* r = trace->result;
    if (!r) return;
    const std::uint32_t f = r->plotFlags;
    // An axis with autoScale off, meaning the user scaled it, is never touched. Otherwise
    // kRescaleOnNewData forces a rescale, and without that flag the axis is rescaled only when it
    // no longer holds what the result asks for.
    if (xAxis.autoScale && ((f & kRescaleOnNewData) || !XAxisHolds(*r))) ScaleXForResult(*r);
    // Turning logarithmic is repeated on each new data; nothing here turns the y axis back to
    // linear.
    if (f & kLogY) yAxis.MakeLogarithmic();
    if (yAxis.autoScale && ((f & kRescaleOnNewData) || !YAxisHolds(*r, false))) ScaleYForResult(*r, false);
    Refresh();
}

void PlotDocument::RescaleForY2(YAPlotTrace* trace) {
    const YAResult* r = trace->result;
    if (!r) return;
    const std::uint32_t f = r->plotFlags;
    if (y2Axis.autoScale && ((f & kRescaleOnNewData) || !YAxisHolds(*r, true))) ScaleYForResult(*r, true);
    Refresh();
}

// Acts only for the first primary trace, and only when no visible trace still has data.
void PlotDocument::ScaleWithoutData(YAPlotTrace* trace) {
    const YAResult* r = trace ? trace->result : nullptr;
    if (!r || trace != FirstTraceOfKind(YAPlotTrace::kFirstPrimary)) return;
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (t->visible && t->hasData) return;
    const std::uint32_t f = r->plotFlags;
    if (f & YAResult::kCopyTitle) SetTitle(r->title);
    // Limits are taken only when max exceeds min: a result giving 5 .. 5 leaves the axis as it
    // was. A zero step hint leaves the step to AutoScale.
    if (xAxis.autoScale && (f & kTakeXLimits) && r->GetXMax() > r->GetXMin())
        xAxis.AutoScale(r->GetXMin(), r->GetXMax(), 0.0);
    if (yAxis.autoScale && (f & kTakeYLimits) && r->GetYMax() > r->GetYMin())
        yAxis.AutoScale(r->GetYMin(), r->GetYMax(), 0.0);
    const YAPlotTrace* second = FirstTraceOfKind(YAPlotTrace::kSecondTrace);
    const YAResult* r2 = second ? second->result : nullptr;
    if (r2 && y2Axis.autoScale && (r2->plotFlags & kTakeYLimits) && r2->GetYMax() > r2->GetYMin())
        y2Axis.AutoScale(r2->GetYMin(), r2->GetYMax(), 0.0);
}

namespace {

// low .. high lies within the axis, give or take a millionth of its span.
bool Holds(const RectPlotAxis& axis, double low, double high) {
    // Axis 0 .. 10 gives a slack of 1e-5, so data from -0.000005 to 10.000005 still counts as
    // held.
    const double slack = 1e-6 * std::fabs(axis.stop - axis.start);
    return low >= axis.start - slack && high <= axis.stop + slack;
}

// The axis is the one that the result's limits scale it to.
bool ScaledTo(const RectPlotAxis& axis, double low, double high) {
    // The user's axis is left untouched: a copy is scaled and its ends are compared exactly with
    // the current ones.
    RectPlotAxis scaled = axis;
    scaled.AutoScale(low, high, 0.0);
    return scaled.start == axis.start && scaled.stop == axis.stop;
}

} // namespace

bool PlotDocument::XAxisHolds(const YAResult& r) const {
    if (r.plotFlags & kTakeXLimits) return ScaledTo(xAxis, r.GetXMin(), r.GetXMax());
    double low = kHuge, high = -kHuge;
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (UsableForScaling(t)) t->GetXRange(low, high);
    // With no usable trace, low stays above high and the axis counts as holding, so nothing is
    // rescaled.
    return low > high || Holds(xAxis, low, high);
}

bool PlotDocument::YAxisHolds(const YAResult& r, bool second) const {
    const RectPlotAxis& axis = second ? y2Axis : yAxis;
    if (r.plotFlags & kTakeYLimits) return ScaledTo(axis, r.GetYMin(), r.GetYMax());
    double low = kHuge, high = -kHuge;
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if ((t->onY2 != 0) == second && UsableForScaling(t)) t->GetYRange(low, high);
    // Data beyond ±1e300 also count as held, so unbounded values never force a rescale on their
    // own.
    return low > high || low < -1e300 || high > 1e300 || Holds(axis, low, high);
}

void PlotDocument::ScaleXForResult(const YAResult& r) {
    if (r.plotFlags & kTakeXLimits) {
        xAxis.AutoScale(r.GetXMin(), r.GetXMax(), 0.0);
    } else {
        AutoScaleXFromData();
    }
}

// The y and y2 axes take the same limits of a result; only the traces they
// scale to differ.
void PlotDocument::ScaleYForResult(const YAResult& r, bool second) {
    RectPlotAxis& axis = second ? y2Axis : yAxis;
    if (r.plotFlags & kTakeYLimits) {
        axis.AutoScale(r.GetYMin(), r.GetYMax(), 0.0);
    } else if (second) {
        AutoScaleY2FromData();
    } else {
        AutoScaleYFromData();
    }
}

// A saved copy (kind at or above kSavedKind) counts only while saved traces are shown.
bool PlotDocument::UsableForScaling(const YAPlotTrace* t) const {
    if (!t->hasData || !t->visible || (t->traceFlags & YAPlotTrace::kNoAutoScale)) return false;
    return IsLive(t) || showSaved;
}

// The primary must be usable and report an x range; the other usable traces only widen it. The
// step hint is span over label slots, for example 0 .. 100 with 10 slots gives 10, and max(1, …)
// guards a slot count of zero.
void PlotDocument::AutoScaleXFromData() {
    YAPlotTrace* primary = FirstTraceOfKind(YAPlotTrace::kFirstPrimary);
    if (!primary || !UsableForScaling(primary)) return;
    double low = kHuge, high = -kHuge;
    if (!primary->GetXRange(low, high)) return;
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (t != primary && UsableForScaling(t)) t->GetXRange(low, high);
    xAxis.AutoScale(low, high, std::fabs(high - low) / std::max(1, layout.xLabelSlots));
}

void PlotDocument::AutoScaleYFromData() {
    YAPlotTrace* primary = FirstTraceOfKind(YAPlotTrace::kFirstPrimary);
    if (!primary || !UsableForScaling(primary)) return;
    double low = kHuge, high = -kHuge;
    if (!primary->GetYRange(low, high)) return;
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (t != primary && !t->onY2 && UsableForScaling(t)) t->GetYRange(low, high);
    // An empty or unbounded range falls back to 0 .. 10.
    if (low == kHuge || high == -kHuge || low < -1e300 || high > 1e300) {
        low = 0.0;
        high = 10.0;
    }
    double hint = std::fabs(high - low) / std::max(1, layout.yLabelSlots);
    // The primary's minimum step floors the hint: a span of 1 over 10 slots gives 0.1, which a
    // minimum step of 0.5 raises to 0.5.
    if (primary->minimumYStep > hint) hint = primary->minimumYStep;
    yAxis.AutoScale(low, high, hint);
}

// Requires the second trace to be usable, then gathers the ranges of every y2 trace, the second
// trace included.
void PlotDocument::AutoScaleY2FromData() {
    YAPlotTrace* reference = FirstTraceOfKind(YAPlotTrace::kSecondTrace);
    if (!reference || !UsableForScaling(reference)) return;
    double low = kHuge, high = -kHuge;
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (t->onY2 && UsableForScaling(t)) t->GetYRange(low, high);
    // With no trace widening the range, low is still kHuge and high -kHuge, which this catches.
    if (low > 0.0 && high < 0.0) return;
    // Unlike the x and y paths in this file, this one keeps the y2 scale in force before replacing
    // it.
    y2Axis.GetSettings(lastY2);
    lastY2Valid = 1;
    y2Axis.AutoScale(low, high, std::fabs(high - low) / std::max(1, layout.yLabelSlots));
}

// False when no worksheet is linked.
bool PlotDocument::ShowsNothingNow() const {
    return worksheet && worksheet->IsHiddenNow();
}
