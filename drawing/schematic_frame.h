#pragma once
// A frame on a worksheet that shows one cell of the circuit library, chosen by
// the text of a named string result of a model object ("PACKET_FORMAT.
// Schematic" names "PacketFormat"). When the text changes the frame copies the
// named cell and shows it centred in the frame, unscaled. Model objects then
// find its components by link key and attach their value labels; they watch
// `updateCount` to know when to attach them again.
//
// Archive record: uint16 type code 11, the rectangle's record with its own
// type code 11 (uint16 11, frame, pen width, pen style, line colour), uint16
// version 1, int32 0, counted strings result name and second name, int32 pen
// width, int32 pen style, uint32 line colour.

#include "drawing/draw_rectangle.h"
#include "drawing/sub_schematic.h"
#include "framework/data_flow.h"

#include <memory>
#include <string>

class CYAWorkbookDoc;
class YAResult;
class YAStringResult;

class PlotSchematic : public YADrawRectangle, public YADataUser {
public:
    // The menu resource of the frame's context menu ("Edit" with "Copy").
    static constexpr int kContextMenu = 155;

    // An empty frame with the options' pen on the options' worksheet, bound
    // to the named result at once, or once its workbook has finished loading.
    PlotSchematic(const YADrawOptions& options, const char* resultName);
    ~PlotSchematic() override;

    // Links the frame as a user of a string result and shows the cell it
    // names. False (nothing bound) for a result that holds no text.
    bool BindResult(YAResult* result);
    // Shows the cell that the result's text names now (when the library has
    // it), counts the update, centres the cell and repaints the frame.
    void UpdateFromResult();
    // The bound result while the link to it stands, else none.
    YAStringResult* BoundResult() const;
    YASubSchematic& Cell() { return *cell; }

    // Follows the result when its text names another cell.
    void Recompute(YARecalcManager* context, int forced) override;
    bool ShowsNothingNow() const override;

    int GetTypeCode() const override { return DrawTypeCode::SchematicFrame; }
    int GetKind() const override { return 2; }
    // Binds a result that was waiting for its workbook (or, for a frame read
    // from a record, the worksheet's workbook), then centres the cell.
    void SetLink(CYADoc* worksheet) override;
    void Serialize(qw::Archive& ar) override;
    int EditProperties(CYAView*) override { return 1; }
    // The cell; erasing repaints the frame's area instead.
    void Draw(qw::DeviceContext& dc, bool erase) override;
    void DrawOutline(qw::DeviceContext& dc) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    // A copy showing the same cell, linked to nothing.
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    // Takes frame and pen; the worksheet is not marked modified.
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void OnBoundsChanged(const DrawObject& copy, CYADoc* worksheet) override;
    bool HitTest(qw::Point p, int tolerance) const override;
    void SaveOrigin(int handleType, qw::Point p) override;
    void MoveHandle(int handleType, qw::Point p) override;
    void DragHandle(int handleType, qw::Point p) override;
    void SetView(CYAView* newView) override;
    bool OnContextMenu(qw::Point screenPoint, CYAView* view) override;
    // View commands do not reach the cell.
    int OnViewCommand(int, int, const YADrawOptions*) override { return 0; }
    // Bounds from the frame, and the cell centred in it.
    void RecalcBounds() override;

    CYADoc* worksheet = nullptr;
    std::unique_ptr<YASubSchematic> cell;
    CYAWorkbookDoc* pendingWorkbook = nullptr;
    std::string cellName;
    YAStringResult* result = nullptr;
    int updateCount = -1;
    qw::Rect savedFrame{};
    std::string resultName;
    std::string secondName;
    CYAView* view = nullptr;

protected:
    PlotSchematic(const PlotSchematic& other);

private:
    // Resolves the result name in the workbook (or waits while it loads).
    void BindByName(CYAWorkbookDoc* workbook);
    // Copies the library's cell of the current name, when there is one.
    void LoadCell();
    void InvalidateFrame(const qw::Rect& frameRect) const;
};
