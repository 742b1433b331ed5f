#pragma once
// A free text on a worksheet: one or more lines in one of the font roles,
// placed by an anchor point and alignment flags.
//
// Record after the uint16 type code: anchor x, y (int32), text (counted
// string), flags (int32), colour (uint32), font role (int32).
// Text form: {3 {x:10,y:20}{5 Hello}33 0 2}  (anchor, text, flags, colour, role).

#include "drawing/draw_object.h"

#include <optional>
#include <string>
#include <vector>

// Alignment and state flags of a text.
constexpr int kTextLeft = 0x1;             // starts at the anchor x (wins over centre and right)
constexpr int kTextCentre = 0x2;           // centred on the anchor x (wins over right)
constexpr int kTextRight = 0x4;            // ends at the anchor x
constexpr int kTextTop = 0x8;              // hangs below the anchor y (wins over middle and bottom)
constexpr int kTextMiddle = 0x10;          // block centred on the anchor y (wins over bottom)
constexpr int kTextBottom = 0x20;          // block stands on the anchor y
constexpr int kTextKept = 0x40;            // kept and copied, not used by the layout
constexpr int kTextSingleLine = 0x200;     // holds no line break
constexpr int kTextExtentPending = 0x8000; // bounds must be measured before drawing

class YADrawText : public DrawObject {
public:
    // Empty, at (0, 0), black, extent pending, role 2 without a font.
    YADrawText();
    // A text in a role of the application's font manager; the extent is
    // measured when it is first drawn.
    YADrawText(qw::Point anchor, std::string text, int flags, qw::Colour colour = qw::kBlack,
               int fontRole = 2);

    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::Text; }
    bool AreBoundsValid() const override { return (flags & kTextExtentPending) == 0; }
    // Measures the text in its font and sets the bounds.
    void UpdateBounds(qw::DeviceContext& dc) override;
    void Draw(qw::DeviceContext& dc, bool erase) override;
    void DrawOutline(qw::DeviceContext& dc) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    void MoveHandle(int handleType, qw::Point p) override;
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    int OnViewCommand(int command, int value, const YADrawOptions* options) override;

    // Sets the role and looks its font up in the application's font manager.
    void SetFontRole(int role);
    // The lines of a text: cut at "\n" and "\r", a run of breaks counting as
    // one break (a leading break gives an empty first line).
    static std::vector<std::string> SplitLines(const std::string& text);

    qw::Point anchor{};
    qw::Colour textColour = qw::kBlack;
    int flags = kTextExtentPending;
    std::string text;
    int fontRole = 2;
    std::optional<qw::Font> font; // the role's font; none: the default GUI font
    int lineHeight = 0;           // logical units; never shrinks

protected:
    YADrawText(const YADrawText&) = default;

private:
    const qw::Font& FontToUse() const;
    // The layout, with the text's font already selected.
    void Layout(qw::DeviceContext& dc);
};
