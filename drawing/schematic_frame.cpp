/*
 * Shows a library circuit inside a rectangular frame, picked by the text of a string result. The
 * frame finds that result by name in its workbook, links to it, and copies the library cell of
 * that name into a cell it owns. The cell is kept centred in the frame. While the workbook's
 * set-up is still due, the name is held and SetLink binds it later. Recompute reloads the cell
 * when the result's text changes, and each reload increments updateCount.
 */
#include "drawing/schematic_frame.h"

#include "drawing/schematic_library.h"
#include "drawing/view_services.h"
#include "drawing/worksheet.h"
#include "framework/results.h"
#include "framework/workbook_doc.h"
#include "platform/record_version.h"

namespace {

// Written after the frame's own record; on reading, ReadRecordVersion checks the stored version
// against this one.
constexpr std::uint16_t kRecordVersion = 1;
// Handle types from this one on belong to the view, not to the frame.
constexpr int kFirstViewHandle = 20;

} // namespace

PlotSchematic::PlotSchematic(const YADrawOptions& options, const char* name)
    : YADrawRectangle(options), worksheet(options.worksheet), cell(std::make_unique<YASubSchematic>()),
      resultName(name ? name : "") {
    BindByName(worksheet ? worksheet->workbook : nullptr);
}

PlotSchematic::PlotSchematic(const PlotSchematic& other)
    : YADrawRectangle(other), YADataUser(), worksheet(other.worksheet),
      cell(std::make_unique<YASubSchematic>()), cellName(other.cellName), updateCount(other.updateCount),
      savedFrame(other.savedFrame), resultName(other.resultName), secondName(other.secondName),
      view(other.view) {
    // The copy gets a cell of its own, filled with the other frame's cell contents, so the two
    // frames never share one.
    cell->CopyFrom(*other.cell);
}

PlotSchematic::~PlotSchematic() = default;

void PlotSchematic::BindByName(CYAWorkbookDoc* workbook) {
    // Nothing happens without a workbook or a result name. While set-up is due, the workbook is
    // kept in pendingWorkbook for SetLink to bind later.
    if (!workbook || resultName.empty()) return;
    if (workbook->setUpDue) {
        pendingWorkbook = workbook;
        return;
    }
    BindResult(workbook->ResolvePath(resultName, nullptr));
}

bool PlotSchematic::BindResult(YAResult* named) {
    // Only a string result has a text to follow.
    auto* text =
        named && named->GetResultType() == YAResult::kString ? static_cast<YAStringResult*>(named) : nullptr;
    // Returns false for a missing or non-string result, and for the result already bound. A
    // repeated bind therefore adds no second link and leaves updateCount unchanged.
    if (!text || BoundResult() == text) return false;
    YADataLink::Connect(this, text, 0xFFFFFFFFu, 1);
    result = text;
    cellName = text->text;
    // The cell is loaded before the view is set, so the view reaches the freshly copied cell.
    LoadCell();
    cell->SetView(view);
    ++updateCount;
    return true;
}

YAStringResult* PlotSchematic::BoundResult() const {
    if (!result) return nullptr;
    // The result may have gone (its links go with it): only a standing link
    // proves that the pointer is still good.
    for (YADataLink* link = inputs; link; link = link->nextInUser)
        if (link->source == result) return result;
    return nullptr;
}

void PlotSchematic::LoadCell() {
    const YASchematicLib* library = YASchematicLib::Circuits();
    const YASubSchematic* source = library ? library->Find(cellName) : nullptr;
    // If there is no library or the name is missing from it, the cell keeps its previous contents.
    if (source) cell->CopyFrom(*source);
}

void PlotSchematic::UpdateFromResult() {
    YAStringResult* text = BoundResult();
    if (!text) return;
    cellName = text->text;
    LoadCell();
    cell->SetView(view);
    ++updateCount;
    RecalcBounds();
    InvalidateFrame(frame);
}

void PlotSchematic::Recompute(YARecalcManager*, int) {
    YAStringResult* text = BoundResult();
    // Reloads only when the text differs from the name last loaded.
    if (text && text->text != cellName) UpdateFromResult();
}

void PlotSchematic::SetLink(CYADoc* sheet) {
    if (sheet && !worksheet) worksheet = sheet;
    // A deferred workbook is bound first. Otherwise, an unbound frame binds through its
    // worksheet's workbook.
    if (pendingWorkbook) {
        CYAWorkbookDoc* workbook = pendingWorkbook;
        pendingWorkbook = nullptr;
        BindResult(workbook->ResolvePath(resultName, nullptr));
    } else if (!BoundResult() && worksheet && worksheet->workbook) {
        // A frame read from a record learns its workbook here.
        BindByName(worksheet->workbook);
    }
    RecalcBounds();
}

void PlotSchematic::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::SchematicFrame);
        StoreRecord(DrawTypeCode::SchematicFrame, ar);
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(0);
        ar.WriteString(resultName);
        ar.WriteString(secondName);
        ar.WriteInt32(penWidth);
        ar.WriteInt32(penStyle);
        ar.WriteUInt32(lineColour);
        return;
    }
    // Reading takes the rectangle's frame coordinates. It discards the rectangle's pen, because
    // the frame's own pen fields come later.
    ar.ReadUInt16(); // the rectangle's type code
    frame.left = ReadDrawCoordinate(ar, "frame");
    frame.top = ReadDrawCoordinate(ar, "frame");
    frame.right = ReadDrawCoordinate(ar, "frame");
    frame.bottom = ReadDrawCoordinate(ar, "frame");
    ar.ReadInt32(); // the rectangle's pen, replaced below
    ar.ReadInt32();
    ar.ReadUInt32();
    qw::ReadRecordVersion(ar, kRecordVersion, "schematic frame record");
    ar.ReadInt32(); // reserved
    resultName = ar.ReadString();
    secondName = ar.ReadString();
    penWidth = ReadDrawCoordinate(ar, "pen width");
    penStyle = ar.ReadInt32();
    lineColour = ar.ReadUInt32();
    RecalcBounds();
}

void PlotSchematic::Draw(qw::DeviceContext& dc, bool erase) {
    if (erase) {
        InvalidateFrame(frame);
        return;
    }
    cell->Draw(dc, false);
}

void PlotSchematic::DrawOutline(qw::DeviceContext& dc) {
    DrawHollowRectangle(dc, qw::NormalizeRect(frame), {qw::PenDot, 1, kDragOutlineColour});
}

int PlotSchematic::CreateHandles(SelectionManager* selection, bool placing) {
    YADrawRectangle::CreateHandles(selection, placing);
    // Returns 1 whatever the rectangle's handles do.
    return 1;
}

std::unique_ptr<DrawObject> PlotSchematic::Clone(bool) const {
    return std::unique_ptr<DrawObject>(new PlotSchematic(*this));
}

bool PlotSchematic::AssignFrom(const DrawObject& copy, CYADoc*) {
    const auto* other = dynamic_cast<const PlotSchematic*>(&copy);
    // Fails when the copy is not a frame or its style cannot be taken.
    if (!other || !TakeStyle(*other)) return false;
    RecalcBounds();
    return true;
}

void PlotSchematic::OnBoundsChanged(const DrawObject& copy, CYADoc*) {
    const auto* other = dynamic_cast<const PlotSchematic*>(&copy);
    // Repaints only when the frame moved; then both the old and the new frame are invalidated.
    if (!other || other->frame == frame) return;
    RecalcBounds();
    InvalidateFrame(other->frame);
    InvalidateFrame(frame);
}

bool PlotSchematic::HitTest(qw::Point p, int) const {
    return qw::PtInRect(bounds, p);
}

void PlotSchematic::SaveOrigin(int, qw::Point) {
    savedFrame = frame;
}

void PlotSchematic::DragHandle(int handleType, qw::Point p) {
    // Handle types from 20 up belong to the view, so the frame ignores them here and in
    // MoveHandle.
    if (handleType >= kFirstViewHandle) return;
    YADrawRectangle::DragHandle(handleType, p);
}

void PlotSchematic::MoveHandle(int handleType, qw::Point p) {
    DragHandle(handleType, p);
    if (handleType >= kFirstViewHandle) return;
    RecalcBounds();
    // Compares with the frame saved by SaveOrigin so that an unchanged frame is not repainted.
    if (frame != savedFrame) {
        InvalidateFrame(savedFrame);
        InvalidateFrame(frame);
    }
}

void PlotSchematic::SetView(CYAView* newView) {
    view = newView;
    cell->SetView(newView);
}

bool PlotSchematic::OnContextMenu(qw::Point screenPoint, CYAView* menuView) {
    ViewRequest::PopupMenu(menuView, screenPoint, kContextMenu);
    return true;
}

void PlotSchematic::RecalcBounds() {
    bounds = FrameBounds(frame);
    frame = qw::NormalizeRect(frame);
    const qw::Rect& c = cell->bounds;
    // The sums are done in 64 bits so they cannot overflow int. Example: frame (0,0,100,50) and
    // cell bounds (10,10,30,20) give centres (50,25) and (20,15), so the cell is offset by
    // (30,10).
    long long dx = (0LL + frame.right + frame.left) / 2 - (0LL + c.right + c.left) / 2;
    long long dy = (0LL + frame.bottom + frame.top) / 2 - (0LL + c.top + c.bottom) / 2;
    if (dx != 0 || dy != 0) cell->Offset({static_cast<int>(dx), static_cast<int>(dy)});
}

void PlotSchematic::InvalidateFrame(const qw::Rect& frameRect) const {
    // The worksheet's view is used when there is one, else the frame's own view.
    ViewRequest::Invalidate(worksheet && worksheet->view ? worksheet->view : view, frameRect);
}

bool PlotSchematic::ShowsNothingNow() const {
    // False when there is no worksheet.
    return worksheet && worksheet->IsHiddenNow();
}
