#pragma once
// Two drawing objects that put results on a worksheet, both rectangles found
// by a result's dotted name:
//  - PlotDocContext shows a plot: it owns a PlotDocument made with a title and
//    a help id and bound to a result name, lays it out in its rectangle and
//    draws it, and gives it the plot's context menu and the marker handle.
//  - PlotFormattedText shows a formatted-text result line by line, optionally
//    in tab-stop columns, and copies it as plain text.
//
// Plot frame record after its uint16 type code (5): the type code again, the
// rectangle's fields (frame left, top, right, bottom, pen width, pen style,
// line colour), uint16 version 1, uint32 reserved 0, the result name and the
// title (counted strings), pen width, pen style (int32), line colour (uint32),
// uint32 "plot record follows" (0 when storing; otherwise the plot's own
// record comes next).
//
// Text frame record after its uint16 type code (12): the type code again, the
// rectangle's fields, uint16 version 2, uint32 reserved 0, the result name and
// a second text, pen width, pen style, line colour, help id (int32), and from
// version 2 on the tab count (0 .. 10) and that many int32 tab stops. A record
// with a count outside 0 .. 10 is malformed.
//
// Both bind their names through the worksheet's workbook: at once, or once
// the workbook's set-up links the objects when it is still due, and for a
// frame read from a record when it is linked to its worksheet.

#include "drawing/draw_rectangle.h"
#include "framework/data_flow.h"
#include "platform/commands.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CYADoc;
class CYAWorkbookDoc;
class PlotDocument;
class YAFormattedTextResult;

class PlotDocContext : public YADrawRectangle {
public:
    // Handle type of the marker's drag handle.
    static constexpr int kMarkerHandle = kFirstOwnHandle + 1;

    // Pen from the options, an empty frame, worksheet from the options; makes
    // its plot with the title and help id and binds the result name through
    // the worksheet's workbook (or the options' workbook).
    PlotDocContext(const YADrawOptions& options, const std::string& resultName, const std::string& title,
                   int helpId);
    // Empty, without worksheet and plot, for reading.
    PlotDocContext();
    ~PlotDocContext() override;

    // Whether this frame made its plot (a copy did not).
    bool OwnsPlot() const;

    // Repaints the frame in the worksheet's view; nothing without one.
    void InvalidatePlot();

    void SetLink(CYADoc* worksheet) override;
    int GetKind() const override { return 2; }
    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    int GetTypeCode() const override { return DrawTypeCode::PlotFrame; }
    int GetHelpId() const override { return 0; }
    void Draw(qw::DeviceContext& dc, bool erase) override;
    void DrawOutline(qw::DeviceContext& dc) override;
    // Remembers the frame's centre and, with the marker on, adds the marker's
    // drag handle (which readies the marker); the rectangle's handles follow.
    int CreateHandles(SelectionManager* selection, bool placing) override;
    // A copy that shares the plot (see `plot`).
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void OnBoundsChanged(const DrawObject& copy, CYADoc* worksheet) override;
    bool HitTest(qw::Point p, int tolerance) const override;
    void SaveOrigin(int handleType, qw::Point p) override;
    void MoveHandle(int handleType, qw::Point p) override;
    // Below 20 the rectangle's; the marker handle drags the marker.
    void DragHandle(int handleType, qw::Point p) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    bool OnContextMenu(qw::Point screenPoint, CYAView* view) override;
    // With a view: a handler that routes the view's commands to the plot first.
    std::unique_ptr<YAContextMenuHandler> GetContextMenuHandler(CYAView* view) override;
    int OnViewCommand(int, int, const YADrawOptions*) override { return 0; }
    // Bounds as the rectangle's, at least 2 wide and high; then the plot is
    // laid out in a context prepared by the worksheet's view.
    void RecalcBounds() override;

    CYADoc* worksheet = nullptr;
    // Shared by the frame and its copies (a selection's drag copy), so that a
    // copy never points at a plot that went with the original frame. The
    // plot's `owner` is the frame that made it; a copy that outlives that
    // frame keeps the plot, without an owner.
    std::shared_ptr<PlotDocument> plot;
    qw::Rect savedFrame{};
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    std::string resultName;
    std::string title;

protected:
    PlotDocContext(const PlotDocContext& other);

private:
    // Invalidates a bounding rectangle in the worksheet's view.
    void InvalidateBounds(const qw::Rect& rect) const;
    // A frame read from a record binds its name when it is first linked.
    bool bindOnLink_ = false;
};

class PlotFormattedText : public YADrawRectangle, public YADataUser {
public:
    static constexpr int kMaxTabStops = 10;

    // Pen and worksheet from the options; binds the result name through the
    // worksheet's workbook, or remembers the workbook while its set-up is due.
    PlotFormattedText(const YADrawOptions& options, const std::string& resultName);
    // Empty, for reading.
    PlotFormattedText();
    ~PlotFormattedText() override;

    // Repaints the frame in the worksheet's view; nothing without one.
    void InvalidateFrame();
    // A new text from the result: repaint.
    void Recompute(YARecalcManager* context, int forced) override;
    bool ShowsNothingNow() const override;
    // The result could not be computed for the design as it is: repaint.
    void OnInputFailed() override;
    // While the recalculation's last run stopped, the frame shows none of its
    // text (it could be an earlier design's), as a plot shows no curve, but
    // that the design could not be analysed and why. Read when drawn, so a
    // frame made afresh (a sheet rebuilt) shows it as the others do.
    bool ShowsStaleText() const;

    // The text the frame copies: every line followed by "\r\n".
    std::string CopiedText() const;

    void SetLink(CYADoc* worksheet) override;
    int GetKind() const override { return 2; }
    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    int GetTypeCode() const override { return DrawTypeCode::FormattedTextFrame; }
    int GetHelpId() const override { return helpId; }
    bool CanCopyText() const override { return true; }
    void CopyText() override;
    void Draw(qw::DeviceContext& dc, bool erase) override;
    void DrawOutline(qw::DeviceContext& dc) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    // A copy of every field that is not a data user of the result.
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void OnBoundsChanged(const DrawObject& copy, CYADoc* worksheet) override;
    void SaveOrigin(int handleType, qw::Point p) override;
    void MoveHandle(int handleType, qw::Point p) override;
    void DragHandle(int handleType, qw::Point p) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    // Anywhere inside the frame, or near its edge, while it shows a text: the
    // outline is not drawn, so a click on the text itself must reach it.
    bool HitTest(qw::Point p, int tolerance) const override;
    bool OnContextMenu(qw::Point screenPoint, CYAView* view) override;
    // RunOutcomeChanged repaints the frame.
    int OnViewCommand(int command, int value, const YADrawOptions* options) override;
    // Bounds as the plot frame's; the frame itself is normalised.
    void RecalcBounds() override;

    // The frame's menu: "Copy".
    static std::vector<qw::MenuItemDef> ContextMenu();

    CYADoc* worksheet = nullptr;
    CYAWorkbookDoc* pendingWorkbook = nullptr;
    YAFormattedTextResult* result = nullptr;
    std::int32_t helpId = 0;
    qw::Rect savedFrame{};
    std::string resultName;
    std::string secondText;
    std::int32_t tabCount = 0;
    std::array<std::int32_t, kMaxTabStops> tabStops{};

protected:
    PlotFormattedText(const PlotFormattedText& other);

private:
    void Bind(CYAWorkbookDoc* workbook);
    void InvalidateBounds(const qw::Rect& rect) const;
    // In place of a text the design could not compute: that it could not be
    // analysed and the errors that stopped the run, wrapped to the frame.
    void DrawNotAnalysed(qw::DeviceContext& dc, const YAFormattedTextResult& result);
    // The bound result, or none once it has gone (its link went with it).
    YAFormattedTextResult* LiveResult() const;
    bool bindOnLink_ = false;
    bool linked_ = false;
};
