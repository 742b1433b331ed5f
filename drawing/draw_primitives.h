#pragma once
// The simple drawing objects: a straight line with optional arrow heads (the
// design schematic draws its wires with it), an open chain of straight
// segments, and a filled circle used as a junction dot.
//
// Records after the uint16 type code (int32 unless noted, colours uint32):
//   line (1)      start x, y, end x, y, flags, pen style, colour
//   polyline (2)  count, count points (x, y), pen width, pen style, colour
//   dot (10)      centre x, y, radius, colour
// Text forms after "{code ":
//   line          start end flags style colour}     {1 {x:0,y:0}{x:100,y:-50}1 0 0}
//   polyline      count points width style colour}  {2 2 {x:0,y:0}{x:5,y:5}1 0 0}
//   dot           centre radius colour }            {10 {x:10,y:-20}3 255 }

#include "drawing/draw_object.h"
#include "drawing/line2d.h"
#include "framework/containers.h"

#include <vector>

// Arrow-head bits of DrawLine::flags; the low 16 bits are the pen width.
constexpr int kArrowStart = 0x10000;
constexpr int kArrowEnd = 0x20000;
constexpr int kArrowMid = 0x40000;
constexpr int kArrowMidReversed = 0x80000;
constexpr int kArrowLarge = 0x100000;

class DrawLine : public DrawObject {
public:
    // An empty line for reading: width 1, black, solid.
    DrawLine();
    // A black line of width 1 without arrows (wires).
    DrawLine(qw::Point start, qw::Point end, int penStyle);

    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::Line; }
    void ToggleHighlight() override;
    void Draw(qw::DeviceContext& dc, bool erase) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    bool IsInsideRect(const qw::Rect& rect) const override;
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    bool HitTest(qw::Point p, int tolerance) const override;
    void MoveHandle(int handleType, qw::Point p) override;
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void SetHandlePoint(int handleType, qw::Point p) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    void RecalcBounds() override;

    // The three corners of each arrow head that `flags` asks for, tip first,
    // in the order start, end, midpoint, midpoint reversed. None when the two
    // ends coincide (the line has no direction).
    std::vector<std::vector<qw::Point>> ArrowHeads() const;

    qw::Point start{};
    qw::Point end{};
    int flags = 1;
    qw::Colour colour = qw::kBlack;
    int penStyle = qw::PenSolid;
    Line2d line;

protected:
    DrawLine(const DrawLine&) = default;
};

class DrawPolyLine : public DrawObject {
public:
    // One point at the origin, width 1, black, solid: an empty polyline for
    // reading (a polyline always has at least one point).
    DrawPolyLine();
    // Through the given points (at least one).
    explicit DrawPolyLine(const std::vector<qw::Point>& points, int penWidth = 1, int penStyle = qw::PenSolid,
                          qw::Colour colour = qw::kBlack);

    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::PolyLine; }
    void Draw(qw::DeviceContext& dc, bool erase) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    bool IsInsideRect(const qw::Rect& rect) const override;
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void MoveHandle(int handleType, qw::Point p) override;
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void SetHandlePoint(int handleType, qw::Point p) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    void RecalcBounds() override;

    // The most points a record or text form may hold.
    static constexpr int kMaxPoints = 1 << 20;

    Vector<qw::Point> points; // its size is the capacity
    int count = 1;            // points in use, 1 .. points.Size()
    int penWidth = 1;
    qw::Colour colour = qw::kBlack;
    int penStyle = qw::PenSolid;

protected:
    DrawPolyLine(const DrawPolyLine&) = default;

private:
    bool ValidIndex(int i) const { return i >= 0 && i < count; }
};

class DrawDot : public DrawObject {
public:
    DrawDot() = default;
    DrawDot(qw::Point centre, int radius, qw::Colour colour = qw::kBlack);

    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::Dot; }
    void Draw(qw::DeviceContext& dc, bool erase) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void MoveHandle(int handleType, qw::Point p) override;
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void SetHandlePoint(int handleType, qw::Point p) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    void RecalcBounds() override;

    qw::Point centre{};
    int radius = 0;
    qw::Colour colour = qw::kBlack;

protected:
    DrawDot(const DrawDot&) = default;
};
