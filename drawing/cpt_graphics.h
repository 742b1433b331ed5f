#pragma once
// The symbols that schematic components draw: resistor, inductor, capacitor,
// ground, VCO and chip pin. Each knows its origin (where its first lead
// starts) and orientation, draws itself with plain lines, arcs and an
// ellipse, keeps its extent and says where the component's two labels go.
// Coordinates are worksheet logical units with y up.

#include "platform/gdi.h"

#include <memory>
#include <string>

class YACptGraphic {
public:
    YACptGraphic() = default;
    YACptGraphic& operator=(const YACptGraphic&) = delete;
    virtual ~YACptGraphic();

    // The operations in their fixed order.
    virtual void RecalcRect() = 0;
    virtual std::unique_ptr<YACptGraphic> Clone() const = 0;
    virtual void SetOrigin(qw::Point p);
    virtual void SetOrientation(int value);
    // "  B<rect> <Kind>Graphic at <origin>\n".
    virtual std::string Describe() const;
    // Where the reference-designator label and the value label go; components
    // ask with spacing 35. Neither depends on orientation or scale.
    virtual qw::Point LabelAnchor1(int spacing) const = 0;
    virtual qw::Point LabelAnchor2(int spacing) const = 0;
    virtual void Move(qw::Size delta);
    // The next orientation; nothing for kinds without orientations.
    virtual void Rotate() {}
    // A solid pen of width 1 in the colour (the window colour when erasing).
    // `scale` sizes the VCO only.
    virtual void Draw(qw::DeviceContext& dc, qw::Colour colour, double scale, bool erase);
    // The extent in a dotted pen, then the symbol.
    virtual void DrawOutline(qw::DeviceContext& dc, qw::Colour colour, double scale);
    virtual qw::Rect GetRect() const { return rect; }
    // Takes origin and orientation from another symbol; whether either changed.
    virtual bool CopyPlacement(const YACptGraphic& other);

    int orientation = 0;
    qw::Point origin{};
    qw::Rect rect{}; // normalised

protected:
    YACptGraphic(const YACptGraphic&) = default;
    virtual const char* KindName() const = 0;
    // The lines, arcs and ellipse, with the pen already selected.
    virtual void DrawShape(qw::DeviceContext& dc) = 0;
    void Line(qw::DeviceContext& dc, int x0, int y0, int x1, int y1) const;
};

// Orientation 0 horizontal, 1 vertical; 100 long, body 50 x 20.
class YAResistorGraphic : public YACptGraphic {
public:
    YAResistorGraphic() { RecalcRect(); }
    void RecalcRect() override;
    std::unique_ptr<YACptGraphic> Clone() const override;
    qw::Point LabelAnchor1(int s) const override { return {origin.x + 25, origin.y - s - 20}; }
    qw::Point LabelAnchor2(int s) const override { return {origin.x + 25, origin.y - 2 * s - 20}; }
    void Rotate() override;

protected:
    const char* KindName() const override { return "Res"; }
    void DrawShape(qw::DeviceContext& dc) override;
};

// Orientation 0 horizontal, 1 vertical; 100 long, three loops of diameter 20.
class YAInductorGraphic : public YACptGraphic {
public:
    YAInductorGraphic() { RecalcRect(); }
    void RecalcRect() override;
    std::unique_ptr<YACptGraphic> Clone() const override;
    qw::Point LabelAnchor1(int s) const override { return {origin.x + 26, origin.y - s - 20}; }
    qw::Point LabelAnchor2(int s) const override { return {origin.x + 26, origin.y - 2 * s - 20}; }
    void Rotate() override;

protected:
    const char* KindName() const override { return "Ind"; }
    void DrawShape(qw::DeviceContext& dc) override;
};

// Orientation 0 horizontal, 1 vertical; plates 34 long and 10 apart.
class YACapacitorGraphic : public YACptGraphic {
public:
    YACapacitorGraphic() { RecalcRect(); }
    void RecalcRect() override;
    std::unique_ptr<YACptGraphic> Clone() const override;
    qw::Point LabelAnchor1(int s) const override { return {origin.x + 45, origin.y - s - 34}; }
    qw::Point LabelAnchor2(int s) const override { return {origin.x + 45, origin.y - 2 * s - 34}; }
    void Rotate() override;

protected:
    const char* KindName() const override { return "Cap"; }
    void DrawShape(qw::DeviceContext& dc) override;
};

// Orientation 0 down, 1 right, 2 up, 3 left. The variant is the bar alone
// (20 deep instead of 40).
class YAGndGraphic : public YACptGraphic {
public:
    YAGndGraphic() { RecalcRect(); }
    void RecalcRect() override;
    std::unique_ptr<YACptGraphic> Clone() const override;
    qw::Point LabelAnchor1(int) const override { return origin; }
    qw::Point LabelAnchor2(int) const override { return origin; }
    void Rotate() override;

    int variant = 0; // 0 ground, 1 bar only

protected:
    const char* KindName() const override { return "Gnd"; }
    void DrawShape(qw::DeviceContext& dc) override;
};

// A circle with a sine in it and two leads, 200 long at scale 1; it does not
// turn. The variant has no left lead.
class YAVCOGraphic : public YACptGraphic {
public:
    YAVCOGraphic() { RecalcRect(); }
    void RecalcRect() override;
    std::unique_ptr<YACptGraphic> Clone() const override;
    qw::Point LabelAnchor1(int s) const override { return {origin.x + 30, origin.y - 2 * s - 70}; }
    qw::Point LabelAnchor2(int s) const override { return {origin.x + 30, origin.y - 3 * s - 70}; }
    // A scale different from the stored one is stored first and the extent
    // recomputed.
    void Draw(qw::DeviceContext& dc, qw::Colour colour, double scale, bool erase) override;

    double scale = 1.0;
    int variant = 0; // 1: without the left lead

protected:
    const char* KindName() const override { return "VCO"; }
    void DrawShape(qw::DeviceContext& dc) override;

private:
    // n times the scale, truncated towards zero.
    int S(int n) const;
};

// A chip pin: a lead 50 long; orientation 0 right, 1 up, 2 left, 3 down. Its
// labels are placed by the component.
class YASchPinGraphic : public YACptGraphic {
public:
    YASchPinGraphic() { RecalcRect(); }
    void RecalcRect() override;
    std::unique_ptr<YACptGraphic> Clone() const override;
    qw::Point LabelAnchor1(int) const override { return {0, 0}; }
    qw::Point LabelAnchor2(int) const override { return {0, 0}; }
    void Rotate() override;

protected:
    const char* KindName() const override { return "Pin"; }
    void DrawShape(qw::DeviceContext& dc) override;
};
