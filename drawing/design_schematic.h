#pragma once
// The schematic of a design: the chip with its crystal oscillator, loop
// filter, optional separate VCO, optional lock-detect output and antenna
// network, assembled from six cells copied out of the two schematic libraries
// and joined by wires. Which cells it holds follows the design; the layout
// places each cell so that its numbered terminals meet the chip's:
//
//   chip terminal  1  feedback from the VCO (or the tuning input of an
//                     on-chip VCO), reached over the top of the sheet
//                  2  crystal oscillator, crystal terminal 1
//                 11  charge-pump output, loop-filter terminal 1 (50 to the right)
//                 15  lock-detect output, lock-detect terminal 1 (100 down, 50 right)
//                 20  RF port, antenna-network terminal 1
//   loop filter   11  output: the VCO's terminal 1 (50 to the right) or,
//                     without a separate VCO, the start of the feedback
//   VCO            2  output: the start of the feedback
//
// Model objects show, hide and label the components of its cells
// (YASubSchematic::ShowComponent); `reloadedCells` tells them which cells were
// copied afresh since they last attached their labels.
//
// Archive record after the uint16 type code 57: uint16 version (4), int32
// lock-detect type, int32 flags (version 4 on), counted strings: chip,
// loop-filter, lock-detect and antenna cell names.

#include "drawing/draw_object.h"
#include "drawing/sub_schematic.h"
#include "framework/containers.h"
#include "framework/workbook_object.h"

#include <cstdint>
#include <memory>
#include <string>

class YASchematicLib;

// What the design schematic reads of the design: the design document fills
// it from the design's specification record and the chosen chip's record.
struct SchematicSpecification {
    // Bits of designFlags.
    static constexpr std::uint32_t kTransmitterOnly = 0x4;
    static constexpr std::uint32_t kSeparateVco = 0x10;
    // Bit of chipFeatureFlags: the loop filter is on the chip.
    static constexpr std::uint32_t kIntegratedLoopFilter = 0x100;

    std::string chipName; // the chip name the design names
    int chipCode = 4010;  // 4010 .. 4210
    std::uint32_t designFlags = 0;
    // 0 none, 1 analogue, 2 analogue open drain, 3 digital.
    int lockDetectType = 0;
    // "CPP_3C", "Amplified_P2C", "Integ_ZR414", or empty for other types.
    std::string loopFilterTypeName;
    // The chip record's name for its schematic cell; empty: the chip name.
    std::string chipRecordName;
    std::uint32_t chipFeatureFlags = 0;
};

class QorSchematic : public YAWorkbookDocObject, public DrawObject {
public:
    // Bits of `flags`.
    static constexpr std::int32_t kVcoShown = 0x1;
    static constexpr std::int32_t kLoopFilterHidden = 0x2;
    // Bits of `reloadedCells` and `placedCells`.
    static constexpr int kChipCell = 1;
    static constexpr int kLoopFilterCell = 2;
    static constexpr int kLockDetectCell = 4;
    static constexpr int kCrystalCell = 8;
    static constexpr int kVcoCell = 16;
    static constexpr int kAntennaCell = 32;

    // The default design (chip "ZR401", "CPP_3C", "CrystalOsc",
    // "QorTxAntenna"), laid out from the given libraries (by default the
    // application's).
    explicit QorSchematic(qw::WorkbookHost* document, const YASchematicLib* chipLibrary = nullptr,
                          const YASchematicLib* circuitLibrary = nullptr);
    ~QorSchematic() override;

    // Names the cells from the design, copies those whose names changed,
    // lays the sheet out again and repaints the view.
    void UpdateFromSpecification(const SchematicSpecification& spec);
    // Copies every cell whose name changed from its library.
    void LoadCells();
    // Places the cells and makes the wires. Returns 1 when every cell the
    // design needs was placed; a cell that is missing or lacks a terminal the
    // layout needs is left out (not placed, not drawn), the rest is still
    // placed, the terminals stay visible and 0 is returned.
    int Layout();

    int GetTypeCode() const override { return DrawTypeCode::DesignSchematic; }
    int GetKind() const override { return 3; }
    void Serialize(qw::Archive& ar) override;
    int EditProperties(CYAView*) override { return 0; }
    void Draw(qw::DeviceContext& dc, bool erase) override;
    void DrawOutline(qw::DeviceContext& dc) override;
    // One whole-sheet move handle.
    int CreateHandles(SelectionManager* selection, bool placing) override;
    // A copy that never lays itself out. A deep copy (a selection's drag copy)
    // holds clones of the cells and wires, so that it moves, draws and copies
    // as the sheet does; otherwise it is inert: the same bounds, view and
    // anchor without cells or wires, drawing, moving and freeing nothing.
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void MoveHandle(int handleType, qw::Point p) override;
    // Handle 1 moves the sheet so that its (left, top) comes to p.
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    void SetView(CYAView* newView) override;
    int OnViewCommand(int command, int value, const YADrawOptions* options) override;
    // The union of the wires and of the cells that are drawn.
    void RecalcBounds() override;

    // Whether a cell (one of the k...Cell bits) is drawn.
    bool IsCellShown(int cellBit) const;

    std::int32_t flags = 0;
    Slist<DrawObject> wires;
    bool ownsParts = false;
    bool extentPending = false;
    bool layoutEnabled = true;
    CYAView* view = nullptr;

    std::string chipCellName = "ZR401";
    std::string loopFilterCellName = "CPP_3C";
    std::string lockDetectCellName;
    std::string crystalCellName = "CrystalOsc";
    std::string antennaCellName = "QorTxAntenna";
    int lockDetectType = 0;

    // The six cells; an inert copy holds none.
    std::unique_ptr<YASubSchematic> chip;
    std::unique_ptr<YASubSchematic> loopFilter;
    std::unique_ptr<YASubSchematic> vco;
    std::unique_ptr<YASubSchematic> lockDetect;
    std::unique_ptr<YASubSchematic> crystal;
    std::unique_ptr<YASubSchematic> antenna;

    int horizontalAnchor = 400; // x of chip terminal 1
    int verticalGap = 200;      // the chip's upper edge lies this far below y = 0
    // Cells copied afresh from a library; model objects clear the bits they
    // have handled.
    int reloadedCells = 0;
    // Cells the last layout placed.
    int placedCells = 0;

    const YASchematicLib* chipLibrary;
    const YASchematicLib* circuitLibrary;

private:
    QorSchematic(const QorSchematic& other);
    void LoadCell(YASubSchematic& cell, const std::string& wanted, const YASchematicLib* library, int bit);
    void AddWire(qw::Point from, qw::Point to, int penStyle);
    template <class F>
    void ForEachCell(F f);
};
