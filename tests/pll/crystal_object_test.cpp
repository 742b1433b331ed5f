/*
 * Tests the crystal oscillator model ELOCrystalOsc. Its phase-noise model comes from xtalQL,
 * xtal1onFcnr and xtalPNFloor in the chip data, with xtalExp optional. Its frequency follows the
 * design plan or, on the divider-record path, the divider's reference. Its state round-trips
 * through version-2 archives and loads from version 1. The Crystal fixture parses the chip data
 * into the context, then shows and recomputes the object.
 */
#include "pll/crystal_object.h"

#include "framework/ini_text.h"
#include "framework/ranges.h"
#include "platform/archive.h"
#include "pll_design_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using plltest::Design;

struct Crystal : Design {
    explicit Crystal(const std::string& aux) {
        // Empty text leaves auxData untouched, so the oscillator finds no noise items.
        if (!aux.empty())
            context.auxData = plltest::ParseChipData(".model \"X\"\n" + aux + ".endmodel\n", templates);
        Show(osc, "Crystal");
        osc.Recompute(nullptr, 0);
    }
    ELOCrystalOsc osc{&doc.owner, context};
};

TEST(CrystalOscillator, NoiseModelFromTheChipData) {
    // f0 20 MHz, QL 10,000, exponent 2 (absent), corner 1 kHz, floor -150:
    // at 1 kHz 10 log10(2^2 x 2) - 150 = -140.97 dBc/Hz.
    Crystal c("xtalQL = 10000\nxtal1onFcnr = 1000\nxtalPNFloor = -150\n");
    c.context.plan.crystal = 20e6;
    // The crystal frequency is set after the fixture recomputed, so RefreshFromDesign is needed
    // for the model to use 20 MHz.
    c.osc.RefreshFromDesign();
    ASSERT_EQ(c.osc.noiseValid, 1);
    EXPECT_EQ(c.osc.exponent, 2.0);
    EXPECT_EQ(c.osc.frequency.value, 20e6);
    EXPECT_NEAR(c.osc.NoiseAt(1e3), 10 * std::log10(8.0) - 150, 1e-12);
    EXPECT_NEAR(c.osc.NoiseAt(1e3), -140.97, 5e-3);
    YALogarithmicRange offsets(10, 1e6, 5);
    Vector<double> curve;
    c.osc.FillCurve(offsets, curve);
    ASSERT_EQ(curve.Size(), offsets.GetCount());
    // The curve starts at the first offset of the range, 10 Hz.
    EXPECT_NEAR(curve[0], c.osc.NoiseAt(10), 1e-12);
}

TEST(CrystalOscillator, MissingItemsLeaveNoModel) {
    struct Case {
        const char* aux;
        double exponent;
    };
    // Each figure is read only while those before it were given; all three
    // are needed. The exponent is read on its own.
    for (const Case& c : {Case{"xtalQL = 10000\nxtalPNFloor = -150\n", 2.0},
                          Case{"xtal1onFcnr = 1000\nxtalPNFloor = -150\nxtalExp = 3\n", 3.0},
                          Case{"xtalQL = 0\nxtal1onFcnr = 1000\nxtalPNFloor = -150\n", 2.0}, Case{"", 2.0}}) {
        Crystal x(c.aux);
        EXPECT_EQ(x.osc.noiseValid, 0) << c.aux;
        EXPECT_EQ(x.osc.exponent, c.exponent) << c.aux;
        // Without a model, NoiseAt answers -200 while FillCurve writes -300 at every offset.
        EXPECT_EQ(x.osc.NoiseAt(1e3), -200.0);
        YALogarithmicRange offsets(10, 1e6, 5);
        Vector<double> curve;
        x.osc.FillCurve(offsets, curve);
        for (double v : curve) EXPECT_EQ(v, -300.0);
    }
}

TEST(CrystalOscillator, FrequencyFollowsThePlanOrTheDividerRecord) {
    Crystal c("");
    // With no plan crystal set, the fixture's design gives 10 MHz, shown read-only with the owner
    // icon.
    EXPECT_EQ(c.osc.frequency.value, 10e6);
    EXPECT_TRUE(c.osc.frequency.viewFlags & ELDouble::IconOwner);
    EXPECT_FALSE(c.osc.frequency.Has(ELDouble::Editable));
    EXPECT_EQ(c.osc.frequency.format, 0x2000073u);
    // On the divider-record path the frequency follows divider.reference and loses the owner icon.
    c.context.spec.designFlags |= DesignSpecification::DividerRecordPath;
    c.context.divider.reference = 26e6;
    c.osc.Recompute(nullptr, 0);
    EXPECT_EQ(c.osc.frequency.value, 26e6);
    EXPECT_FALSE(c.osc.frequency.viewFlags & ELDouble::IconOwner);
    // Nothing reloads without a design change.
    c.context.spec.changeFlags = 0;
    c.context.divider.reference = 13e6;
    c.osc.Recompute(nullptr, 1);
    EXPECT_EQ(c.osc.frequency.value, 26e6);
    EXPECT_EQ(c.context.CrystalOscHooks().frequency(), 26e6);

    // With automatic recalculation off, view ids 1, 2, 3 and 0x10001 are handled and the others
    // are not.
    c.doc.manager.autoRecalc = 0;
    for (int id : {1, 2, 3, 0x10001}) EXPECT_EQ(c.osc.UpdateFromView(id), 1) << id;
    for (int id : {0, 4, -1}) EXPECT_EQ(c.osc.UpdateFromView(id), 0) << id;
    // Only id 1 answers the owner-icon event.
    EXPECT_EQ(c.osc.HandleViewEvent(1, ELDouble::kEventOwnerIcon, 0), 1);
    EXPECT_EQ(c.osc.HandleViewEvent(2, ELDouble::kEventOwnerIcon, 0), 0);
}

TEST(CrystalOscillator, HandOffAndDesignFileRecord) {
    Crystal c("xtalQL = 20000\nxtal1onFcnr = 500\nxtalPNFloor = -155\nxtalExp = 2.5\n");
    SimpleIniFile ini;
    c.context.LinksOf(DesignContext::Model::CrystalOsc).writeProgrammingIni(ini);
    std::string text;
    ini.Render(text);
    // The hand-off writes only the crystal frequency in MHz under [PLL] and leaves no section
    // open.
    EXPECT_EQ(text, "\n[PLL]\nCrystalFreq=10.000000\n");
    EXPECT_EQ(ini.current, nullptr);

    qw::Archive out;
    c.osc.Serialize(out);
    const auto bytes = out.Bytes();
    // The 16-bit version 2 comes first, so byte 2 is the first item after it, the noise-valid
    // flag.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[2], 1); // noise valid
    Crystal back("");
    qw::Archive in(bytes);
    back.osc.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.osc.noiseValid, 1);
    EXPECT_EQ(back.osc.QL, 20000);
    EXPECT_EQ(back.osc.exponent, 2.5);
    EXPECT_EQ(back.osc.flickerCorner, 500);
    EXPECT_EQ(back.osc.floor, -155);
    EXPECT_EQ(back.osc.NoiseAt(1e3), c.osc.NoiseAt(1e3));

    // Version 1: no noise model until the next design change.
    qw::Archive old;
    // A version-1 stream holds only frequency, stability and startup time.
    old.WriteUInt16(1);
    c.osc.frequency.Serialize(old);
    c.osc.stability.Serialize(old);
    c.osc.startupTime.Serialize(old);
    qw::Archive oldIn(old.Bytes());
    back.osc.Serialize(oldIn);
    EXPECT_TRUE(oldIn.AtEnd());
    EXPECT_EQ(back.osc.noiseValid, 0);
    EXPECT_EQ(back.osc.NoiseAt(1e3), -200.0);
}

} // namespace
