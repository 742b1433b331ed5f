// The commands of a plot's context menu. They reach the plot through the
// frame's context handler while the frame is selected; "Copy" is left to the
// worksheet view.

#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/worksheet.h"
#include "drawing/worksheet_view_link.h"
#include "platform/ui_services.h"

#include <cmath>
#include <vector>

namespace {

using Map = qw::CommandMap<PlotDocument>;

// Built once on first use; Run and Has consult this one table, so a handler and its HasCommand
// answer cannot disagree.
const Map& Commands() {
    static const Map map{
        {PlotDocument::kCmdWhatsThis, &PlotDocument::OnWhatsThis, nullptr},
        {PlotDocument::kCmdSolidGrid, &PlotDocument::OnSolidGrid, nullptr},
        {PlotDocument::kCmdBlackWhite, &PlotDocument::OnBlackWhite, nullptr},
        {PlotDocument::kCmdScaleLast, &PlotDocument::OnScaleLast, nullptr},
        {PlotDocument::kCmdAxes, &PlotDocument::OnAxes, nullptr},
        {PlotDocument::kCmdAutoScaleAll, &PlotDocument::OnAutoScaleAll, nullptr},
        {PlotDocument::kCmdAutoScaleX, &PlotDocument::OnAutoScaleX, nullptr},
        {PlotDocument::kCmdAutoScaleY, &PlotDocument::OnAutoScaleY, nullptr},
        {PlotDocument::kCmdAutoScaleY2, &PlotDocument::OnAutoScaleY2, nullptr},
        {PlotDocument::kCmdSaveTrace, &PlotDocument::OnSaveTrace, nullptr},
        {PlotDocument::kCmdMarkerEnable, &PlotDocument::OnMarkerEnable, nullptr},
        {PlotDocument::kCmdMarkerDisable, &PlotDocument::OnMarkerDisable, nullptr},
        {PlotDocument::kCmdMarkerPosition, &PlotDocument::OnMarkerPosition, nullptr},
        {PlotDocument::kCmdViewSavedTrace, &PlotDocument::OnViewSavedTrace, nullptr},
        {PlotDocument::kCmdViewComponents, &PlotDocument::OnViewComponents, nullptr},
        {PlotDocument::kCmdViewLegend, &PlotDocument::OnViewLegend, nullptr},
        {PlotDocument::kCmdLoadTrace, &PlotDocument::OnLoadTrace, nullptr},
    };
    return map;
}

} // namespace

// Copy appears in the menu but has no entry in Commands(), so HasCommand answers false for it.
std::vector<qw::MenuItemDef> PlotDocument::ContextMenu() {
    using qw::MenuItemDef;
    return {
        MenuItemDef::Item("What's This", kCmdWhatsThis),
        MenuItemDef::Popup("&Format", {MenuItemDef::Item("&Solid Grid", kCmdSolidGrid),
                                       MenuItemDef::Item("&B/W", kCmdBlackWhite)}),
        MenuItemDef::Popup("&Scale",
                           {MenuItemDef::Item("&Last", kCmdScaleLast), MenuItemDef::Item("&Axes", kCmdAxes)}),
        MenuItemDef::Popup("&AutoScale", {MenuItemDef::Item("&All", kCmdAutoScaleAll),
                                          MenuItemDef::Item("&X Axis", kCmdAutoScaleX),
                                          MenuItemDef::Item("&Y Axis", kCmdAutoScaleY),
                                          MenuItemDef::Item("Y&2 Axis", kCmdAutoScaleY2)}),
        MenuItemDef::Item("&Copy", kCmdCopy),
        MenuItemDef::Item("&SaveTrace", kCmdSaveTrace),
        MenuItemDef::Popup("&Marker", {MenuItemDef::Item("&Enable", kCmdMarkerEnable),
                                       MenuItemDef::Item("&Disable", kCmdMarkerDisable),
                                       MenuItemDef::Item("&Position", kCmdMarkerPosition)}),
        MenuItemDef::Popup("&View", {MenuItemDef::Item("&Saved Trace", kCmdViewSavedTrace),
                                     MenuItemDef::Item("Components", kCmdViewComponents),
                                     MenuItemDef::Item("Legend", kCmdViewLegend)}),
        MenuItemDef::Item("Load Trace", kCmdLoadTrace),
    };
}

bool PlotDocument::OnCommand(qw::CommandId id) {
    return Commands().Run(*this, id);
}

bool PlotDocument::HasCommand(qw::CommandId id) const {
    return Commands().Has(id);
}

// Only the ids below get a state here; any other returns false and is left to the caller.
bool PlotDocument::OnUpdateCommand(qw::CmdUI& ui) {
    switch (ui.id) {
    case kCmdWhatsThis:
        ui.Enable(helpId != 0);
        return true;
    case kCmdSolidGrid:
        ui.SetCheck(solidGrid != 0);
        return true;
    case kCmdBlackWhite:
        ui.SetCheck(blackAndWhite != 0);
        return true;
    case kCmdScaleLast:
        // Last is offered while any of the three undo records holds a scale.
        ui.Enable(lastXValid || lastYValid || lastY2Valid);
        return true;
    case kCmdViewSavedTrace:
        ui.Enable(hasSaved != 0);
        ui.SetCheck(showSaved != 0);
        return true;
    case kCmdViewComponents:
        ui.Enable(componentsPresent != 0);
        ui.SetCheck(showComponents != 0);
        return true;
    case kCmdViewLegend:
        // A legend is offered only when there is more than one trace.
        ui.Enable(traces.Count() > 1);
        ui.SetCheck(LegendShown() != 0);
        return true;
    default:
        return false;
    }
}

void PlotDocument::OnWhatsThis() {
    if (helpId != 0) qw::ShowHelp(helpId);
}

void PlotDocument::OnSolidGrid() {
    solidGrid = !solidGrid;
    Refresh();
}

void PlotDocument::OnBlackWhite() {
    blackAndWhite = !blackAndWhite;
    Refresh();
}

// Each valid record is swapped with the axis's current settings rather than just applied, so
// choosing Last twice returns to the starting scale.
void PlotDocument::OnScaleLast() {
    bool any = false;
    auto swapWithLast = [&](RectPlotAxis& axis, AxisSettings& last, int valid) {
        if (!valid) return;
        AxisSettings current;
        axis.GetSettings(current);
        axis.ApplySettings(last);
        last = current;
        any = true;
    };
    swapWithLast(xAxis, lastX, lastXValid);
    swapWithLast(yAxis, lastY, lastYValid);
    swapWithLast(y2Axis, lastY2, lastY2Valid);
    if (any) Refresh();
}

// Records only X and Y; OnAxes records Y2 itself.
void PlotDocument::SaveLastXY() {
    xAxis.GetSettings(lastX);
    yAxis.GetSettings(lastY);
    lastXValid = lastYValid = 1;
}

void PlotDocument::OnAxes() {
    PlotDialogs* dialogs = GetPlotDialogs();
    if (!dialogs) return;
    AxisSettings x, y, y2;
    xAxis.GetSettings(x);
    yAxis.GetSettings(y);
    if (hasY2) y2Axis.GetSettings(y2);
    // When EditAxes returns false, the axes and undo records are left as they were.
    if (!dialogs->EditAxes(*this, x, y, hasY2 ? &y2 : nullptr)) return;
    // Recorded before anything is applied, so Scale Last can restore the previous scales.
    SaveLastXY();
    xAxis.ApplySettings(x);
    yAxis.ApplySettings(y);
    if (hasY2) {
        y2Axis.GetSettings(lastY2);
        lastY2Valid = 1;
        y2Axis.ApplySettings(y2);
    }
    Refresh();
}

void PlotDocument::OnAutoScaleAll() {
    // Auto-scaling records X and Y first, so Scale Last can undo it.
    SaveLastXY();
    AutoScaleXFromData();
    AutoScaleYFromData();
    if (hasY2) AutoScaleY2FromData();
    Refresh();
}

void PlotDocument::OnAutoScaleX() {
    SaveLastXY();
    AutoScaleXFromData();
    Refresh();
}

void PlotDocument::OnAutoScaleY() {
    SaveLastXY();
    AutoScaleYFromData();
    Refresh();
}

void PlotDocument::OnAutoScaleY2() {
    if (hasY2) AutoScaleY2FromData();
    Refresh();
}

void PlotDocument::OnSaveTrace() {
    // n counts every trace, saved ones included; MakeSavedCopy gets true only for a plot with
    // exactly one trace.
    const int n = traces.Count();
    std::vector<YAPlotTrace*> live;
    // The traces to copy are gathered first, because the loop below removes and appends list
    // entries.
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (IsLive(t) && t->visible && !(t->traceFlags & YAPlotTrace::kNeverSaved)) live.push_back(t);
    for (YAPlotTrace* t : live) {
        std::unique_ptr<YAPlotTrace> copy = t->MakeSavedCopy(n == 1);
        // Every trace whose kind equals the copy's is removed and deleted before the copy goes in;
        // the next pointer is read first because the node is gone afterwards.
        for (YAPlotTrace* old = traces.head; old;) {
            YAPlotTrace* following = old->next;
            if (old->kind == copy->kind) {
                traces.Remove(old);
                delete old;
            }
            old = following;
        }
        // release hands ownership of the copy to the list.
        traces.Append(copy.release());
    }
    hasSaved = 1;
    showSaved = 1;
    Refresh();
}

void PlotDocument::OnMarkerEnable() {
    WorksheetViewLink* link = ViewLink();
    // A selection drag in progress is ended before the layout and handles change under it.
    if (link) link->EndSelectionDrag();
    markerEnabled = 1;
    // The marker starts mid-axis: the geometric mean on a logarithmic axis (1..100 gives 10), the
    // arithmetic mean otherwise (0..10 gives 5).
    const double p =
        xAxis.logarithmic ? std::sqrt(std::fabs(xAxis.start * xAxis.stop)) : (xAxis.start + xAxis.stop) / 2;
    marker.position = marker.Clamp(p);
    marker.positionSet = 1;
    marker.UpdateReadout();
    RedoLayout(); // the read-out takes its line
    // Selecting anew makes the handles again, the marker's among them; the
    // command may have come through the handler that this replaces, so
    // nothing follows it.
    if (link && owner) link->SelectAnew(owner);
}

// Follows OnMarkerEnable's order: the drag ends first and selecting anew comes last, for the same
// reason.
void PlotDocument::OnMarkerDisable() {
    WorksheetViewLink* link = ViewLink();
    if (link) link->EndSelectionDrag();
    markerEnabled = 0;
    RedoLayout(); // the plot takes back the read-out's line
    if (link && owner) link->SelectAnew(owner);
}

void PlotDocument::OnMarkerPosition() {
    PlotDialogs* dialogs = GetPlotDialogs();
    if (!dialogs) return;
    double value = marker.position;
    // The dialog shows the value with the X axis units; a false return leaves the marker where it
    // was.
    if (!dialogs->EditMarkerPosition(value, xAxis.units)) return;
    marker.SetPosition(value);
    Refresh();
}

void PlotDocument::OnViewSavedTrace() {
    if (!hasSaved) return;
    showSaved = !showSaved;
    // Saved traces are the non-live ones; their drawn flag follows the toggle.
    for (YAPlotTrace* t = traces.head; t; t = t->next)
        if (!IsLive(t)) t->drawn = showSaved;
    Refresh();
}

void PlotDocument::OnViewComponents() {
    showComponents = !showComponents;
    RedoLayout();
}

void PlotDocument::OnViewLegend() {
    // The XOR flips only the shown bit and leaves the rest of legendMode.
    legendMode ^= kLegendShown;
    RedoLayout();
}
