#pragma once
// Named schematic cells and their connection points. A cell (YASubSchematic)
// owns an ordered list of drawing objects (components, terminals, lines,
// polylines, texts, dots) and draws them in list order; a terminal
// (YASchTerminal) is a numbered point where the design schematic joins one
// cell to another.
//
// Cell record after the uint16 type code 55: counted string name, int32 child
// count, then each child's own record (uint16 type code first). Loading puts
// every child at the front, so a cell stored and loaded again holds its
// children in reverse order.
// Cell text form: {55 {4 Name}2 {child}{child}   (no closing brace)
//
// Terminal record after the uint16 type code 54: int32 x, y, half-size, id
// (visibility is not stored). Text form: {54 {x:0,y:0}15 -1 }

#include "drawing/draw_object.h"
#include "framework/containers.h"

#include <cstdint>
#include <string>

class ELStringView;

class YASchTerminal : public DrawObject {
public:
    // At (0, 0), half-size 15, no id (-1), visible.
    YASchTerminal();
    YASchTerminal(qw::Point position, int id);

    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::SchTerminal; }
    // The outline of its square in dark red, when visible.
    void Draw(qw::DeviceContext& dc, bool erase) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void MoveHandle(int handleType, qw::Point p) override;
    // Handle 1 moves the terminal to p.
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void SetHandlePoint(int handleType, qw::Point p) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    // 101: shown (value 1) or hidden (0).
    int OnViewCommand(int command, int value, const YADrawOptions* options) override;
    // The square of side twice the half-size around the position.
    void RecalcBounds() override;

    qw::Point position{};
    int halfSize = 15;
    int terminalId = -1;
    bool visible = true;

protected:
    YASchTerminal(const YASchTerminal&) = default;
};

class YASubSchematic : public DrawObject {
public:
    // The extent must be recomputed from the children at the next drawing.
    static constexpr std::int32_t kExtentPending = 0x8000;

    YASubSchematic();
    ~YASubSchematic() override;

    // Replaces the children by clones of the source's children, each put at
    // the front (so the copy holds them in reverse order), and takes the
    // source's name and flags; the extent is recomputed when the source's is
    // pending, else copied.
    void CopyFrom(const YASubSchematic& source);
    // The position of the first terminal with that id; false (and `out`
    // untouched) when there is none.
    bool FindTerminalPosition(int id, qw::Point& out) const;
    // The first component whose link key is `key` (exact, case-sensitive):
    // its value label, or none. The mode takes effect first:
    //   0 hide the component; 1 show it; other odd modes show it and, with
    //   bit 3 set, show the designator unless bit 2 and the value unless
    //   bit 1 is set (9 both, 11 designator only, 13 value only, 15 neither);
    //   even modes other than 0 change nothing.
    ELStringView* ShowComponent(const std::string& key, int mode);
    // Takes a child at the front of the list (drawn first).
    void Prepend(std::unique_ptr<DrawObject> child);
    // Takes a child at the end of the list (drawn last).
    void Append(std::unique_ptr<DrawObject> child);
    void DeleteChildren();

    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::SubSchematic; }
    bool AreBoundsValid() const override;
    void UpdateBounds(qw::DeviceContext& dc) override;
    void Draw(qw::DeviceContext& dc, bool erase) override;
    // Selected on its own, a cell is painted in full under a dotted outline,
    // as the design schematic is: drawn inverted, its wires would cancel
    // where they cross its terminals and symbols.
    int GetKind() const override { return kKindPaintedSolidWhenSelected; }
    void DrawOutline(qw::DeviceContext& dc) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    // The frame of the cell: bounds, name and flags; a deep clone also holds
    // clones of the children.
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void MoveHandle(int handleType, qw::Point p) override;
    // Handle 1 moves the cell so that its (left, top) comes to p.
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    void SetView(CYAView* view) override;
    int OnViewCommand(int command, int value, const YADrawOptions* options) override;
    // The union of the children's bounds; (0, 0, 0, 0) without children.
    void RecalcBounds() override;

    Slist<DrawObject> children;
    std::string name;
    std::int32_t flags = kExtentPending;

protected:
    // The frame only (see Clone).
    YASubSchematic(const YASubSchematic& other);
};
