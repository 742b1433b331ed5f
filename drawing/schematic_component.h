#pragma once
// One component placed on a schematic: a symbol (resistor, capacitor,
// inductor, ground, VCO, chip pin, or none) and two labels, the reference
// designator ("R1") and the value or part number ("10k"). Model objects find a
// component by its link key (the linking label when it has one, else the
// designator's text) and attach a parameter's display text to the value label,
// so that the label always shows the parameter's current value.
//
// Component types: 0 labels only, 1 resistor, 2 capacitor, 3 ground, 5 VCO,
// 6 VCO without its left lead, 7 chip pin, 8 ground bar, 9 inductor; any other
// type (read from a file) has no symbol and is treated as type 0.
//
// Archive record after the uint16 type code 51 (little-endian):
//   int32 0x1000003 (version 3), int32 type,
//   [int32 origin x, y, int32 orientation   only with a symbol]
//   uint32 flags, counted string linking label, uint32 colour, double scale,
//   designator label, value label
// where a label is: counted string text, int32 x, y, int32 visible,
// int32 alignment. A first int32 of at most 0xFFFFFF is the type of a
// version-1 record (no flags, linking label, colour and scale).
// Text form: {51 3 1 {x:0,y:0}0 0 {0 }0 1 {{2 R1}{x:25,y:-55}1 8}{{0 }{x:25,y:-90}1 8}}

#include "drawing/cpt_graphics.h"
#include "drawing/draw_object.h"
#include "framework/data_flow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SchematicComponent;

// Component types, as stored in the record; a type not named here has no
// symbol and shows its labels only.
namespace ComponentType {
constexpr int LabelsOnly = 0;
constexpr int Resistor = 1;
constexpr int Capacitor = 2;
constexpr int Ground = 3;
constexpr int VCO = 5;
constexpr int VCOWithoutLead = 6; // the VCO without its left lead
constexpr int ChipPin = 7;
constexpr int GroundBar = 8;
constexpr int Inductor = 9;
} // namespace ComponentType

// Label alignment: the platform's text-alignment flags.
constexpr int kLabelLeft = 0;
constexpr int kLabelRight = 2;
constexpr int kLabelCentre = 6;
constexpr int kLabelBottom = 8; // the reference point is at the bottom of the text

// A component's label: a string view that a parameter's display text can be
// attached to. Labels are never edited in place.
class ComponentText : public ELStringView {
public:
    explicit ComponentText(SchematicComponent* owner = nullptr) : owner(owner) {}
    // A copy is not attached to any source; its owner is set by the component.
    ComponentText(const ComponentText& other);
    ComponentText& operator=(const ComponentText&) = delete;

    // Replaces the text; the box must be measured again.
    void SetText(const std::string& newText) override;
    std::string GetText() override { return text; }
    // Repaints a visible label in the owner's view: where it was last drawn
    // and the box of its new text are invalidated.
    void Refresh() override;
    // A label keeps its owner's colour.
    int SetTextColor(std::uint32_t) override { return 0; }
    // Labels are never edited in place: nothing to commit, no message to show.
    bool CommitText(const std::string&) override { return false; }
    void ShowMessageBox(const std::string&) override {}

    // Places the label at a point. Placement bits: 0 centred, else 1 right
    // aligned (else left); 3 reference point at the bottom of the text;
    // without bit 3, bit 2 centres the text vertically on the point.
    void SetAnchor(qw::Point point, int placement);
    // Measures the box with the label's font selected (nothing when hidden).
    void UpdateBounds(qw::DeviceContext& dc);
    void Draw(qw::Colour drawColour, qw::DeviceContext& dc, bool erase);
    // The dotted box and a line from `from` to the label's position.
    void DrawOutline(qw::DeviceContext& dc, qw::Point from) const;
    // Takes position, text, alignment and visibility; whether anything changed.
    bool AssignFrom(const ComponentText& other);
    // "  B(l, t, r, b) CptText: \"text\" at (x, y) Bounds_Valid  Visible \n"
    std::string Describe() const;
    void Move(qw::Size delta);
    bool IsBottomAligned() const { return (alignment & kLabelBottom) != 0; }

    void Serialize(qw::Archive& ar);
    // Takes the stored fields (text, position, visibility, alignment) of a
    // label read into a copy.
    void TakeStoredFields(const ComponentText& read);
    void WriteText(std::ostream& stream) const;
    void ReadText(std::istream& stream);

    SchematicComponent* owner;
    std::string text;
    qw::Point position{};
    std::optional<qw::Font> font; // none: the default GUI font
    int alignment = kLabelBottom;
    qw::Colour colour = qw::kBlack; // the colour of the last drawing
    qw::Rect box{};                 // normalised
    bool boxValid = false;
    bool visible = true;

private:
    const qw::Font& FontToUse() const;
    void Measure(qw::DeviceContext& dc);

    // Where the label was last drawn, so that a new text can paint it out.
    std::optional<qw::Rect> drawnBox_;
};

class SchematicComponent : public DrawObject {
public:
    // Flag bits.
    static constexpr std::uint32_t kHidden = 0x1;
    static constexpr std::uint32_t kHasLinkingLabel = 0x2;

    // Handle types.
    static constexpr int kSymbolHandle = 1;
    static constexpr int kDesignatorHandle = 2;
    static constexpr int kValueHandle = 3;

    // A new component: empty labels placed at the symbol's label anchors
    // (chip pins: beside the pin), in the font roles of the type.
    explicit SchematicComponent(int type);
    // An empty resistor without a symbol yet, for reading.
    SchematicComponent();

    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::SchematicComponent; }
    // A quarter turn of the symbol (the view's Space key while placing).
    void ToggleHighlight() override;
    bool AreBoundsValid() const override;
    void UpdateBounds(qw::DeviceContext& dc) override;
    void Draw(qw::DeviceContext& dc, bool erase) override;
    void DrawOutline(qw::DeviceContext& dc) override;
    // Adds a handle of each of HandleTypes to the selection; 1 when the
    // component offers handles, else 0 (and nothing added).
    int CreateHandles(SelectionManager* selection, bool placing) override;
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    bool HitTest(qw::Point p, int tolerance) const override;
    void MoveHandle(int handleType, qw::Point p) override;
    // 1: the symbol's origin goes to p, the labels follow; 2: the designator
    // goes to p and the value label follows; 3: the value label alone.
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void SetHandlePoint(int handleType, qw::Point p) override;
    // 1: the symbol's rectangle; 2: the designator's box; 3: the value's box
    // (as (left, top) and (right, bottom)).
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    void SetView(CYAView* newView) override { view = newView; }
    // 100: both labels shown (value 1) or hidden (0); 102: the value label.
    int OnViewCommand(int command, int value, const YADrawOptions* options) override;
    void RecalcBounds() override;

    // The handles a selection makes for the component, in order: the symbol
    // (or, without one, the designator label), then the designator label
    // (only beside a symbol) and the value label when they show text. All
    // move freely in x and y. Empty when the component cannot be selected.
    std::vector<int> HandleTypes() const;
    // Where the symbol's handle is grabbed: its origin minus the rectangle's
    // (left, top).
    qw::Size SymbolGrabOffset() const;

    // The linking label when the component has one, else the designator.
    const std::string& GetLinkKey() const;
    void SetLinkingLabel(const std::string& label);
    bool IsHidden() const { return (flags & kHidden) != 0; }
    void SetHidden(bool hidden);

    int componentType = ComponentType::Resistor;
    std::uint32_t flags = 0;
    qw::Colour colour = qw::kBlack;
    double scale = 1.0;
    std::string linkingLabel;
    std::unique_ptr<YACptGraphic> symbol;
    ComponentText designator{this};
    ComponentText value{this};
    int selectable = 1;
    CYAView* view = nullptr;
    bool boundsValid = false;

protected:
    SchematicComponent(const SchematicComponent& other);

private:
    // Builds the symbol of the type and moves the labels to its anchors.
    void CreateSymbol();
    void SetLabelFonts();
    void PlacePinLabels();
    // Owners, fonts and pin labels after reading.
    void AfterRead();
};
