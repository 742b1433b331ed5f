#pragma once
// The model of one plot on a worksheet: its title, the three axes X, Y and Y2,
// the traces bound to a named result and to that result's companions, the
// read-out marker, fonts, grid and legend options, and the commands of the
// plot's context menu. The plot frame on the worksheet owns it, places it,
// forwards drawing and hit tests to it and opens its menu.
//
// The plot computes nothing itself. It finds a result by its dotted name,
// makes one trace for it and one for each companion, and every trace follows
// its result through the data flow. When a trace receives data the plot
// decides from the result's plot flags whether and how the axes are rescaled.
//
// It is a document only to be a command target with a title; nothing of it is
// stored in a design file. Layout and drawing are in plot_layout.cpp.

#include "drawing/plot_axis.h"
#include "drawing/plot_marker.h"
#include "drawing/plot_trace.h"
#include "framework/containers.h"
#include "framework/data_flow.h"
#include "platform/commands.h"
#include "platform/document.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CYADoc;
class CYAWorkbookDoc;
class PlotDocContext;
class PlotDocument;
class WorksheetViewLink;

// Where the plot's two dialogs come from: the axis sheet and the marker
// position box. The window layer installs an implementation; without one the
// commands that need them do nothing.
class PlotDialogs {
public:
    virtual ~PlotDialogs() = default;
    // Edits the records of the pages "X Axis", "Y Axis" and, when y2 is not
    // null, "Y2 Axis"; true when closed with OK.
    virtual bool EditAxes(PlotDocument& plot, AxisSettings& x, AxisSettings& y, AxisSettings* y2) = 0;
    // The single-value box "Marker Location" with the prompt "Edit marker
    // location"; true with the new value when closed with OK.
    virtual bool EditMarkerPosition(double& value, const std::string& units) = 0;
};
void SetPlotDialogs(PlotDialogs* dialogs);
PlotDialogs* GetPlotDialogs();

// Where the layout of a plot puts things (logical units; bottom < top).
struct PlotLayout {
    int frameLeft = 0, frameBottom = 0, frameRight = 1000, frameTop = 1000;
    int plotLeft = 0, plotBottom = 1000, plotRight = 1000, plotTop = 0;
    int xTickLength = 0, xLabelGap = 0;
    int yTickLength = 0, yLabelGap = 0, yLabelDrop = 0;
    int xLabelSlots = 10, yLabelSlots = 10;
    int titleX = 0, titleY = 0;
    int legendX = 0, legendY = 0, legendLineY = 0, legendColumnRight = 0;
    int charWidth = 0, lineHeight = 0;
};

class PlotDocument : public qw::Document, public YADataUser {
public:
    // Result plot flags the plot reads.
    static constexpr std::uint32_t kScaleOnFirstData = 0x1;
    static constexpr std::uint32_t kRescaleOnNewData = 0x2;
    static constexpr std::uint32_t kTakeXLimits = 0x4;
    static constexpr std::uint32_t kTakeYLimits = 0x8;
    static constexpr std::uint32_t kLogX = 0x20;
    static constexpr std::uint32_t kLogY = 0x40;
    static constexpr std::uint32_t kShowLegend = 0x20000;
    static constexpr std::uint32_t kNoEngX = 0x100000;
    static constexpr std::uint32_t kNoEngY = 0x200000;
    static constexpr std::uint32_t kNoEngY2 = 0x400000;

    // Legend mode: bit 0x10 shown; the low four bits 1 = a row under the
    // title, 2 = a column on the right.
    static constexpr int kLegendShown = 0x10;
    static constexpr int kLegendRow = 1;
    static constexpr int kLegendColumn = 2;

    static constexpr qw::Colour kPrimaryColour = 0x0000FF;
    // Colours of companion i: entry i mod 10.
    static const qw::Colour kPalette[10];

    // Commands of the plot's context menu.
    enum Command : qw::CommandId {
        kCmdWhatsThis = 33028,
        kCmdSolidGrid = 32880,
        kCmdBlackWhite = 32881,
        kCmdScaleLast = 32829,
        kCmdAxes = 32869,
        kCmdAutoScaleAll = 32868,
        kCmdAutoScaleX = 32874,
        kCmdAutoScaleY = 32875,
        kCmdAutoScaleY2 = 32878,
        kCmdCopy = 57634,
        kCmdSaveTrace = 32871,
        kCmdMarkerEnable = 32872,
        kCmdMarkerDisable = 32873,
        kCmdMarkerPosition = 32827,
        kCmdViewSavedTrace = 33001,
        kCmdViewComponents = 33036,
        kCmdViewLegend = 33037,
        kCmdLoadTrace = 33020,
    };

    explicit PlotDocument(const std::string& title = {});
    // Deletes the traces (which remove their data-flow links).
    ~PlotDocument() override;

    // A plot recomputes nothing; its traces do.
    void Recompute(YARecalcManager*, int) override {}
    bool ShowsNothingNow() const override;

    // Binds the result of a dotted name now, or after the workbook's set-up
    // while that is due. An unknown name adds nothing.
    void AddTracesByName(const std::string& name, CYAWorkbookDoc* workbook);
    // Binds every name that waited for the set-up.
    void ResolvePendingTraces();
    bool HasPendingNames() const { return pendingNames != nullptr && !pendingNames->empty(); }
    // Makes and binds the traces of a result and its companions.
    void AddTraces(YAResult* result);
    // First data of the primary trace and of the second trace; new data of
    // the same.
    void SetupFromPrimary(YAPlotTrace* trace);
    void SetupFromY2(YAPlotTrace* trace);
    void RescaleForPrimary(YAPlotTrace* trace);
    void RescaleForY2(YAPlotTrace* trace);
    // The primary trace's data could not be computed and no curve is left:
    // the axes the user has not scaled take the limits that its result asks
    // for (those of the design as it is; the second y axis those of the
    // second trace's result), and the plot the result's title
    // when it takes titles, so that the empty plot keeps no axes of an
    // earlier run.
    void ScaleWithoutData(YAPlotTrace* trace);
    void AutoScaleXFromData();
    void AutoScaleYFromData();
    void AutoScaleY2FromData();

    // Sets the title; an empty title is not shown.
    void SetTitle(const std::string& title) override;
    // The plot's own record: uint16 version 1, int32 help id.
    void Serialize(qw::Archive& ar) override;
    // After a visible change: the marker's read-out, then the frame repaints.
    void Refresh();

    // --- Layout and drawing (plot_layout.cpp).
    // Derives every position from the frame and the tick label font's metrics
    // in a context prepared as the worksheet view prepares its own.
    void Layout(qw::DeviceContext& dc, const qw::Rect& frameBounds);
    void DrawPlot(qw::DeviceContext& dc);
    void DrawGrid(qw::DeviceContext& dc);
    void DrawXAxis(qw::DeviceContext& dc);
    void DrawYAxis(qw::DeviceContext& dc);
    void DrawY2Axis(qw::DeviceContext& dc);
    void DrawTraces(qw::DeviceContext& dc);
    void DrawTitle(qw::DeviceContext& dc);
    void DrawLegend(qw::DeviceContext& dc);
    // Lays the plot out again in the worksheet view's context, or only
    // refreshes without a view.
    void RedoLayout();

    // --- Commands (plot_commands.cpp).
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    // The plot's context menu.
    static std::vector<qw::MenuItemDef> ContextMenu();

    void OnWhatsThis();
    void OnSolidGrid();
    void OnBlackWhite();
    void OnScaleLast();
    void OnAxes();
    void OnAutoScaleAll();
    void OnAutoScaleX();
    void OnAutoScaleY();
    void OnAutoScaleY2();
    void OnSaveTrace();
    void OnMarkerEnable();
    void OnMarkerDisable();
    void OnMarkerPosition();
    void OnViewSavedTrace();
    void OnViewComponents();
    void OnViewLegend();
    void OnLoadTrace() {}

    // The view of the plot's worksheet (or of its frame's), or none.
    WorksheetViewLink* ViewLink() const;
    // The first trace of a kind, or none.
    YAPlotTrace* FirstTraceOfKind(int kind) const;
    int LegendShown() const { return (legendMode & kLegendShown) != 0; }

    PlotDocContext* owner = nullptr; // the frame that made the plot; null once it is gone
    CYADoc* worksheet = nullptr;
    int titleShown = 0;
    int helpId = 0;
    RectPlotAxis xAxis;
    RectPlotAxis yAxis;
    RectPlotAxis y2Axis;
    int hasY2 = 0;
    int solidGrid = 0;
    qw::Colour gridColour = 0x008000;
    int blackAndWhite = 0;
    int componentsPresent = 0;
    int showComponents = 0;
    int plotVisible = 1;
    int lastXValid = 0;
    int lastYValid = 0;
    int lastY2Valid = 0;
    AxisSettings lastX;
    AxisSettings lastY;
    AxisSettings lastY2;
    PlotLayout layout;
    int legendMode = 0;
    int layoutPending = 0;
    qw::Font titleFont;
    qw::Font tickFont;
    qw::Font xTitleFont;
    qw::Font verticalFont;
    Slist<YAPlotTrace> traces;
    int hasSaved = 0;
    int showSaved = 0;
    CYAWorkbookDoc* pendingWorkbook = nullptr;
    std::unique_ptr<std::vector<std::string>> pendingNames;
    int markerEnabled = 0;
    PlotMarker marker;

private:
    // Whether a trace may take part in autoscaling: it has data, is visible,
    // is not left out, and is live or a saved copy while saved copies show.
    bool UsableForScaling(const YAPlotTrace* t) const;
    // The text x of the legend and so on need the traces' live kinds.
    static bool IsLive(const YAPlotTrace* t) { return t->kind < YAPlotTrace::kSavedKind; }
    void SaveLastXY();
    // Scales an axis to the result's own limits where its flags ask for them,
    // else to the data of the traces.
    void ScaleXForResult(const YAResult& r);
    void ScaleYForResult(const YAResult& r, bool second);
    // Whether the x axis, or the y (`second`: y2) axis, shows what the
    // result asks for: the scale of its own limits where its flags take
    // them, else all the data of the traces that autoscaling would use.
    bool XAxisHolds(const YAResult& r) const;
    bool YAxisHolds(const YAResult& r, bool second) const;
    // Every how many major ticks a label is drawn so that no two labels run
    // into each other: 1, 2, 5, 10, 20 ... Labels sit on the ticks whose
    // count of steps from zero (decades on a logarithmic axis) is a multiple
    // of it, so they stay round numbers. `vertical`: the labels stand one
    // above the other (a line height each) rather than side by side (their
    // widths in the tick font, which the context must hold).
    int LabelStride(qw::DeviceContext& dc, const RectPlotAxis& axis, bool vertical) const;
    // The y or y2 axis: its line at x = base, ticks and labels on the side
    // that `outward` (-1 left, 1 right) names, and its title.
    void DrawVerticalAxis(qw::DeviceContext& dc, const RectPlotAxis& axis, std::int32_t base, int outward,
                          unsigned labelAlign);
};
