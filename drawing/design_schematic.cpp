/*
 * Builds the schematic of a design from six cells copied out of the chip and circuit libraries.
 * Setting the design renames the cells, LoadCells copies those whose names changed, and Layout
 * moves each cell so that its terminal meets one on the chip, adds the joining wires to `wires`
 * and records what it placed in `placedCells`. Draw and RecalcBounds use IsCellShown, which
 * combines `placedCells` with `flags`. Offset moves wires and cells together only while the sheet
 * owns its parts; a shallow copy owns none and moves only its bounds.
 */
#include "drawing/design_schematic.h"

#include "drawing/draw_primitives.h"
#include "drawing/schematic_library.h"
#include "drawing/selection.h"
#include "drawing/view_services.h"
#include "drawing/worksheet.h"
#include "platform/record_version.h"

#include <algorithm>

namespace {

constexpr int kRecordVersion = 4;
// The feedback wire runs at least this high above the chip, VCO and filter.
constexpr int kFeedbackAboveChip = 100;
constexpr int kFeedbackAboveCell = 50;
// The sheet keeps its feedback wire at or below this height and its left
// edge at or right of kLeftMargin.
constexpr int kHighestFeedback = -10;
constexpr int kLeftMargin = 10;
// Chip code of the chip with its own antenna network.
constexpr int kChipWithOwnNetwork = 4140;

// Cell names for lock-detect types 1 to 3. Any other type gives null, and UpdateFromSpecification
// then keeps the current name.
const char* LockDetectCellName(int type) {
    switch (type) {
    case 1:
        return "AnLockDetect";
    case 2:
        return "AnLockDetectOD";
    case 3:
        return "DigLockDetect";
    default:
        return nullptr;
    }
}

// Moves a cell so that its terminal `id` comes to `target`; false when the
// cell has no such terminal.
bool PlaceCell(YASubSchematic& cell, int id, qw::Point target) {
    // Offsets by the target minus the terminal's position: a terminal at (120, 40) with target
    // (200, -50) moves the cell by (80, -90). A cell without the terminal stays where it is.
    qw::Point t;
    if (!cell.FindTerminalPosition(id, t)) return false;
    cell.Offset({target.x - t.x, target.y - t.y});
    return true;
}

} // namespace

// Null libraries fall back to the application's chip and circuit libraries. The cell names start
// from the member defaults, so this first load and layout build the default design.
QorSchematic::QorSchematic(qw::WorkbookHost* document, const YASchematicLib* chipLibrary,
                           const YASchematicLib* circuitLibrary)
    : YAWorkbookDocObject(document), chip(std::make_unique<YASubSchematic>()),
      loopFilter(std::make_unique<YASubSchematic>()), vco(std::make_unique<YASubSchematic>()),
      lockDetect(std::make_unique<YASubSchematic>()), crystal(std::make_unique<YASubSchematic>()),
      antenna(std::make_unique<YASubSchematic>()),
      chipLibrary(chipLibrary ? chipLibrary : YASchematicLib::Chips()),
      circuitLibrary(circuitLibrary ? circuitLibrary : YASchematicLib::Circuits()) {
    // The sheet owns its cells before the first layout, so that the layout's
    // shifts and the bounds reach them.
    ownsParts = true;
    LoadCells();
    Layout();
}

// Copies the settings but no cells, wires or placement bits. With ownsParts and layoutEnabled
// false, the copy skips layout, drawing and bounds recalculation, and Offset moves only its
// bounds.
QorSchematic::QorSchematic(const QorSchematic& other)
    : YAWorkbookDocObject(other.document), DrawObject(other), flags(other.flags), ownsParts(false),
      layoutEnabled(false), view(other.view), chipCellName(other.chipCellName),
      loopFilterCellName(other.loopFilterCellName), lockDetectCellName(other.lockDetectCellName),
      crystalCellName(other.crystalCellName), antennaCellName(other.antennaCellName),
      lockDetectType(other.lockDetectType), horizontalAnchor(other.horizontalAnchor),
      verticalGap(other.verticalGap), chipLibrary(other.chipLibrary), circuitLibrary(other.circuitLibrary) {}

QorSchematic::~QorSchematic() {
    wires.DeleteAll();
}

template <class F>
void QorSchematic::ForEachCell(F f) {
    for (YASubSchematic* cell :
         {chip.get(), loopFilter.get(), vco.get(), lockDetect.get(), crystal.get(), antenna.get()})
        if (cell) f(*cell);
}

void QorSchematic::UpdateFromSpecification(const SchematicSpecification& spec) {
    // Both bits are cleared first, so a design without a separate VCO or with an off-chip filter
    // turns them off. Other flag bits are kept.
    flags &= ~(kVcoShown | kLoopFilterHidden);
    if (spec.designFlags & SchematicSpecification::kSeparateVco) flags |= kVcoShown;
    if (spec.chipFeatureFlags & SchematicSpecification::kIntegratedLoopFilter) flags |= kLoopFilterHidden;
    chipCellName = spec.chipRecordName.empty() ? spec.chipName : spec.chipRecordName;
    crystalCellName = "CrystalOsc";
    loopFilterCellName = spec.loopFilterTypeName;
    antennaCellName =
        (spec.designFlags & SchematicSpecification::kTransmitterOnly) ? "QorTxAntenna" : "QorTxRxAntenna";
    if (spec.chipCode == kChipWithOwnNetwork) antennaCellName = "Qor TxRxZR414";
    lockDetectType = spec.lockDetectType;
    // Type 0 empties the lock-detect name. An unknown nonzero type leaves the previous name in
    // place.
    if (lockDetectType == 0) {
        lockDetectCellName.clear();
    } else if (const char* name = LockDetectCellName(lockDetectType)) {
        lockDetectCellName = name;
    }
    LoadCells();
    Layout();
    ViewRequest::InvalidateAll(view);
}

void QorSchematic::LoadCell(YASubSchematic& cell, const std::string& wanted, const YASchematicLib* library,
                            int bit) {
    // An unchanged name costs only the view update. A copied cell sets its bit in reloadedCells
    // for the model objects. A name that is not found, or a null library, returns before SetView
    // as well.
    if (cell.name != wanted) {
        const YASubSchematic* source = library ? library->Find(wanted) : nullptr;
        if (!source) return; // a name the library lacks leaves the cell as it was
        cell.CopyFrom(*source);
        reloadedCells |= bit;
    }
    cell.SetView(view);
}

void QorSchematic::LoadCells() {
    if (!chip) return;
    LoadCell(*chip, chipCellName, chipLibrary, kChipCell);
    LoadCell(*vco, "VCO", circuitLibrary, kVcoCell);
    LoadCell(*loopFilter, loopFilterCellName, circuitLibrary, kLoopFilterCell);
    LoadCell(*lockDetect, lockDetectCellName, circuitLibrary, kLockDetectCell);
    LoadCell(*crystal, crystalCellName, circuitLibrary, kCrystalCell);
    LoadCell(*antenna, antennaCellName, circuitLibrary, kAntennaCell);
    // The next Draw recomputes the bounds after the reloaded cells are drawn.
    extentPending = true;
}

void QorSchematic::AddWire(qw::Point from, qw::Point to, int penStyle) {
    auto wire = std::make_unique<DrawLine>(from, to, penStyle);
    wire->SetView(view);
    wires.Prepend(wire.release());
}

int QorSchematic::Layout() {
    // Disabled on copies. Old wires and placement bits are dropped, so a repeated layout starts
    // empty. Without chip terminal 1 nothing is placed, so the bounds cover no cell.
    if (!layoutEnabled || !chip) return 0;
    wires.DeleteAll();
    placedCells = 0;
    qw::Point p;
    if (!chip->FindTerminalPosition(1, p)) {
        RecalcBounds();
        return 0;
    }
    // Terminal 1 of the chip to x = anchor, its upper edge `gap` below y = 0.
    chip->Offset({horizontalAnchor - p.x, -(chip->bounds.bottom + verticalGap)});
    placedCells |= kChipCell;
    bool complete = true;

    if (chip->FindTerminalPosition(2, p) && PlaceCell(*crystal, 1, p)) {
        placedCells |= kCrystalCell;
    } else {
        complete = false;
    }

    // With the filter on the chip, the filter, lock detect, VCO and feedback are neither placed
    // nor counted against completeness.
    if (!(flags & kLoopFilterHidden)) {
        bool filterPlaced = false;
        if (chip->FindTerminalPosition(11, p)) {
            qw::Point q{p.x + 50, p.y};
            if (PlaceCell(*loopFilter, 1, q)) {
                AddWire(p, q, qw::PenSolid);
                placedCells |= kLoopFilterCell;
                filterPlaced = true;
            }
        }
        complete = complete && filterPlaced;

        if (lockDetectType != 0) {
            bool placed = false;
            if (chip->FindTerminalPosition(15, p)) {
                // The lock-detect route turns 100 below the terminal and ends 50 to the right of
                // it.
                qw::Point corner{p.x, p.y - 100}, end{p.x + 50, p.y - 100};
                if (PlaceCell(*lockDetect, 1, end)) {
                    AddWire(p, corner, qw::PenSolid);
                    AddWire(corner, end, qw::PenSolid);
                    placedCells |= kLockDetectCell;
                    placed = true;
                }
            }
            complete = complete && placed;
        }

        qw::Point out;
        // The feedback starts at the filter output, or at VCO terminal 2 when a separate VCO is
        // shown. A VCO placed without terminal 2 stays placed but leaves the sheet incomplete.
        if (filterPlaced && loopFilter->FindTerminalPosition(11, out)) {
            qw::Point feedbackStart = out;
            bool haveStart = true;
            if (flags & kVcoShown) {
                qw::Point v{out.x + 50, out.y};
                if (PlaceCell(*vco, 1, v)) {
                    AddWire(out, v, qw::PenSolid);
                    placedCells |= kVcoCell;
                    haveStart = vco->FindTerminalPosition(2, feedbackStart);
                } else {
                    haveStart = false;
                }
            }
            if (haveStart) {
                // The wire clears the chip by 100 and each drawn cell by 50. With the chip bottom
                // at -200 it runs at -100, unless the filter or VCO bottom lies above -150.
                int y = chip->bounds.bottom + kFeedbackAboveChip;
                if (flags & kVcoShown) y = std::max(y, vco->bounds.bottom + kFeedbackAboveCell);
                y = std::max(y, loopFilter->bounds.bottom + kFeedbackAboveCell);
                qw::Point c;
                // Terminal 1 was found before the offset, which moved it to x = horizontalAnchor,
                // so the result is not checked here.
                chip->FindTerminalPosition(1, c);
                // Dotted when the feedback comes from a separate VCO.
                int style = (flags & kVcoShown) ? qw::PenDot : qw::PenSolid;
                // Three wires: from chip terminal 1 to height y, along y to the start's x, then to
                // the start.
                AddWire(c, {horizontalAnchor, y}, style);
                AddWire({feedbackStart.x, y}, {horizontalAnchor, y}, style);
                AddWire({feedbackStart.x, y}, feedbackStart, style);
                // A feedback height above -10 shifts the whole sheet so that the wire sits at -10.
                // Cells placed later follow the chip, so they stay joined.
                if (y > kHighestFeedback) Offset({0, kHighestFeedback - y});
            } else {
                complete = false;
            }
        } else {
            complete = false;
        }
    }

    if (chip->FindTerminalPosition(20, p) && PlaceCell(*antenna, 1, p)) {
        placedCells |= kAntennaCell;
    } else {
        complete = false;
    }

    // The terminal marks stay visible on an incomplete sheet, where they show
    // what could not be joined.
    if (complete) OnViewCommand(ViewCommand::ShowTerminals, 0, nullptr);
    RecalcBounds();
    // Example: a left edge at 4 shifts the sheet right by 6. Offset moves the bounds as well, so
    // no recalculation follows.
    if (bounds.left < kLeftMargin) Offset({kLeftMargin - bounds.left, 0});
    return complete ? 1 : 0;
}

bool QorSchematic::IsCellShown(int cellBit) const {
    // A cell counts only if the last layout placed it and the flags still call for it. The chip,
    // crystal and antenna need only the placement bit.
    if (!(placedCells & cellBit)) return false;
    const bool filterShown = !(flags & kLoopFilterHidden);
    switch (cellBit) {
    case kLoopFilterCell:
        return filterShown;
    case kLockDetectCell:
        return filterShown && lockDetectType != 0;
    case kVcoCell:
        return filterShown && (flags & kVcoShown);
    default:
        return true;
    }
}

void QorSchematic::Draw(qw::DeviceContext& dc, bool erase) {
    // A shallow copy draws nothing. Erasing invalidates the bounds instead of painting over them.
    if (!ownsParts) return;
    if (erase) {
        ViewRequest::Invalidate(view, bounds);
        return;
    }
    // Cells are drawn in this order, then the wires over them.
    const std::pair<int, YASubSchematic*> order[] = {
        {kChipCell, chip.get()}, {kLoopFilterCell, loopFilter.get()}, {kLockDetectCell, lockDetect.get()},
        {kVcoCell, vco.get()},   {kCrystalCell, crystal.get()},       {kAntennaCell, antenna.get()}};
    for (const auto& [bit, cell] : order)
        if (IsCellShown(bit)) cell->Draw(dc, false);
    for (DrawObject* w = wires.head; w; w = w->next) w->Draw(dc, false);
    if (extentPending) {
        RecalcBounds();
        extentPending = false;
    }
}

void QorSchematic::DrawOutline(qw::DeviceContext& dc) {
    DrawHollowRectangle(dc, bounds, {qw::PenDot, 1, kDragOutlineColour});
}

int QorSchematic::CreateHandles(SelectionManager* selection, bool) {
    if (selection) AppendMoveHandle(*selection, *this, 1, {0, 0});
    return 1;
}

std::unique_ptr<DrawObject> QorSchematic::Clone(bool deep) const {
    auto copy = std::unique_ptr<QorSchematic>(new QorSchematic(*this));
    // A shallow copy, or a copy of a sheet that owns nothing, stays inert.
    if (!deep || !ownsParts) return copy;
    auto cloneCell = [](const std::unique_ptr<YASubSchematic>& cell) {
        return std::unique_ptr<YASubSchematic>(static_cast<YASubSchematic*>(cell->Clone(true).release()));
    };
    copy->chip = cloneCell(chip);
    copy->loopFilter = cloneCell(loopFilter);
    copy->vco = cloneCell(vco);
    copy->lockDetect = cloneCell(lockDetect);
    copy->crystal = cloneCell(crystal);
    copy->antenna = cloneCell(antenna);
    // Appending keeps the original's wire order. reloadedCells is not copied and layoutEnabled
    // stays false, so the deep copy never lays itself out.
    for (DrawObject* w = wires.head; w; w = w->next) copy->wires.Append(w->Clone(true).release());
    copy->placedCells = placedCells;
    copy->extentPending = extentPending;
    copy->ownsParts = true;
    return copy;
}

std::string QorSchematic::Dump(bool) const {
    return "!!!!!! PLL Schematic not yet described !!!!!!\n";
}

bool QorSchematic::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const qw::Rect& o = copy.bounds;
    // Moves this sheet so that its (left, top) matches the copy's: (150, -30) against (100, -10)
    // gives an offset of (50, -20). An unchanged position returns false and leaves the document
    // unmarked.
    if (o.left == bounds.left && o.top == bounds.top) return false;
    Offset({o.left - bounds.left, o.top - bounds.top});
    if (worksheet) worksheet->SetModifiedFlag(true);
    RecalcBounds();
    return true;
}

void QorSchematic::DragHandle(int handleType, qw::Point p) {
    if (handleType == 1) Offset({p.x - bounds.left, p.y - bounds.top});
}

void QorSchematic::MoveHandle(int handleType, qw::Point p) {
    DragHandle(handleType, p);
    RecalcBounds();
}

void QorSchematic::Offset(qw::Size delta) {
    if (ownsParts) {
        for (DrawObject* w = wires.head; w; w = w->next) w->Offset(delta);
        chip->Offset(delta);
        // The filter and VCO move only when the flags show them, while the lock-detect cell moves
        // whatever its type.
        if (!(flags & kLoopFilterHidden)) loopFilter->Offset(delta);
        if (flags & kVcoShown) vco->Offset(delta);
        lockDetect->Offset(delta);
        crystal->Offset(delta);
        antenna->Offset(delta);
    }
    bounds = qw::OffsetRect(bounds, delta.cx, delta.cy);
}

void QorSchematic::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (handleType != 1 || !out || count < 1) return;
    out[0] = {bounds.left, bounds.top};
    if (count > 1) out[1] = {bounds.right, bounds.bottom};
}

void QorSchematic::SetView(CYAView* newView) {
    view = newView;
    ForEachCell([&](YASubSchematic& cell) { cell.SetView(newView); });
    for (DrawObject* w = wires.head; w; w = w->next) w->SetView(newView);
}

int QorSchematic::OnViewCommand(int command, int value, const YADrawOptions* options) {
    ForEachCell([&](YASubSchematic& cell) { cell.OnViewCommand(command, value, options); });
    for (DrawObject* w = wires.head; w; w = w->next) w->OnViewCommand(command, value, options);
    return 0;
}

void QorSchematic::RecalcBounds() {
    if (!ownsParts) return;
    qw::Rect r{};
    // Starts from an empty rectangle. Wire and cell bounds are normalised first, since a wire may
    // run in either direction.
    for (DrawObject* w = wires.head; w; w = w->next) r = qw::UnionRect(r, qw::NormalizeRect(w->bounds));
    const std::pair<int, YASubSchematic*> cells[] = {
        {kChipCell, chip.get()}, {kLoopFilterCell, loopFilter.get()}, {kLockDetectCell, lockDetect.get()},
        {kVcoCell, vco.get()},   {kCrystalCell, crystal.get()},       {kAntennaCell, antenna.get()}};
    for (const auto& [bit, cell] : cells)
        if (IsCellShown(bit)) r = qw::UnionRect(r, qw::NormalizeRect(cell->bounds));
    bounds = r;
}

void QorSchematic::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::DesignSchematic);
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(lockDetectType);
        ar.WriteInt32(flags);
        ar.WriteString(chipCellName);
        ar.WriteString(loopFilterCellName);
        ar.WriteString(lockDetectCellName);
        ar.WriteString(antennaCellName);
        return;
    }
    // Older versions read as before; a newer one is refused.
    const int version = qw::ReadRecordVersion(ar, kRecordVersion, "design schematic record", 0);
    lockDetectType = ar.ReadInt32();
    // Records older than version 4 carry no flags, so they load with the VCO hidden and the filter
    // shown.
    flags = version >= 4 ? ar.ReadInt32() : 0;
    chipCellName = ar.ReadString();
    loopFilterCellName = ar.ReadString();
    lockDetectCellName = ar.ReadString();
    antennaCellName = ar.ReadString();
    // Only cells whose names differ from the ones just read are copied; then the sheet is laid out
    // again.
    LoadCells();
    Layout();
}
