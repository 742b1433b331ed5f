/*
 * Models a schematic part as an optional symbol graphic plus two text labels, a designator and a
 * value, and handles their drawing, dragging, hit testing and storage. Each ComponentText holds an
 * anchor, an alignment and a cached box, which is marked invalid whenever its text or layout
 * changes and is measured again with a device context by UpdateBounds, Draw or Refresh.
 * SchematicComponent builds its symbol from the component type, places the labels at symbol
 * anchors or pin positions, and unites the symbol rectangle with the valid label boxes into its
 * bounds. Records go to a versioned binary archive or a braced text form, and both readers end in
 * AfterRead.
 */
#include "drawing/schematic_component.h"

#include "drawing/selection.h"

#include "drawing/font_manager.h"
#include "drawing/view_services.h"
#include "drawing/worksheet.h"
#include "framework/text_forms.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/record_version.h"

#include <cctype>
#include <istream>
#include <ostream>

namespace {

constexpr const char* kTextWord = "cptText";
constexpr std::int32_t kVersionBase = 0x1000000;
constexpr int kRecordVersion = 3;
// Labels sit this far from the symbol's origin (LabelAnchor spacing).
constexpr int kLabelSpacing = 35;
// The dotted outline colour of selected objects.

// Font roles of the labels.
constexpr int kRoleRefDes = 5;
constexpr int kRoleValue = 6;
constexpr int kRolePinLabel = 7;
constexpr int kRolePinNumber = 8;

void SkipBlanks(std::istream& s) {
    while (std::isspace(s.peek())) s.get();
}

// The character is consumed whether or not it matches; a mismatch throws QLM_error carrying the
// given word.
void Expect(std::istream& s, char c, const char* word) {
    SkipBlanks(s);
    if (s.get() != c) throw QLM_error(word);
}

// A decimal floating-point number after optional white space, read without
// any locale: the characters that can form one, then a strict parse.
double ReadDouble(std::istream& s, const char* word) {
    SkipBlanks(s);
    std::string token;
    // Collects at most 64 number characters and stops at the first other one, leaving it unread,
    // so "1.5e3}" yields 1500 with the brace still waiting. An empty token, or one
    // ParseDoubleExact rejects, throws.
    while (token.size() < 64) {
        int c = s.peek();
        if (!(std::isdigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) break;
        token += static_cast<char>(s.get());
    }
    double v = 0;
    if (token.empty() || !qw::ParseDoubleExact(token, v)) throw QLM_error(word);
    return v;
}

// Returns null for types no symbol serves; the archive reader relies on this to know whether a
// record holds a symbol origin.
std::unique_ptr<YACptGraphic> MakeSymbol(int type) {
    switch (type) {
    case ComponentType::Resistor:
        return std::make_unique<YAResistorGraphic>();
    case ComponentType::Capacitor:
        return std::make_unique<YACapacitorGraphic>();
    case ComponentType::Ground:
        return std::make_unique<YAGndGraphic>();
    case ComponentType::VCO:
        return std::make_unique<YAVCOGraphic>();
    case ComponentType::VCOWithoutLead: {
        auto vco = std::make_unique<YAVCOGraphic>();
        // Changing the variant after construction needs RecalcRect so that the rectangle matches
        // the other shape.
        vco->variant = 1;
        vco->RecalcRect();
        return vco;
    }
    case ComponentType::ChipPin:
        return std::make_unique<YASchPinGraphic>();
    case ComponentType::GroundBar: {
        auto gnd = std::make_unique<YAGndGraphic>();
        gnd->variant = 1;
        gnd->RecalcRect();
        return gnd;
    }
    case ComponentType::Inductor:
        return std::make_unique<YAInductorGraphic>();
    default:
        return nullptr; // labels only (type 0, and types no symbol serves)
    }
}

} // namespace

// --- ComponentText ----------------------------------------------------------------

ComponentText::ComponentText(const ComponentText& other)
    : ELStringView(), owner(other.owner), text(other.text), position(other.position), font(other.font),
      alignment(other.alignment), colour(other.colour), box(other.box), boxValid(other.boxValid),
      visible(other.visible), drawnBox_(other.drawnBox_) {}

void ComponentText::SetText(const std::string& newText) {
    text = newText;
    boxValid = false;
}

// The fallback is built once, on first use, and shared by every label without a font of its own.
const qw::Font& ComponentText::FontToUse() const {
    static const qw::Font fallback = qw::DefaultGuiFont();
    return font ? *font : fallback;
}

void ComponentText::Refresh() {
    if (!visible || !owner || !owner->view) return;
    CYAView* view = owner->view;
    // The old drawn area is invalidated first, so the previous text is cleared even when the new
    // one is shorter.
    if (drawnBox_) ViewRequest::Invalidate(view, *drawnBox_);
    // The new text may be wider: measure it where the view can, so that its
    // whole box is repainted; otherwise the next drawing measures it.
    if (auto dc = ViewRequest::MeasuringContext(view)) {
        UpdateBounds(*dc);
        ViewRequest::Invalidate(view, box);
    } else {
        boxValid = false;
    }
    // The owner's bounds follow this box, which may have just become valid or invalid.
    owner->RecalcBounds();
}

void ComponentText::SetAnchor(qw::Point point, int placement) {
    position = point;
    alignment = 0;
    boxValid = false;
    // Bit 1 centres, or else bit 2 right-aligns. Bit 8 bottom-aligns, or else bit 4 adds half the
    // font height to y, which needs a font. So 6 gives right alignment with a lowered anchor, and
    // 9 gives centred, bottom-aligned text.
    if (placement & 1) {
        alignment = kLabelCentre;
    } else if (placement & 2) {
        alignment = kLabelRight;
    }
    if (placement & 8) {
        alignment += kLabelBottom;
    } else if ((placement & 4) && font) {
        position.y += font->height / 2;
    }
}

void ComponentText::Measure(qw::DeviceContext& dc) {
    // Empty text gets a zero-size box at the anchor and still counts as measured.
    if (text.empty()) {
        box = {position.x, position.y, position.x, position.y};
        boxValid = true;
        return;
    }
    qw::Size e = dc.GetTextExtent(text);
    // Wide integers keep the offsets from overflowing before the final narrowing.
    long long left = position.x, bottom = position.y;
    // Centre is tested in full before the right flag alone. An anchor at (100, 50) with a 40 by 12
    // extent, centred and not bottom-aligned, gives the box (80, 38, 120, 50).
    if ((alignment & kLabelCentre) == kLabelCentre) {
        left -= e.cx / 2;
    } else if (alignment & kLabelRight) {
        left -= e.cx;
    }
    // Text that is not bottom-aligned reaches from the anchor towards smaller y by its height.
    if (!IsBottomAligned()) bottom -= e.cy;
    box = qw::NormalizeRect({static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(left + e.cx),
                             static_cast<int>(bottom + e.cy)});
    boxValid = true;
}

void ComponentText::UpdateBounds(qw::DeviceContext& dc) {
    if (!visible) return;
    qw::Font old = dc.SelectFont(FontToUse());
    Measure(dc);
    dc.SelectFont(old);
}

void ComponentText::Draw(qw::Colour drawColour, qw::DeviceContext& dc, bool erase) {
    if (!visible) return;
    colour = drawColour;
    // Erasing redraws the text in the window colour over a transparent background.
    qw::Colour oldColour = dc.SetTextColor(erase ? qw::SystemWindowColour() : drawColour);
    qw::BkMode oldMode = dc.SetBkMode(qw::BkMode::Transparent);
    qw::Font oldFont = dc.SelectFont(FontToUse());
    unsigned oldAlign = dc.SetTextAlign(static_cast<unsigned>(alignment));
    if (!text.empty()) dc.TextOut(position, text);
    // The label's font is still selected here, so a box left invalid by Refresh or by a change
    // becomes valid at the next draw.
    if (!boxValid) Measure(dc);
    // drawnBox_ remembers what was painted, so Refresh can invalidate it after the text changes.
    drawnBox_ = box;
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
}

void ComponentText::DrawOutline(qw::DeviceContext& dc, qw::Point from) const {
    if (!visible) return;
    qw::Pen oldPen = dc.SelectPen({qw::PenDot, 1, kDragOutlineColour});
    qw::Brush oldBrush = dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle(box);
    dc.MoveTo(from);
    dc.LineTo(position);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

bool ComponentText::AssignFrom(const ComponentText& other) {
    // Every difference is detected before assigning. A visibility change alone counts as a change
    // but leaves the box valid, and font, colour and owner are not copied.
    const bool moved = position != other.position;
    const bool reworded = text != other.text || alignment != other.alignment;
    const bool shown = visible != other.visible;
    if (moved) Move({other.position.x - position.x, other.position.y - position.y});
    text = other.text;
    alignment = other.alignment;
    visible = other.visible;
    if (moved || reworded) boxValid = false;
    return moved || reworded || shown;
}

std::string ComponentText::Describe() const {
    return "  B" + RectToText(box) + " CptText: \"" + text + "\" at " + PointToText(position) +
           (boxValid ? " Bounds_Valid " : " Bounds_Invalid ") + (visible ? " Visible " : " Invisible ") +
           "\n";
}

void ComponentText::Move(qw::Size delta) {
    position = {position.x + delta.cx, position.y + delta.cy};
    // An invalid box is not shifted; it is measured again later from the new anchor.
    if (boxValid) box = qw::OffsetRect(box, delta.cx, delta.cy);
}

void ComponentText::Serialize(qw::Archive& ar) {
    // Stored order: text, x, y, visible as 0 or 1, then alignment; loading invalidates the box,
    // since the box itself is not stored.
    if (ar.IsStoring()) {
        ar.WriteString(text);
        ar.WriteInt32(position.x);
        ar.WriteInt32(position.y);
        ar.WriteInt32(visible ? 1 : 0);
        ar.WriteInt32(alignment);
    } else {
        text = ar.ReadString();
        position.x = ar.ReadInt32();
        position.y = ar.ReadInt32();
        visible = ar.ReadInt32() != 0;
        alignment = ar.ReadInt32();
        boxValid = false;
    }
}

// Copies only the fields Serialize reads, so this label's owner, font and colour stay as they are.
void ComponentText::TakeStoredFields(const ComponentText& read) {
    text = read.text;
    position = read.position;
    visible = read.visible;
    alignment = read.alignment;
    boxValid = false;
}

void ComponentText::WriteText(std::ostream& s) const {
    // Text form {text point visible alignment}, which ReadText reads back in the same order.
    s << '{';
    WriteStringText(text, s);
    WritePointText(position, s);
    DrawText::WriteInt(s, visible ? 1 : 0);
    s << ' ';
    DrawText::WriteInt(s, alignment);
    s << '}';
}

void ComponentText::ReadText(std::istream& s) {
    Expect(s, '{', kTextWord);
    ReadStringText(s, text);
    ReadPointText(position, s);
    visible = DrawText::ReadInt(s, kTextWord) != 0;
    alignment = DrawText::ReadInt(s, kTextWord);
    DrawText::ExpectClose(s, kTextWord);
    boxValid = false;
}

// --- SchematicComponent ---------------------------------------------------------------

SchematicComponent::SchematicComponent(int type) : componentType(type) {
    // The symbol comes first so the labels can be moved to its anchors. Fonts are set before pin
    // placement because SetAnchor needs the font height for placement bit 4.
    CreateSymbol();
    RecalcBounds();
    SetLabelFonts();
    if (componentType == ComponentType::ChipPin) PlacePinLabels();
}

SchematicComponent::SchematicComponent() = default;

SchematicComponent::SchematicComponent(const SchematicComponent& other)
    : DrawObject(other), componentType(other.componentType), flags(other.flags), colour(other.colour),
      scale(other.scale), linkingLabel(other.linkingLabel),
      symbol(other.symbol ? other.symbol->Clone() : nullptr), designator(other.designator),
      value(other.value), selectable(other.selectable), view(other.view), boundsValid(other.boundsValid) {
    // The copied labels still name the source as owner until they are pointed at this copy here.
    designator.owner = this;
    value.owner = this;
}

void SchematicComponent::CreateSymbol() {
    symbol = MakeSymbol(componentType);
    // Labels-only and pin components keep their label positions here; PlacePinLabels places pin
    // labels instead.
    if (!symbol || componentType == ComponentType::LabelsOnly || componentType == ComponentType::ChipPin)
        return;
    auto moveTo = [](ComponentText& label, qw::Point p) {
        // Moving by the difference, rather than setting the position, shifts a valid box along
        // with the anchor.
        label.Move({p.x - label.position.x, p.y - label.position.y});
    };
    moveTo(designator, symbol->LabelAnchor1(kLabelSpacing));
    moveTo(value, symbol->LabelAnchor2(kLabelSpacing));
}

void SchematicComponent::SetLabelFonts() {
    const YAFontManager* manager = YAFontManager::Instance();
    // Without a manager, or without a font for the role, the label gets no font and FontToUse
    // falls back to the default GUI font.
    auto fontOf = [&](int role) -> std::optional<qw::Font> {
        const qw::Font* f = manager ? manager->GetFont(role) : nullptr;
        if (f) return *f;
        return std::nullopt;
    };
    bool pin = componentType == ComponentType::ChipPin;
    designator.font = fontOf(pin ? kRolePinLabel : kRoleRefDes);
    value.font = fontOf(pin ? kRolePinNumber : kRoleValue);
}

void SchematicComponent::PlacePinLabels() {
    if (!symbol) return;
    const int ox = symbol->origin.x, oy = symbol->origin.y;
    // Orientations 0 to 3 put the designator 10 units towards smaller x, smaller y, larger x or
    // larger y of the origin. The value goes 10 units towards smaller x for 2 and larger x
    // otherwise, and any other orientation leaves both labels alone.
    switch (symbol->orientation) {
    case 0:
        designator.SetAnchor({ox - 10, oy}, 6);
        value.SetAnchor({ox + 10, oy}, 8);
        break;
    case 1:
        designator.SetAnchor({ox, oy - 10}, 1);
        value.SetAnchor({ox + 10, oy}, 8);
        break;
    case 2:
        designator.SetAnchor({ox + 10, oy}, 4);
        value.SetAnchor({ox - 10, oy}, 10);
        break;
    case 3:
        designator.SetAnchor({ox, oy + 10}, 9);
        value.SetAnchor({ox + 10, oy}, 0);
        break;
    default:
        break;
    }
}

void SchematicComponent::AfterRead() {
    designator.owner = this;
    value.owner = this;
    SetLabelFonts();
    if (componentType == ComponentType::ChipPin) PlacePinLabels();
    RecalcBounds();
    // RecalcBounds may have marked the bounds valid, but they are forced invalid so that the next
    // Draw recomputes them.
    boundsValid = false;
}

const std::string& SchematicComponent::GetLinkKey() const {
    // The linking label is used only while kHasLinkingLabel is set, and SetLinkingLabel keeps that
    // flag tied to a non-empty label.
    return (flags & kHasLinkingLabel) ? linkingLabel : designator.text;
}

void SchematicComponent::SetLinkingLabel(const std::string& label) {
    linkingLabel = label;
    if (label.empty()) {
        flags &= ~kHasLinkingLabel;
    } else {
        flags |= kHasLinkingLabel;
    }
}

void SchematicComponent::SetHidden(bool hidden) {
    if (hidden) {
        flags |= kHidden;
    } else {
        flags &= ~kHidden;
    }
}

void SchematicComponent::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::SchematicComponent);
        // kVersionBase + kRecordVersion is above 0xFFFFFF, which lets the reader tell it from the
        // bare type that starts a version-1 record.
        ar.WriteInt32(kVersionBase + kRecordVersion);
        ar.WriteInt32(componentType);
        // Origin and orientation are written only for a component with a symbol.
        if (symbol) {
            ar.WriteInt32(symbol->origin.x);
            ar.WriteInt32(symbol->origin.y);
            ar.WriteInt32(symbol->orientation);
        }
        ar.WriteUInt32(flags);
        ar.WriteString(linkingLabel);
        ar.WriteUInt32(colour);
        ar.WriteDouble(scale);
        designator.Serialize(ar);
        value.Serialize(ar);
        return;
    }
    // A first word above 0xFFFFFF carries the version; a smaller one is the
    // type of a version-1 record.
    std::int32_t first = ar.ReadInt32();
    int version = 1;
    int type = first;
    // 0x1000003 gives version 3, checked by CheckRecordVersion, while a first word of 5 means a
    // version-1 record of type 5.
    if (first > 0xFFFFFF) {
        version =
            qw::CheckRecordVersion(ar, first - kVersionBase, kRecordVersion, "schematic component record");
        type = ar.ReadInt32();
    }
    // Everything is read into locals and taken only once the whole record has
    // been read: a damaged record leaves the component as it was.
    const bool withSymbol = MakeSymbol(type) != nullptr;
    qw::Point origin{};
    int orientation = 0;
    if (withSymbol) {
        origin.x = ReadDrawCoordinate(ar, "component origin");
        origin.y = ReadDrawCoordinate(ar, "component origin");
        orientation = ar.ReadInt32();
    }
    std::uint32_t storedFlags = 0;
    std::string storedLabel;
    qw::Colour storedColour = qw::kBlack;
    double storedScale = 1.0;
    // Version-1 records lack flags and linking label; version 2 also lacks colour and scale, which
    // then stay black and 1.0.
    if (version >= 2) {
        storedFlags = ar.ReadUInt32();
        storedLabel = ar.ReadString();
    }
    if (version >= 3) {
        storedColour = ar.ReadUInt32();
        storedScale = ar.ReadDouble();
    }
    // The labels are read into copies, and only TakeStoredFields below moves their stored fields
    // across.
    ComponentText storedDesignator(designator);
    ComponentText storedValue(value);
    storedDesignator.Serialize(ar);
    storedValue.Serialize(ar);

    componentType = type;
    // CreateSymbol moves the labels to the default anchors, and TakeStoredFields then overwrites
    // their positions with the stored ones, so this order keeps the stored placement.
    CreateSymbol();
    if (symbol) {
        symbol->SetOrigin(origin);
        symbol->SetOrientation(orientation);
    }
    flags = storedFlags;
    linkingLabel = std::move(storedLabel);
    colour = storedColour;
    scale = storedScale;
    designator.TakeStoredFields(storedDesignator);
    value.TakeStoredFields(storedValue);
    AfterRead();
}

void SchematicComponent::WriteText(std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, DrawTypeCode::SchematicComponent);
    s << ' ';
    DrawText::WriteInt(s, kRecordVersion);
    s << ' ';
    DrawText::WriteInt(s, componentType);
    s << ' ';
    if (symbol) {
        WritePointText(symbol->origin, s);
        DrawText::WriteInt(s, symbol->orientation);
        s << ' ';
    }
    DrawText::WriteInt(s, flags);
    s << ' ';
    WriteStringText(linkingLabel, s);
    DrawText::WriteInt(s, colour);
    // The scale is written with FormatGeneral and read back by the locale-free ReadDouble.
    s << ' ' << qw::FormatGeneral(scale, 6) << ' ';
    designator.WriteText(s);
    value.WriteText(s);
    s << '}';
}

void SchematicComponent::ReadText(std::istream& s) {
    DrawText::ReadInt(s, kTextWord); // the record version; every version has this form
    componentType = DrawText::ReadInt(s, kTextWord);
    CreateSymbol();
    if (symbol) {
        qw::Point origin;
        ReadPointText(origin, s);
        symbol->SetOrigin(origin);
        symbol->SetOrientation(DrawText::ReadInt(s, kTextWord));
    }
    flags = DrawText::ReadUInt(s, kTextWord);
    ReadStringText(s, linkingLabel);
    colour = DrawText::ReadUInt(s, kTextWord);
    scale = ReadDouble(s, kTextWord);
    designator.ReadText(s);
    value.ReadText(s);
    DrawText::ExpectClose(s, kTextWord);
    AfterRead();
}

void SchematicComponent::ToggleHighlight() {
    if (!symbol) return;
    symbol->Rotate();
    // Pin labels follow the new orientation; other labels keep their places.
    if (componentType == ComponentType::ChipPin) PlacePinLabels();
    RecalcBounds();
}

bool SchematicComponent::AreBoundsValid() const {
    // A hidden label never holds back validity, since it is neither measured nor drawn.
    auto ready = [](const ComponentText& t) { return t.boxValid || !t.visible; };
    return boundsValid && ready(designator) && ready(value);
}

void SchematicComponent::UpdateBounds(qw::DeviceContext& dc) {
    designator.UpdateBounds(dc);
    value.UpdateBounds(dc);
    RecalcBounds();
}

void SchematicComponent::Draw(qw::DeviceContext& dc, bool erase) {
    if (IsHidden()) return;
    if (symbol) symbol->Draw(dc, colour, scale, erase);
    designator.Draw(colour, dc, erase);
    value.Draw(colour, dc, erase);
    // Drawing has just measured every visible label whose box was invalid, so the bounds can be
    // recomputed now.
    if (!boundsValid) RecalcBounds();
}

void SchematicComponent::DrawOutline(qw::DeviceContext& dc) {
    if (symbol) symbol->DrawOutline(dc, colour, scale);
    // The outline's lines run from the symbol origin, or from the designator anchor for a
    // component without a symbol.
    qw::Point from = symbol ? symbol->origin : designator.position;
    designator.DrawOutline(dc, from);
    value.DrawOutline(dc, from);
}

std::vector<int> SchematicComponent::HandleTypes() const {
    std::vector<int> types;
    if (!selectable) return types;
    // Without a symbol the designator takes the first handle, so the next line does not add it a
    // second time.
    types.push_back(symbol ? kSymbolHandle : kDesignatorHandle);
    if (designator.visible && !designator.text.empty() && symbol) types.push_back(kDesignatorHandle);
    if (value.visible && !value.text.empty()) types.push_back(kValueHandle);
    return types;
}

qw::Size SchematicComponent::SymbolGrabOffset() const {
    if (!symbol) return {};
    // An origin at (100, 100) with the rect's top-left at (80, 90) gives (20, 10).
    return {symbol->origin.x - symbol->rect.left, symbol->origin.y - symbol->rect.top};
}

// The outline serves as drag feedback in every case, also in a multiple
// selection, which makes no handles.
int SchematicComponent::CreateHandles(SelectionManager* selection, bool) {
    if (!selection || !selectable) return 1;
    for (int type : HandleTypes()) {
        // Each handle is the whole symbol or label, moving freely; the grab
        // offset takes its corner to the point a drag moves (the symbol's
        // origin, a label's anchor).
        qw::Size grab = SymbolGrabOffset();
        if (type != kSymbolHandle) {
            const ComponentText& label = type == kValueHandle ? value : designator;
            // A label's grab offset is its anchor minus its box's top-left, taken from the box as
            // last measured.
            grab = {label.position.x - label.box.left, label.position.y - label.box.top};
        }
        AppendMoveHandle(*selection, *this, type, grab);
    }
    return 1;
}

std::unique_ptr<DrawObject> SchematicComponent::Clone(bool) const {
    // The copy constructor clones the symbol and points the labels' owner at the new object.
    return std::unique_ptr<DrawObject>(new SchematicComponent(*this));
}

std::string SchematicComponent::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    s += qw::CFormat("SchCpt  \"%s\"  %s\n", GetLinkKey().c_str(),
                     boundsValid ? "BoundsValid" : "BoundsInvalid");
    s += designator.Describe();
    s += value.Describe();
    if (symbol) s += symbol->Describe();
    return s;
}

bool SchematicComponent::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const auto* other = dynamic_cast<const SchematicComponent*>(&copy);
    if (!other) return false;
    bool changed = false;
    // Symbol placement is compared only when both sides have a symbol.
    if (symbol && other->symbol) changed |= symbol->CopyPlacement(*other->symbol);
    changed |= designator.AssignFrom(other->designator);
    changed |= value.AssignFrom(other->value);
    changed |= flags != other->flags || linkingLabel != other->linkingLabel || scale != other->scale ||
               colour != other->colour;
    flags = other->flags;
    linkingLabel = other->linkingLabel;
    scale = other->scale;
    colour = other->colour;
    // view is copied but does not count as a change.
    view = other->view;
    // The bounds are marked invalid even when nothing changed, which leaves the next Draw to
    // recompute them; the worksheet's modified flag is set only on a change.
    boundsValid = false;
    if (changed) {
        if (worksheet) worksheet->SetModifiedFlag(true);
        RecalcBounds();
    }
    return changed;
}

bool SchematicComponent::HitTest(qw::Point p, int) const {
    // An unselectable component is hit only through its visible, measured labels.
    if (selectable && symbol && qw::PtInRect(symbol->GetRect(), p)) return true;
    auto inLabel = [&](const ComponentText& t) { return t.visible && t.boxValid && qw::PtInRect(t.box, p); };
    return inLabel(designator) || inLabel(value);
}

void SchematicComponent::DragHandle(int handleType, qw::Point p) {
    switch (handleType) {
    case kSymbolHandle: {
        if (!symbol) return;
        // Dragging the symbol carries both labels by the same offset, and dragging the designator
        // carries the value, while the value moves alone.
        qw::Size d{p.x - symbol->origin.x, p.y - symbol->origin.y};
        symbol->SetOrigin(p);
        designator.Move(d);
        value.Move(d);
        break;
    }
    case kDesignatorHandle: {
        qw::Size d{p.x - designator.position.x, p.y - designator.position.y};
        designator.Move(d);
        value.Move(d);
        break;
    }
    case kValueHandle:
        value.Move({p.x - value.position.x, p.y - value.position.y});
        break;
    default:
        break;
    }
}

void SchematicComponent::MoveHandle(int handleType, qw::Point p) {
    // DragHandle leaves the bounds as they were; they are recomputed here once the handle has
    // moved.
    DragHandle(handleType, p);
    RecalcBounds();
}

void SchematicComponent::Offset(qw::Size delta) {
    if (symbol) symbol->Move(delta);
    designator.Move(delta);
    value.Move(delta);
    RecalcBounds();
}

void SchematicComponent::SetHandlePoint(int handleType, qw::Point p) {
    // Value handles are ignored here, and the bounds are not recomputed.
    if (handleType == kSymbolHandle || handleType == kDesignatorHandle) DragHandle(handleType, p);
}

void SchematicComponent::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (!out || count < 1) return;
    qw::Rect r{};
    switch (handleType) {
    case kSymbolHandle:
        if (!symbol) return;
        r = symbol->GetRect();
        break;
    case kDesignatorHandle:
        r = designator.box;
        break;
    case kValueHandle:
        r = value.box;
        break;
    default:
        return;
    }
    // The first point is the top-left corner and the second, when asked for, the bottom-right.
    out[0] = {r.left, r.top};
    if (count > 1) out[1] = {r.right, r.bottom};
}

int SchematicComponent::OnViewCommand(int command, int v, const YADrawOptions*) {
    if (command == ViewCommand::ShowComponentLabels) {
        // Visibility changes here without invalidating the boxes or the bounds.
        designator.visible = v != 0;
        value.visible = v != 0;
    } else if (command == ViewCommand::ShowValueLabel) {
        value.visible = v != 0;
    }
    return 0;
}

void SchematicComponent::RecalcBounds() {
    // As the platform's union: an empty box (a label without text) adds nothing.
    std::optional<qw::Rect> r;
    if (symbol) r = symbol->GetRect();
    for (const ComponentText* t : {&designator, &value}) {
        // Unmeasured labels stay out of the union until they are measured.
        if (!t->boxValid) continue;
        r = r ? qw::UnionRect(*r, t->box) : t->box;
    }
    bounds = qw::NormalizeRect(r.value_or(qw::Rect{}));
    auto ready = [](const ComponentText& t) { return t.boxValid || !t.visible; };
    // Bounds count as valid only with a symbol, so a labels-only component has them recomputed at
    // every Draw.
    boundsValid = symbol && ready(designator) && ready(value);
}
