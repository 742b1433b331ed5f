/*
 * Tests the component symbol graphics: resistor, inductor, capacitor, ground, pin and VCO. Each
 * test places a symbol through SetOrigin and SetOrientation, then checks the rectangle it reports,
 * the calls it makes on a recording device context, its label anchors or its one-line description.
 * The expected numbers are worked out by hand from each symbol's geometry. Draw with a scale other
 * than 1 changes the rectangle the symbol keeps, so GetRect reflects the last drawing.
 */
#include "drawing/cpt_graphics.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

namespace {

using qw::Point;
using qw::Rect;

TEST(CptGraphics, ExtentsByKindAndOrientation) {
    // Hand-taken from each symbol's geometry with the origin at (100, 200).
    struct Case {
        const char* what;
        std::unique_ptr<YACptGraphic> g;
        int orientation;
        Rect rect;
    };
    // The variant has to be set before the case table takes ownership of this ground, so it is
    // made and changed ahead of the table.
    auto gndBar = std::make_unique<YAGndGraphic>();
    gndBar->variant = 1;
    // Worked case: a resistor at (100, 200) runs 100 to the right with 10 either side, giving
    // {100, 190, 200, 210}; turned once it runs 100 downward instead, giving {90, 200, 110, 300}.
    Case cases[] = {
        {"resistor 0", std::make_unique<YAResistorGraphic>(), 0, {100, 190, 200, 210}},
        {"resistor 1", std::make_unique<YAResistorGraphic>(), 1, {90, 200, 110, 300}},
        {"inductor 1", std::make_unique<YAInductorGraphic>(), 1, {90, 200, 110, 300}},
        {"capacitor 0", std::make_unique<YACapacitorGraphic>(), 0, {100, 183, 200, 217}},
        {"capacitor 1", std::make_unique<YACapacitorGraphic>(), 1, {83, 200, 117, 300}},
        {"ground down", std::make_unique<YAGndGraphic>(), 0, {83, 160, 117, 200}},
        {"ground right", std::make_unique<YAGndGraphic>(), 1, {100, 183, 140, 217}},
        {"bar only, down", std::move(gndBar), 0, {83, 180, 117, 200}}, // 20 deep instead of 40
        {"pin right", std::make_unique<YASchPinGraphic>(), 0, {100, 195, 150, 205}},
        {"pin up", std::make_unique<YASchPinGraphic>(), 1, {95, 200, 105, 250}},
        {"pin left", std::make_unique<YASchPinGraphic>(), 2, {50, 195, 100, 205}},
        {"VCO", std::make_unique<YAVCOGraphic>(), 0, {100, 130, 300, 270}},
    };
    // Origin and orientation are both set before GetRect, and each failure is labelled with the
    // case name.
    for (auto& c : cases) {
        c.g->SetOrigin({100, 200});
        c.g->SetOrientation(c.orientation);
        EXPECT_EQ(c.g->GetRect(), c.rect) << c.what;
    }
}

// A two-terminal symbol flips between two orientations, a pin steps through four, and the VCO's
// Rotate leaves it at 0.
TEST(CptGraphics, RotationCyclesAndCopyPlacement) {
    YAResistorGraphic r;
    r.Rotate();
    EXPECT_EQ(r.orientation, 1);
    r.Rotate();
    EXPECT_EQ(r.orientation, 0);
    YASchPinGraphic pin;
    // The fourth turn wraps the pin back to orientation 0, which i % 4 expects.
    for (int i = 1; i <= 4; ++i) {
        pin.Rotate();
        EXPECT_EQ(pin.orientation, i % 4);
    }
    YAVCOGraphic vco;
    vco.Rotate();
    EXPECT_EQ(vco.orientation, 0);

    // CopyPlacement returns false and leaves the rectangle alone when origin and orientation
    // already match; only a real change recomputes it.
    YACapacitorGraphic a, b;
    b.SetOrigin({10, 10});
    a.SetOrigin({10, 10});
    a.rect = {1, 2, 3, 4}; // to see whether it is recomputed
    EXPECT_FALSE(a.CopyPlacement(b));
    EXPECT_EQ(a.rect, (Rect{1, 2, 3, 4}));
    b.SetOrientation(1);
    EXPECT_TRUE(a.CopyPlacement(b));
    // A turned capacitor spans 17 either side and 100 down, so at (10, 10) it covers x -7..27 and
    // y 10..110.
    EXPECT_EQ(a.rect, (Rect{-7, 10, 27, 110}));
    // Move shifts the origin and the rectangle by the same offset.
    a.Move({5, -5});
    EXPECT_EQ(a.origin, (Point{15, 5}));
    EXPECT_EQ(a.rect, (Rect{-2, 5, 32, 105}));
}

// At scale 0.5 the VCO's 200 by 140 box halves to 100 by 70 around its line.
TEST(CptGraphics, VcoScalesItsOffsetsAndKeepsTheDrawnScale) {
    YAVCOGraphic vco;
    vco.SetOrigin({0, 0});
    qw::RecordingContext dc;
    vco.Draw(dc, 0, 0.5, false);
    EXPECT_EQ(vco.GetRect(), (Rect{0, -35, 100, 35}));
    EXPECT_EQ(vco.scale, 0.5);
    // Circle 15..85 by 35; sine arcs around x 50; leads 0-15 and 85-100.
    const std::vector<std::string> expect = {
        "Ellipse (15,35)-(85,-35)",
        "Arc (35,7)-(50,-7) (35,0) (50,0)",
        "Arc (50,7)-(65,-7) (65,0) (50,0)",
        "Line (0,0)-(15,0)",
        "Line (85,0)-(100,0)",
    };
    EXPECT_EQ(dc.Summary(), expect);
    vco.variant = 1; // no left lead
    // RecalcRect is needed after changing the variant; without the left lead the box starts at the
    // circle, 15 in.
    vco.RecalcRect();
    EXPECT_EQ(vco.GetRect(), (Rect{15, -35, 100, 35}));
}

// Draw selects a solid pen of width 1 in the given colour and restores the pen that was selected
// before.
TEST(CptGraphics, DrawingUsesASolidPenAndPutsTheOldOneBack) {
    YAResistorGraphic r;
    r.SetOrigin({0, 0});
    qw::RecordingContext dc;
    dc.SelectPen({qw::PenDot, 7, 0x111111});
    r.Draw(dc, 0x0000FF, 1.0, false);
    const std::vector<std::string> expect = {"Line (0,0)-(25,0)",     "Line (75,0)-(100,0)",
                                             "Line (25,10)-(25,-10)", "Line (25,-10)-(75,-10)",
                                             "Line (75,-10)-(75,10)", "Line (75,10)-(25,10)"};
    EXPECT_EQ(dc.Summary(), expect);
    EXPECT_EQ(dc.Calls()[0].pen, (qw::Pen{qw::PenSolid, 1, 0x0000FF}));
    EXPECT_EQ(dc.GetPen(), (qw::Pen{qw::PenDot, 7, 0x111111}));
    dc.Clear();
    // The outline is a hollow dotted rectangle in its own fixed colour, whatever colour is passed.
    r.DrawOutline(dc, 0x0000FF, 1.0);
    EXPECT_EQ(dc.Calls()[0].ToString(), "Rectangle (0,-10)-(100,10)");
    EXPECT_EQ(dc.Calls()[0].pen, (qw::Pen{qw::PenDot, 1, 0x4B86AD}));
    EXPECT_TRUE(dc.Calls()[0].brush.hollow);
    dc.Clear();
    // With the erase flag set the symbol paints in the system window colour.
    r.Draw(dc, 0x0000FF, 1.0, true);
    EXPECT_EQ(dc.Calls()[0].pen.colour, qw::SystemWindowColour());
}

TEST(CptGraphics, InductorArcsAndGroundOutline) {
    YAInductorGraphic ind;
    ind.SetOrigin({0, 0});
    qw::RecordingContext dc;
    ind.Draw(dc, 0, 1.0, false);
    auto arcs = dc.Calls("Arc");
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_EQ(arcs[0].ToString(), "Arc (25,10)-(46,-10) (43,-7) (26,0)");
    EXPECT_EQ(arcs[2].ToString(), "Arc (54,10)-(74,-10) (74,0) (60,-7)");

    YAGndGraphic gnd;
    gnd.SetOrigin({0, 0});
    dc.Clear();
    // The ground draws a 20 stem down from its origin, a 34 wide bar, then a triangle whose point
    // is 40 from the origin.
    gnd.Draw(dc, 0, 1.0, false);
    const std::vector<std::string> expect = {"Line (0,0)-(0,-20)", "Line (-17,-20)-(17,-20)",
                                             "Line (17,-20)-(0,-40)", "Line (0,-40)-(-17,-20)"};
    EXPECT_EQ(dc.Summary(), expect);
}

TEST(CptGraphics, LabelAnchorsAndDescriptions) {
    YAResistorGraphic r;
    r.SetOrigin({100, 200});
    // Anchors sit 25 right of the origin; the second is a further line height higher.
    EXPECT_EQ(r.LabelAnchor1(35), (Point{125, 145})); // 200 - 35 - 20
    EXPECT_EQ(r.LabelAnchor2(35), (Point{125, 110}));
    r.SetOrientation(1); // anchors ignore the orientation
    EXPECT_EQ(r.LabelAnchor1(35), (Point{125, 145}));
    YACapacitorGraphic c;
    c.SetOrigin({100, 200});
    EXPECT_EQ(c.LabelAnchor2(35), (Point{145, 96})); // 200 - 70 - 34
    YAVCOGraphic v;
    v.SetOrigin({0, 0});
    EXPECT_EQ(v.LabelAnchor1(35), (Point{30, -140}));
    EXPECT_EQ(v.LabelAnchor2(35), (Point{30, -175}));
    YAGndGraphic g;
    g.SetOrigin({4, 5});
    EXPECT_EQ(g.LabelAnchor2(35), (Point{4, 5}));
    EXPECT_EQ(r.Describe(), "  B(90, 200, 110, 300) ResGraphic at (100, 200)\n");
    // The ground's description shows its default downward box, {83, 160, 117, 200} at (100, 200),
    // shifted to the origin (4, 5).
    EXPECT_EQ(g.Describe(), "  B(-13, -35, 21, 5) GndGraphic at (4, 5)\n");
    // The clone keeps the VCO's origin and full-scale box.
    auto clone = v.Clone();
    EXPECT_EQ(clone->Describe(), "  B(0, -70, 200, 70) VCOGraphic at (0, 0)\n");
}

} // namespace
