/*
 * Checks SchematicComponent, which pairs a symbol chosen by component type with a designator label
 * and a value label. Tests follow the label anchors and alignments per type and pin orientation,
 * and the label boxes. They also cover a YAStringSource feeding the value label and asking a fake
 * ViewServices to repaint, handle moves, hiding, the archive records of each version, the text
 * form, deep copies and dumps. The last test cuts a stored record at every length and checks that
 * a failed read leaves the component as it was.
 */
#include "drawing/schematic_component.h"

#include "drawing/view_services.h"
#include "drawing/worksheet.h"
#include "drawing_test_support.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using drawtest::FontManagerScope;
using qw::Point;
using qw::Rect;

// Records what objects ask of their view.
class FakeViewServices : public ViewServices {
public:
    // Installs itself as the ViewServices instance while alive and clears the slot when destroyed.
    // It logs invalidated rectangles and menus, and hands out a recording context for measuring
    // unless measure is false.
    FakeViewServices() { ViewServices::SetInstance(this); }
    ~FakeViewServices() override { ViewServices::SetInstance(nullptr); }
    void InvalidateLogical(CYAView*, const Rect& rect) override { invalidated.push_back(rect); }
    void InvalidateAll(CYAView*) override { ++wholeView; }
    std::unique_ptr<qw::DeviceContext> CreateMeasuringContext(CYAView*) override {
        return measure ? std::make_unique<qw::RecordingContext>() : nullptr;
    }
    void TrackPopupMenu(CYAView*, Point, int menu) override { menus.push_back(menu); }

    bool measure = true;
    std::vector<Rect> invalidated;
    int wholeView = 0;
    std::vector<int> menus;
};

// Any non-null view pointer serves: objects never look inside it.
CYAView* AView() {
    // The address of a static int, the same on every call.
    static int token;
    return reinterpret_cast<CYAView*>(&token);
}

TEST(SchematicComponent, SymbolsFontsAndLabelAnchorsByType) {
    FontManagerScope fonts;
    struct Case {
        int type;
        const char* symbol; // the symbol's description, or none
        Point designator, value;
        int designatorRole, valueRole;
    };
    // Anchors at spacing 35 from the origin (0, 0): resistor (25, -55) and
    // (25, -90); capacitor (45, -69) and (45, -104); inductor (26, ...);
    // VCO (30, -140) and (30, -175); ground at its origin.
    const Case cases[] = {
        {0, nullptr, {0, 0}, {0, 0}, 30, 30},
        {1, "ResGraphic", {25, -55}, {25, -90}, 30, 30},
        {2, "CapGraphic", {45, -69}, {45, -104}, 30, 30},
        {3, "GndGraphic", {0, 0}, {0, 0}, 30, 30},
        {4, nullptr, {0, 0}, {0, 0}, 30, 30}, // no symbol serves type 4
        {5, "VCOGraphic", {30, -140}, {30, -175}, 30, 30},
        {9, "IndGraphic", {26, -55}, {26, -90}, 30, 30},
        {12, nullptr, {0, 0}, {0, 0}, 30, 30},
    };
    // Types 0, 4 and 12 build no symbol and leave both labels at the origin, yet every case gets a
    // font for each label and a bottom-aligned designator. A symbol is recognised by a name within
    // its description.
    for (const Case& c : cases) {
        SchematicComponent cpt(c.type);
        SCOPED_TRACE(c.type);
        if (c.symbol) {
            ASSERT_NE(cpt.symbol, nullptr);
            EXPECT_NE(cpt.symbol->Describe().find(c.symbol), std::string::npos);
        } else {
            EXPECT_EQ(cpt.symbol, nullptr);
        }
        EXPECT_EQ(cpt.designator.position, c.designator);
        EXPECT_EQ(cpt.value.position, c.value);
        ASSERT_TRUE(cpt.designator.font && cpt.value.font);
        EXPECT_EQ(cpt.designator.alignment, kLabelBottom);
    }
    // The variants: a VCO without its left lead, a ground of the bar alone.
    SchematicComponent vco(6), bar(8);
    EXPECT_EQ(static_cast<YAVCOGraphic&>(*vco.symbol).variant, 1);
    EXPECT_EQ(vco.symbol->GetRect(), (Rect{30, -70, 200, 70}));
    EXPECT_EQ(static_cast<YAGndGraphic&>(*bar.symbol).variant, 1);
    EXPECT_EQ(bar.symbol->GetRect(), (Rect{-17, -20, 17, 0}));
}

TEST(SchematicComponent, ChipPinLabelsFollowTheOrientation) {
    FontManagerScope fonts;
    // Roles 7 and 8 are 30 high: a label centred vertically on the pin moves
    // up by 15 and hangs from there.
    struct Case {
        int orientation;
        Point designator;
        int designatorAlign;
        Point value;
        int valueAlign;
    };
    // At orientation 0 the designator sits 10 left of the pin and 15 above its line at (90, 215),
    // right-aligned and hanging, while the value stands 10 to the right at (110, 200). The other
    // orientations put the labels on other sides with other alignments.
    const Case cases[] = {
        {0, {90, 215}, kLabelRight, {110, 200}, kLabelBottom},
        {1, {100, 190}, kLabelCentre, {110, 200}, kLabelBottom},
        {2, {110, 215}, kLabelLeft, {90, 200}, kLabelRight | kLabelBottom},
        {3, {100, 210}, kLabelCentre | kLabelBottom, {110, 200}, kLabelLeft},
    };
    SchematicComponent pin(7);
    ASSERT_EQ(pin.designator.font->height, 30);
    pin.Offset({100, 200}); // the labels move with the pin
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        if (c.orientation > 0) pin.ToggleHighlight(); // the Space key turns the pin a quarter
        EXPECT_EQ(pin.symbol->orientation, c.orientation);
        EXPECT_EQ(pin.designator.position, c.designator);
        EXPECT_EQ(pin.designator.alignment, c.designatorAlign);
        EXPECT_EQ(pin.value.position, c.value);
        EXPECT_EQ(pin.value.alignment, c.valueAlign);
    }
    // The fourth turn wraps the orientation back to 0.
    pin.ToggleHighlight();
    EXPECT_EQ(pin.symbol->orientation, 0);
}

TEST(SchematicComponent, LabelBoxesByAlignment) {
    // The recording context's text: 15 wide per character, 30 high, in the
    // 30-unit role fonts.
    FontManagerScope fonts;
    qw::RecordingContext dc;
    SchematicComponent cpt(0);
    struct Case {
        int alignment;
        Rect box;
    };
    const Case cases[] = {
        {kLabelLeft | kLabelBottom, {100, 50, 160, 80}},  // "10k " is 4 characters: 60 wide
        {kLabelLeft, {100, 20, 160, 50}},                 // hanging from the point
        {kLabelRight | kLabelBottom, {40, 50, 100, 80}},  // x - w .. x
        {kLabelCentre | kLabelBottom, {70, 50, 130, 80}}, // x - w/2 .. x + w/2
    };
    // Each pass resets the text and position, so only the alignment differs between cases.
    for (const Case& c : cases) {
        cpt.value.SetText("10k ");
        cpt.value.position = {100, 50};
        cpt.value.alignment = c.alignment;
        cpt.value.UpdateBounds(dc);
        EXPECT_TRUE(cpt.value.boxValid);
        EXPECT_EQ(cpt.value.box, c.box) << c.alignment;
    }
    // An empty label is a point and offers no handle.
    cpt.designator.SetText("");
    cpt.designator.position = {7, 8};
    cpt.designator.UpdateBounds(dc);
    EXPECT_EQ(cpt.designator.box, (Rect{7, 8, 7, 8}));
    cpt.designator.SetText("R1");
    cpt.value.SetText("");
    // With the value empty, a type 0 component offers only the designator handle. A resistor with
    // both labels offers three, and none once selectable is 0.
    EXPECT_EQ(cpt.HandleTypes(), (std::vector<int>{SchematicComponent::kDesignatorHandle}));
    SchematicComponent resistor(1);
    resistor.designator.SetText("R1");
    resistor.value.SetText("10k");
    EXPECT_EQ(resistor.HandleTypes(), (std::vector<int>{1, 2, 3}));
    resistor.selectable = 0;
    EXPECT_TRUE(resistor.HandleTypes().empty());
}

TEST(SchematicComponent, ValueLabelShowsTheAttachedTextAndRepaints) {
    FontManagerScope fonts;
    FakeViewServices view;
    // A capacitor's value anchor is (45, -104). Once the view is set, repaint requests show up in
    // the fake services.
    auto cpt = std::make_unique<SchematicComponent>(2);
    cpt->designator.SetText("C1");
    cpt->SetView(AView());
    qw::RecordingContext dc;

    // A parameter's text source: attaching shows its text, a change relabels.
    YAStringSource source;
    source.SetText("1.5nF");
    // Attaching copies the source's current text into the label at once.
    source.AttachView(&cpt->value);
    EXPECT_EQ(cpt->value.GetText(), "1.5nF");
    cpt->Draw(dc, false);
    ASSERT_EQ(cpt->value.box, (Rect{45, -104, 120, -74})); // 5 characters of 15 at the anchor (45, -104)
    view.invalidated.clear();
    // Changing the source's text relabels the attached label, which measures itself through the
    // services' measuring context: 14 characters of 15 make 210, and the component's bounds widen
    // to match.
    source.SetText("2.2nF and more");
    EXPECT_EQ(cpt->value.text, "2.2nF and more");
    // Where the old text stood and the box of the new one are repainted.
    ASSERT_EQ(view.invalidated.size(), 2u);
    EXPECT_EQ(view.invalidated[0], (Rect{45, -104, 120, -74}));
    EXPECT_EQ(view.invalidated[1], (Rect{45, -104, 45 + 14 * 15, -74}));
    EXPECT_EQ(cpt->bounds.right, 45 + 14 * 15);
    // Labels are never edited in place and keep their owner's colour.
    EXPECT_EQ(cpt->value.SetTextColor(0xFF), 0);
    EXPECT_FALSE(cpt->value.CommitText("10nF"));
    EXPECT_EQ(cpt->value.text, "2.2nF and more");

    // Without a measuring context the box waits for the next drawing.
    view.measure = false;
    source.SetText("3.3nF");
    EXPECT_FALSE(cpt->value.boxValid);
    EXPECT_FALSE(cpt->AreBoundsValid());

    // A label that goes away leaves its source; a copy is attached to nothing.
    auto copy = cpt->Clone(true);
    // The copy's label names the copy as its owner, while the source still lists the original
    // label.
    EXPECT_EQ(source.views, &cpt->value);
    EXPECT_EQ(static_cast<SchematicComponent&>(*copy).value.source, nullptr);
    EXPECT_EQ(static_cast<SchematicComponent&>(*copy).value.owner, copy.get());
    // Destroying the component detaches its label, so the source's list empties.
    cpt.reset();
    EXPECT_EQ(source.views, nullptr);
    source.SetText("4.7nF"); // reaches nobody
}

// Destroying the source first clears the label's link to it but keeps the last text it gave.
TEST(SchematicComponent, SourceGoingFirstLeavesTheLabelAlone) {
    SchematicComponent cpt(1);
    {
        YAStringSource source;
        source.SetText("10k");
        source.AttachView(&cpt.value);
    }
    EXPECT_EQ(cpt.value.source, nullptr);
    EXPECT_EQ(cpt.value.text, "10k");
}

// Without a linking label the designator's text is the key. Setting one sets kHasLinkingLabel and
// takes over, and an empty one hands the key back to the designator.
TEST(SchematicComponent, LinkKeyIsTheLinkingLabelWhenThereIsOne) {
    SchematicComponent cpt(0);
    cpt.designator.SetText("X1");
    EXPECT_EQ(cpt.GetLinkKey(), "X1");
    cpt.SetLinkingLabel("Crystal");
    EXPECT_EQ(cpt.flags, SchematicComponent::kHasLinkingLabel);
    EXPECT_EQ(cpt.GetLinkKey(), "Crystal");
    cpt.SetLinkingLabel("");
    EXPECT_EQ(cpt.GetLinkKey(), "X1");
}

TEST(SchematicComponent, TheDesignatorDragsTheValueAlongAndTheSymbolTakesBothLabels) {
    SchematicComponent cpt(1);
    cpt.designator.SetText("R1");
    cpt.value.SetText("10k");
    // The designator drags the value along ...
    cpt.MoveHandle(SchematicComponent::kDesignatorHandle, {125, -25});
    EXPECT_EQ(cpt.designator.position, (Point{125, -25}));
    EXPECT_EQ(cpt.value.position, (Point{125, -60})); // (25, -90) moved by (100, 30)
    // ... the value label moves alone ...
    cpt.MoveHandle(SchematicComponent::kValueHandle, {0, 0});
    EXPECT_EQ(cpt.designator.position, (Point{125, -25}));
    EXPECT_EQ(cpt.value.position, (Point{0, 0}));
    // ... and the symbol takes both labels.
    cpt.MoveHandle(SchematicComponent::kSymbolHandle, {10, 20});
    EXPECT_EQ(cpt.symbol->origin, (Point{10, 20}));
    EXPECT_EQ(cpt.designator.position, (Point{135, -5}));
    EXPECT_EQ(cpt.value.position, (Point{10, 20}));
    EXPECT_EQ(cpt.SymbolGrabOffset(), (qw::Size{0, 10})); // origin - (left, top) of (10, 10, 110, 30)
    // The symbol handle answers the corners of the symbol's rectangle, here the resistor's (0,
    // -10, 100, 10) moved by (10, 20).
    Point corners[2];
    cpt.GetHandlePoints(SchematicComponent::kSymbolHandle, corners, 2);
    EXPECT_EQ(corners[0], (Point{10, 10}));
    EXPECT_EQ(corners[1], (Point{110, 30}));
}

// A hidden component emits no drawing calls at all. Shown again, it draws both labels as text and
// leaves its bounds valid.
TEST(SchematicComponent, DrawsNothingWhenHiddenAndRespectsLabelCommands) {
    FontManagerScope fonts;
    qw::RecordingContext dc;
    SchematicComponent cpt(1);
    cpt.designator.SetText("R1");
    cpt.value.SetText("10k");
    cpt.SetHidden(true);
    cpt.Draw(dc, false);
    EXPECT_TRUE(dc.Calls().empty());
    cpt.SetHidden(false);
    cpt.Draw(dc, false);
    EXPECT_EQ(dc.Calls("Text").size(), 2u);
    EXPECT_TRUE(cpt.AreBoundsValid());
    // Command 102 hides the value label, 100 both labels.
    cpt.OnViewCommand(ViewCommand::ShowValueLabel, 0, nullptr);
    dc.Clear();
    cpt.Draw(dc, false);
    ASSERT_EQ(dc.Calls("Text").size(), 1u);
    EXPECT_EQ(dc.Calls("Text")[0].text, "R1");
    cpt.OnViewCommand(ViewCommand::ShowComponentLabels, 0, nullptr);
    dc.Clear();
    cpt.Draw(dc, false);
    EXPECT_TRUE(dc.Calls("Text").empty());
    EXPECT_FALSE(dc.Calls().empty()); // the symbol still
}

TEST(SchematicComponent, ArchiveRecordsOfEveryVersion) {
    FontManagerScope fonts;
    SchematicComponent cpt(2);
    cpt.symbol->SetOrigin({100, -200});
    cpt.symbol->SetOrientation(1);
    cpt.designator.SetText("C3");
    cpt.value.SetText("330pF");
    cpt.value.visible = false;
    cpt.SetLinkingLabel("Cload");
    cpt.colour = 0x0000FF;
    cpt.scale = 0.5;

    // The record starts with the 16-bit type code 51, then a fixed int32 word, the component type,
    // the symbol origin, the orientation and the flags as int32 values. Labels and the rest follow
    // and are checked only by reading them back.
    std::vector<std::uint8_t> bytes = drawtest::Stored(cpt);
    std::vector<std::uint8_t> head;
    drawtest::Put16(head, 51);
    drawtest::Put32(head, 0x1000003);
    drawtest::Put32(head, 2);
    drawtest::Put32(head, 100);
    drawtest::Put32(head, -200);
    drawtest::Put32(head, 1);
    drawtest::Put32(head, 2); // flags: the linking label
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);

    // Reading back restores every field written and relinks the value label to the new component.
    // Bounds stay invalid until the next measure, while fonts are already resolved.
    auto loaded = drawtest::Loaded(bytes);
    ASSERT_NE(loaded, nullptr);
    auto& back = static_cast<SchematicComponent&>(*loaded);
    EXPECT_EQ(back.componentType, 2);
    EXPECT_EQ(back.symbol->origin, (Point{100, -200}));
    EXPECT_EQ(back.symbol->orientation, 1);
    EXPECT_EQ(back.GetLinkKey(), "Cload");
    EXPECT_EQ(back.colour, 0x0000FFu);
    EXPECT_EQ(back.scale, 0.5);
    EXPECT_EQ(back.designator.text, "C3");
    EXPECT_EQ(back.value.text, "330pF");
    EXPECT_FALSE(back.value.visible);
    EXPECT_EQ(back.value.owner, &back);
    EXPECT_FALSE(back.boundsValid);
    EXPECT_TRUE(back.value.font.has_value());

    // Version 1: the first int32 is the type; no flags, linking label,
    // colour or scale. A resistor at (5, 6), orientation 0, labels "R9", "".
    std::vector<std::uint8_t> v1;
    drawtest::Put16(v1, 51);
    drawtest::Put32(v1, 1);
    drawtest::Put32(v1, 5);
    drawtest::Put32(v1, 6);
    drawtest::Put32(v1, 0);
    for (const char* text : {"R9", ""}) {
        v1.push_back(static_cast<std::uint8_t>(std::string(text).size()));
        for (const char* c = text; *c; ++c) v1.push_back(static_cast<std::uint8_t>(*c));
        drawtest::Put32(v1, 7);
        drawtest::Put32(v1, 8);
        drawtest::Put32(v1, 1);
        drawtest::Put32(v1, 8);
    }
    // Fields absent from version 1 take their defaults: no flags, colour 0, scale 1.0, and the key
    // falls back to the designator "R9".
    auto old = drawtest::Loaded(v1);
    ASSERT_NE(old, nullptr);
    auto& first = static_cast<SchematicComponent&>(*old);
    EXPECT_EQ(first.componentType, 1);
    EXPECT_EQ(first.flags, 0u);
    EXPECT_EQ(first.GetLinkKey(), "R9");
    EXPECT_EQ(first.colour, 0u);
    EXPECT_EQ(first.scale, 1.0);
    EXPECT_EQ(first.designator.position, (Point{7, 8}));

    // A truncated record is the archive's failure.
    bytes.resize(bytes.size() - 3);
    EXPECT_THROW(drawtest::Loaded(bytes), qw::ArchiveError);
}

TEST(SchematicComponent, TextFormRoundTripAndFailures) {
    SchematicComponent cpt(1);
    cpt.symbol->SetOrigin({0, 0});
    cpt.designator.SetText("R1");
    const std::string text = drawtest::Text(cpt);
    EXPECT_EQ(text, "{51 3 1 {x:0,y:0}0 0 {0 }0 1 {{2 R1}{x:25,y:-55}1 8}{{0 }{x:25,y:-90}1 8}}");
    // Writing what was read back gives the identical string, so the form round-trips exactly.
    auto back = drawtest::FromText(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(drawtest::Text(*back), text);

    // Labels only: no origin or orientation; a pin's labels are placed anew.
    EXPECT_EQ(drawtest::Text(*drawtest::FromText("{51 3 0 2 {7 Crystal}255 0.75 {{2 X1}{x:-40,y:0}1 10}"
                                                 "{{5 26MHz}{x:-40,y:0}0 2}}")),
              "{51 3 0 2 {7 Crystal}255 0.75 {{2 X1}{x:-40,y:0}1 10}{{5 26MHz}{x:-40,y:0}0 2}}");
    // A pin's value label read at (0, 0) is placed anew beside its pin at (100, 200), 10 to the
    // right, as orientation 0 puts it.
    auto pin =
        drawtest::FromText("{51 3 7 {x:100,y:200}0 0 {0 }0 1 {{4 LD  }{x:0,y:0}1 8}{{1 9}{x:0,y:0}1 8}}");
    EXPECT_EQ(static_cast<SchematicComponent&>(*pin).value.position, (Point{110, 200}));

    EXPECT_EQ(
        drawtest::TextError("{51 3 1 {x:0,y:0}0 0 {0 }0 1 {{2 R1}{x:25,y:-55}1 8{{0 }{x:25,y:-90}1 8}}"),
        "cptText"); // a label without its brace
    EXPECT_EQ(
        drawtest::TextError("{51 3 1 {x:0,y:0}0 0 {0 }0 1 {{2 R1}{x:25,y:-55}1 8}{{0 }{x:25,y:-90}1 8}"),
        "cptText"); // the component without its brace
    // A scale of nan is refused as the component's failure, and a point missing its y value fails
    // the point part.
    EXPECT_EQ(drawtest::TextError("{51 3 1 {x:0,y:0}0 0 {0 }0 nan {{2 R1}{x:2,y:-5}1 8}{{0 }{x:2,y:-9}1 8}}"),
              "cptText");
    EXPECT_EQ(drawtest::TextError("{51 3 1 {x:0,y:}0 0 {0 }0 1 {{2 R1}{x:2,y:-5}1 8}{{0 }{x:2,y:-9}1 8}}"),
              "point");
}

// The clone owns its own symbol, so moving it by (50, 0) and relabelling it leaves the original
// untouched. AssignFrom then copies everything back, moving the inductor's designator from (26,
// -55) to (76, -55).
TEST(SchematicComponent, CopiesAreDeepAndAssignBack) {
    CYADoc sheet;
    SchematicComponent cpt(9);
    cpt.designator.SetText("L1");
    auto copy = cpt.Clone(true);
    auto& drag = static_cast<SchematicComponent&>(*copy);
    ASSERT_NE(drag.symbol.get(), cpt.symbol.get());
    EXPECT_FALSE(cpt.AssignFrom(drag, &sheet));
    EXPECT_FALSE(sheet.IsModified());
    drag.Offset({50, 0});
    drag.value.SetText("10nH");
    EXPECT_EQ(cpt.symbol->origin, (Point{0, 0}));
    EXPECT_TRUE(cpt.AssignFrom(drag, &sheet));
    EXPECT_TRUE(sheet.IsModified());
    EXPECT_EQ(cpt.symbol->origin, (Point{50, 0}));
    EXPECT_EQ(cpt.value.text, "10nH");
    EXPECT_EQ(cpt.designator.position, (Point{76, -55}));
}

TEST(SchematicComponent, DumpNamesTheKeyAndEveryPart) {
    SchematicComponent cpt(1);
    cpt.designator.SetText("R1");
    // Before any drawing the component and each label report invalid bounds, and the resistor
    // symbol shows its rectangle at the origin, (0, -10, 100, 10).
    EXPECT_EQ(cpt.Dump(false), "SchCpt  \"R1\"  BoundsInvalid\n"
                               "  B(0, 0, 0, 0) CptText: \"R1\" at (25, -55) Bounds_Invalid  Visible \n"
                               "  B(0, 0, 0, 0) CptText: \"\" at (25, -90) Bounds_Invalid  Visible \n"
                               "  B(0, -10, 100, 10) ResGraphic at (0, 0)\n");
}

} // namespace

// Serialize reads the record without its leading type code. Every prefix, from empty up to one
// byte short, must throw ArchiveError and leave the component's dump exactly as before.
TEST(SchematicComponent, ADamagedOrNewerRecordLeavesTheComponentAsItWas) {
    FontManagerScope fonts;
    SchematicComponent stored(2);
    stored.symbol->SetOrigin({100, -200});
    stored.designator.SetText("C3");
    stored.value.SetText("330pF");
    stored.SetLinkingLabel("Cload");
    stored.colour = 0x0000FF;
    stored.scale = 0.5;
    std::vector<std::uint8_t> bytes = drawtest::Stored(stored);
    bytes.erase(bytes.begin(), bytes.begin() + 2); // the type code belongs to the container

    SchematicComponent target(1);
    target.symbol->SetOrigin({7, 9});
    target.designator.SetText("R1");
    target.value.SetText("10k");
    const std::string before = target.Dump(false);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        qw::Archive in(part);
        EXPECT_THROW(target.Serialize(in), qw::ArchiveError) << cut;
        ASSERT_EQ(target.Dump(false), before) << cut;
    }

    // Version 4 is newer than this program writes: refused, not read as version 3.
    auto newer = bytes;
    // Only the first byte changes, to 4; the rest is the valid record.
    newer[0] = 0x04;
    qw::Archive later(newer);
    EXPECT_THROW(target.Serialize(later), qw::ArchiveError);
    EXPECT_EQ(target.Dump(false), before);

    // The full record reads and replaces the resistor with the stored capacitor's type, labels and
    // link key.
    qw::Archive whole(bytes);
    target.Serialize(whole);
    EXPECT_EQ(target.componentType, 2);
    EXPECT_EQ(target.designator.text, "C3");
    EXPECT_EQ(target.GetLinkKey(), "Cload");
}
