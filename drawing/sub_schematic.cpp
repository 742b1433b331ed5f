/*
 * Implements the schematic terminal and the schematic cell. A terminal is a position with a square
 * extent around it; it is stored in binary and text form and moved by its single handle. When a
 * drag copy is committed, AssignFrom copies the position and id back and marks the worksheet
 * modified. A cell owns its children, forwards drawing, view and offset calls to them, and takes
 * its extent from their union. After loading, the extent is marked pending and is recomputed at
 * the next Draw, once the children have drawn. For a selection, a deep Clone gives the drag copy;
 * AssignFrom moves the cell by the copy's change of (left, top).
 */
#include "drawing/sub_schematic.h"

#include "drawing/schematic_component.h"
#include "drawing/selection.h"
#include "drawing/worksheet.h"
#include "framework/text_forms.h"
#include "platform/errors.h"
#include "platform/numbers.h"

#include <cctype>
#include <istream>
#include <ostream>

namespace {

constexpr qw::Colour kTerminalColour = 128; // dark red

// A null worksheet is passed over, so AssignFrom can run without a document.
void MarkModified(CYADoc* worksheet) {
    if (worksheet) worksheet->SetModifiedFlag(true);
}

} // namespace

// --- YASchTerminal --------------------------------------------------------------------

YASchTerminal::YASchTerminal() {
    // With the defaults (0, 0) and half-size 15, the extent is (-15, -15, 15, 15).
    RecalcBounds();
}

YASchTerminal::YASchTerminal(qw::Point position, int id) : position(position), terminalId(id) {
    RecalcBounds();
}

// Example: position (100, 40) with half-size 15 gives (85, 25, 115, 55); normalising keeps the
// rectangle ordered even if the half-size is negative.
void YASchTerminal::RecalcBounds() {
    bounds = qw::NormalizeRect(
        {position.x - halfSize, position.y - halfSize, position.x + halfSize, position.y + halfSize});
}

// Loading starts at x, not at the type code that storing writes first; visibility is neither
// written nor read.
void YASchTerminal::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::SchTerminal);
        ar.WriteInt32(position.x);
        ar.WriteInt32(position.y);
        ar.WriteInt32(halfSize);
        ar.WriteInt32(terminalId);
    } else {
        position.x = ReadDrawCoordinate(ar, "terminal position");
        position.y = ReadDrawCoordinate(ar, "terminal position");
        halfSize = ReadDrawCoordinate(ar, "terminal size");
        terminalId = ar.ReadInt32();
        // The extent is not part of the record, so it is rebuilt from the loaded position and
        // half-size.
        RecalcBounds();
    }
}

void YASchTerminal::WriteText(std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, DrawTypeCode::SchTerminal);
    s << ' ';
    WritePointText(position, s);
    DrawText::WriteInt(s, halfSize);
    s << ' ';
    DrawText::WriteInt(s, terminalId);
    s << " }";
}

// The opening brace and type code are read by the caller before this runs; this reads the point,
// half-size, id and the closing brace.
void YASchTerminal::ReadText(std::istream& s) {
    const char* word = "SchTerm";
    ReadPointText(position, s);
    halfSize = DrawText::ReadInt(s, word);
    terminalId = DrawText::ReadInt(s, word);
    DrawText::ExpectClose(s, word);
    RecalcBounds();
}

void YASchTerminal::Draw(qw::DeviceContext& dc, bool erase) {
    if (!visible) return;
    // Erasing redraws the outline in the window colour. A hidden terminal draws nothing, erase
    // included.
    qw::Pen old = dc.SelectPen({qw::PenSolid, 1, erase ? qw::SystemWindowColour() : kTerminalColour});
    DrawRectangleEdges(dc, bounds);
    dc.SelectPen(old);
}

// One move handle over the square, grabbed at the position.
int YASchTerminal::CreateHandles(SelectionManager* selection, bool) {
    // The handle's point is the square's top-left, and DragHandle takes the centre. The offset
    // (position minus top-left, here (15, 15)) bridges the two: corner (85, 25) moves the centre
    // to (100, 40). One handle is reported even when no selection is given.
    if (selection)
        AppendMoveHandle(*selection, *this, 1, {position.x - bounds.left, position.y - bounds.top});
    return 1;
}

// The copy keeps every field, visibility included; `deep` makes no difference for a terminal.
std::unique_ptr<DrawObject> YASchTerminal::Clone(bool) const {
    return std::unique_ptr<DrawObject>(new YASchTerminal(*this));
}

std::string YASchTerminal::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    return s + "SchTerminal at " + PointToText(position) + " \n";
}

// Returns false when the copy is not a terminal or has the same position and id. The half-size and
// visibility of the copy are not taken over.
bool YASchTerminal::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const auto* other = dynamic_cast<const YASchTerminal*>(&copy);
    if (!other || (position == other->position && terminalId == other->terminalId)) return false;
    position = other->position;
    terminalId = other->terminalId;
    MarkModified(worksheet);
    RecalcBounds();
    return true;
}

// Only handle 1 moves; p becomes the centre, not the corner.
void YASchTerminal::DragHandle(int handleType, qw::Point p) {
    if (handleType != 1) return;
    position = p;
    RecalcBounds();
}

void YASchTerminal::MoveHandle(int handleType, qw::Point p) {
    DragHandle(handleType, p);
    RecalcBounds();
}

void YASchTerminal::SetHandlePoint(int handleType, qw::Point p) {
    DragHandle(handleType, p);
}

// Only handle 1 gives points: the top-left first, then the bottom-right if the caller has room for
// two.
void YASchTerminal::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (handleType != 1 || !out || count < 1) return;
    out[0] = {bounds.left, bounds.top};
    if (count > 1) out[1] = {bounds.right, bounds.bottom};
}

void YASchTerminal::Offset(qw::Size delta) {
    position = {position.x + delta.cx, position.y + delta.cy};
    RecalcBounds();
}

// Any nonzero value shows the terminal; every other command is ignored, and 0 is always returned.
int YASchTerminal::OnViewCommand(int command, int value, const YADrawOptions*) {
    if (command == ViewCommand::ShowTerminals) visible = value != 0;
    return 0;
}

// --- YASubSchematic -------------------------------------------------------------------

YASubSchematic::YASubSchematic() = default;

// Copies the frame only; the children are left out, so they are never shared between two lists.
YASubSchematic::YASubSchematic(const YASubSchematic& other)
    : DrawObject(other), name(other.name), flags(other.flags) {}

// The cell owns its children and deletes them with itself.
YASubSchematic::~YASubSchematic() {
    children.DeleteAll();
}

void YASubSchematic::DeleteChildren() {
    children.DeleteAll();
}

// A null child is ignored; the list takes ownership of the released pointer.
void YASubSchematic::Prepend(std::unique_ptr<DrawObject> child) {
    if (child) children.Prepend(child.release());
}

void YASubSchematic::Append(std::unique_ptr<DrawObject> child) {
    if (child) children.Append(child.release());
}

void YASubSchematic::CopyFrom(const YASubSchematic& source) {
    // The guard is needed because DeleteChildren would otherwise destroy the source's children
    // before they are cloned.
    if (&source == this) return;
    DeleteChildren();
    for (DrawObject* c = source.children.head; c; c = c->next) Prepend(c->Clone(true));
    name = source.name;
    flags = source.flags;
    if (source.flags & kExtentPending) {
        RecalcBounds();
    } else {
        bounds = source.bounds;
    }
}

bool YASubSchematic::FindTerminalPosition(int id, qw::Point& out) const {
    for (DrawObject* c = children.head; c; c = c->next) {
        if (c->GetTypeCode() != DrawTypeCode::SchTerminal) continue;
        // The type-code test just above is what the static cast relies on.
        const auto* t = static_cast<const YASchTerminal*>(c);
        if (t->terminalId != id) continue;
        out = t->position;
        return true;
    }
    return false;
}

ELStringView* YASubSchematic::ShowComponent(const std::string& key, int mode) {
    // Stops at the first matching component and returns its value label whatever the mode did;
    // without a match, nothing is changed.
    for (DrawObject* c = children.head; c; c = c->next) {
        if (c->GetTypeCode() != DrawTypeCode::SchematicComponent) continue;
        auto* cpt = static_cast<SchematicComponent*>(c);
        if (cpt->GetLinkKey() != key) continue;
        if (mode == 0) {
            cpt->SetHidden(true);
        } else if (mode & 1) {
            cpt->SetHidden(false);
            if (mode & 8) {
                cpt->designator.visible = (mode & 4) == 0;
                cpt->value.visible = (mode & 2) == 0;
            }
        }
        return &cpt->value;
    }
    return nullptr;
}

void YASubSchematic::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::SubSchematic);
        ar.WriteString(name);
        ar.WriteInt32(children.Count());
        // Children are written in list order; loading prepends them, which reverses that order.
        for (DrawObject* c = children.head; c; c = c->next) c->Serialize(ar);
        return;
    }
    name = ar.ReadString();
    DeleteChildren();
    // Each child's record holds at least its two-byte type code.
    int count = ar.ReadCount(1 << 24, 2, "cell child count");
    for (int i = 0; i < count; ++i) Prepend(LoadDrawObject(ar));
    // The extent found here may still miss texts that have not been measured, so it is also marked
    // pending for recomputation at the next Draw.
    RecalcBounds();
    flags |= kExtentPending;
}

void YASubSchematic::WriteText(std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, DrawTypeCode::SubSchematic);
    s << ' ';
    WriteStringText(name, s);
    DrawText::WriteInt(s, children.Count());
    s << ' ';
    // Children follow the count directly, and no closing brace is written for the cell itself.
    for (DrawObject* c = children.head; c; c = c->next) c->WriteText(s);
}

void YASubSchematic::ReadText(std::istream& s) {
    const char* word = "SubSchematic";
    ReadStringText(s, name);
    DeleteChildren();
    int count = DrawText::ReadInt(s, word);
    // A negative count is refused. Each child must begin with '{' after any whitespace, and an
    // unknown type code throws. Children read before a throw remain in the cell.
    if (count < 0) throw QLM_error(word);
    for (int i = 0; i < count; ++i) {
        while (std::isspace(s.peek())) s.get();
        if (s.peek() != '{') throw QLM_error(word);
        int code = ReadDrawObjectHeader(s);
        std::unique_ptr<DrawObject> child = CreateDrawObject(code);
        if (!child) throw QLM_error(word);
        child->ReadText(s);
        Prepend(std::move(child));
    }
    RecalcBounds();
    flags |= kExtentPending;
}

bool YASubSchematic::AreBoundsValid() const {
    // True for a cell with no children.
    for (DrawObject* c = children.head; c; c = c->next)
        if (!c->AreBoundsValid()) return false;
    return true;
}

void YASubSchematic::UpdateBounds(qw::DeviceContext& dc) {
    for (DrawObject* c = children.head; c; c = c->next) c->UpdateBounds(dc);
    RecalcBounds();
}

void YASubSchematic::Draw(qw::DeviceContext& dc, bool erase) {
    for (DrawObject* c = children.head; c; c = c->next) c->Draw(dc, erase);
    // The extent is recomputed once, after the children have drawn, and the flag is cleared. Later
    // draws keep the extent until a move, load or copy changes it.
    if (flags & kExtentPending) {
        RecalcBounds();
        flags &= ~kExtentPending;
    }
}

void YASubSchematic::DrawOutline(qw::DeviceContext& dc) {
    // The dotted rectangle of the cell's extent, drawn in the drag outline colour.
    DrawHollowRectangle(dc, bounds, {qw::PenDot, 1, kDragOutlineColour});
}

int YASubSchematic::CreateHandles(SelectionManager* selection, bool) {
    // The offset is zero because both the handle point and DragHandle use the cell's top-left.
    if (selection) AppendMoveHandle(*selection, *this, 1, {0, 0});
    return 1;
}

std::unique_ptr<DrawObject> YASubSchematic::Clone(bool deep) const {
    auto copy = std::unique_ptr<YASubSchematic>(new YASubSchematic(*this));
    // A deep copy (a selection's drag copy) takes clones of the children in
    // their order, so that it draws and copies what the cell draws.
    if (deep)
        for (DrawObject* c = children.head; c; c = c->next) copy->Append(c->Clone(true));
    // The copy keeps its children in the source's order; the copy constructor itself does not
    // clone them.
    return copy;
}

std::string YASubSchematic::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    s += "YASubSchematic \"" + name + "\"containing:\n";
    for (DrawObject* c = children.head; c; c = c->next) s += c->Dump(withBounds);
    return s;
}

bool YASubSchematic::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    // Only the top-left corners are compared, and the copy's type is not checked. Example: own
    // (10, 20) and copy (40, 25) shift every child by (30, 5).
    const qw::Rect& o = copy.bounds;
    if (o.left == bounds.left && o.top == bounds.top) return false;
    Offset({o.left - bounds.left, o.top - bounds.top});
    MarkModified(worksheet);
    RecalcBounds();
    return true;
}

void YASubSchematic::DragHandle(int handleType, qw::Point p) {
    // Example: bounds left 10, top 20 and p (50, 60) give an offset of (40, 40).
    if (handleType == 1) Offset({p.x - bounds.left, p.y - bounds.top});
}

void YASubSchematic::MoveHandle(int handleType, qw::Point p) {
    DragHandle(handleType, p);
    // After the move, the extent is rebuilt from the children rather than kept from the shifted
    // rectangle.
    RecalcBounds();
}

void YASubSchematic::Offset(qw::Size delta) {
    for (DrawObject* c = children.head; c; c = c->next) c->Offset(delta);
    // The children and the extent shift by the same delta, so the union stays consistent without
    // recomputing it.
    bounds = qw::OffsetRect(bounds, delta.cx, delta.cy);
}

void YASubSchematic::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (handleType != 1 || !out || count < 1) return;
    out[0] = {bounds.left, bounds.top};
    if (count > 1) out[1] = {bounds.right, bounds.bottom};
}

void YASubSchematic::SetView(CYAView* view) {
    for (DrawObject* c = children.head; c; c = c->next) c->SetView(view);
}

int YASubSchematic::OnViewCommand(int command, int value, const YADrawOptions* options) {
    // Each child sees the command, so ShowTerminals reaches the cell's terminals; the children's
    // results are ignored.
    for (DrawObject* c = children.head; c; c = c->next) c->OnViewCommand(command, value, options);
    return 0;
}

// As the platform's union: children with an empty extent (texts not yet
// measured) add nothing.
void YASubSchematic::RecalcBounds() {
    qw::Rect r{};
    // Example: children (0, 0, 10, 10) and (20, 5, 30, 15) give (0, 0, 30, 15).
    for (DrawObject* c = children.head; c; c = c->next) r = qw::UnionRect(r, qw::NormalizeRect(c->bounds));
    bounds = r;
}
