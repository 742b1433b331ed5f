/*
 * Exercises the PLL model object against a fresh Design fixture in each case. A test sets the chip
 * record, the specification or the design rules in the fake context, constructs ELO_PLL on the
 * document's owner, shows it in the parameter list and calls Recompute(nullptr, 1) before checking
 * it. Results are read both from the object's fields and through the context: PllHooks(), PLL()
 * and the links of DesignContext::Model::PLL, whose writeProgrammingIni and serialize produce the
 * hand-off keys and the design-file record.
 */
#include "pll/pll_object.h"

#include "framework/ini_text.h"
#include "platform/archive.h"
#include "pll/pll_setup.h"
#include "pll_design_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using plltest::Design;
using plltest::Vec;

// The design rules' answer for every channel: 500 kHz PD frequency from
// R = 20 with the reference doubled.
bool HalfMegahertzPd(double, PLLSetup& s) {
    // Resetting the whole setup first keeps fields from an earlier answer out of this one; only
    // the PD frequency, the R counter and the doubler are then set.
    s = PLLSetup();
    s.pdFrequency = 500e3;
    s.rCounter = 20;
    s.doubler = 1;
    return true;
}

// Worked cases: 870/860 is below 1.3, so the centre is the mean, 865 MHz. 900/400 = 2.25, so the
// centre is the geometric mean sqrt(400e6 x 900e6) = 600 MHz. 520/400 is exactly 1.3 and still
// takes the mean, 460 MHz. The free function ChannelRangeCentre must agree with the object.
TEST(PLLObject, DesignFrequencyIsTheChannelCentreUnlessTheUserChoseOneInRange) {
    struct Case {
        double first, last, centre; // centre: (first + last) / 2 up to a 1.3 ratio, else sqrt(first last)
    };
    for (const Case& c : {Case{860e6, 870e6, 865e6}, Case{400e6, 900e6, 600e6}, Case{400e6, 520e6, 460e6}}) {
        Design d;
        ELO_PLL pll(&d.doc.owner, d.context);
        d.Show(pll, "PLL");
        d.context.spec.firstChannel = c.first;
        d.context.spec.lastChannel = c.last;
        pll.Recompute(nullptr, 1);
        EXPECT_NEAR(pll.designFreq.value, c.centre, 1e-3) << c.first;
        EXPECT_NEAR(ChannelRangeCentre(c.first, c.last), c.centre, 1e-3);
    }
    Design d;
    ELO_PLL pll(&d.doc.owner, d.context);
    d.Show(pll, "PLL");
    // With autoRecalc cleared, the test drives each recompute itself through Recompute(nullptr, 0)
    // after an entry.
    d.doc.manager.autoRecalc = 0;
    pll.Recompute(nullptr, 1);
    // The channel edges count as inside; a value outside is replaced.
    for (double user : {862.5e6, 860e6, 870e6}) {
        ASSERT_EQ(pll.designFreq.EnterValue(user, 1, 1), 1);
        pll.Recompute(nullptr, 0);
        EXPECT_EQ(pll.designFreq.value, user);
    }
    // 875 MHz is above the 870 MHz last channel, so the centre, 865 MHz, stands in for it.
    ASSERT_EQ(pll.designFreq.EnterValue(875e6, 1, 1), 1);
    pll.Recompute(nullptr, 0);
    EXPECT_EQ(pll.designFreq.value, 865e6);
    // The user's value comes back when the channels include it again.
    d.context.spec.lastChannel = 880e6;
    pll.Recompute(nullptr, 0);
    EXPECT_EQ(pll.designFreq.value, 875e6);
}

// With icpSetType 1, the chip's Icp table is scaled by the factor worked below. The unscaled table
// is kept in icpBaseValues, and rsetValue takes the chip's nominal Rset.
TEST(PLLObject, ChargePumpCurrentsScaleWithTheSetResistor) {
    Design d;
    SynthChipContext& chip = *d.context.spec.chipRecord;
    chip.icpSetType = 1;
    chip.icpRsetScale.SetValue(26);
    chip.icpRsetOffset.SetValue(0);
    chip.rsetNominal.SetValue(5000);
    chip.icp.flags = ParamValue::kDefined | ParamValue::kTable;
    chip.icp.table = Vec({0.3, 0.9, 1.5});
    chip.icp.value = 0.3;
    chip.phaseNoiseFOM.SetValue(-217);
    ELO_PLL pll(&d.doc.owner, d.context);
    d.Show(pll, "PLL");
    pll.Recompute(nullptr, 1);
    // k = 26 / (0 + 5000) = 0.0052: {0.3, 0.9, 1.5} x k.
    ASSERT_TRUE(pll.icp.Has(ELDouble::HasList));
    ASSERT_EQ(pll.icp.valueList.Size(), 3);
    const double expected[] = {0.00156, 0.00468, 0.0078};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pll.icp.valueList[i], expected[i], 1e-15) << i;
    EXPECT_EQ(pll.icpBaseValues.Size(), 3);
    EXPECT_EQ(pll.icpBaseValues[2], 1.5);
    EXPECT_EQ(pll.rsetValue, 5000);
    // A new design takes the largest current.
    EXPECT_NEAR(pll.icp.value, 0.0078, 1e-15);
    EXPECT_EQ(pll.phaseNoiseFom.value, -217);
    // The phase-detector gain is Icp / 2 pi A/rad, also through the context.
    EXPECT_NEAR(pll.GetPhaseDetectorGain(), 0.0078 / (2 * std::numbers::pi), 1e-15);
    // The context's hook returns the object's own gain, and PLL() points at this object, so the
    // context reaches the PLL without holding it by type.
    EXPECT_EQ(d.context.PllHooks().phaseDetectorGain(), pll.GetPhaseDetectorGain());
    EXPECT_EQ(d.context.PLL(), &pll);
}

TEST(PLLObject, CountersComeFromTheRulesAndRefuseEdits) {
    Design d;
    // The answer of the rules' pllSetup is copied into pdFreq, rCounter and refDoubler, and can
    // also be read through the context's pdFrequency hook.
    d.context.rules.pllSetup = HalfMegahertzPd;
    ELO_PLL pll(&d.doc.owner, d.context);
    d.Show(pll, "PLL");
    pll.Recompute(nullptr, 1);
    EXPECT_EQ(pll.pdFreq.value, 500e3);
    EXPECT_EQ(pll.rCounter.value, 20);
    EXPECT_EQ(pll.refDoubler.GetSelectedId(), 1);
    EXPECT_EQ(d.context.PllHooks().pdFrequency(), 500e3);

    // The counters and the figure of merit are the rules' and the chip's.
    d.doc.manager.autoRecalc = 0;
    // Row ids 2, 3, 6, 7 and 10 refuse view updates with 0, as does -1. Ids 1, 4, 5, 8, 9 and
    // 65537 are accepted. These two lists fix which of the object's rows are read-only.
    for (int id : {2, 3, 6, 7, 10, -1}) EXPECT_EQ(pll.UpdateFromView(id), 0) << id;
    for (int id : {1, 4, 5, 8, 9, 65537}) EXPECT_EQ(pll.UpdateFromView(id), 1) << id;
    // A direct entry into the R counter is refused with 0 and leaves the rules' value of 20 in
    // place.
    EXPECT_EQ(pll.rCounter.EnterValue(7, 1, 1), 0);
    EXPECT_EQ(pll.rCounter.value, 20);
    EXPECT_EQ(pll.phaseNoiseFom.EnterValue(-200, 1, 1), 0);
    // Read-only rows with the icon that opens the frequency worksheet.
    EXPECT_FALSE(pll.pdFreq.Has(ELDouble::Editable));
    EXPECT_TRUE(pll.pdFreq.viewFlags & ELDouble::IconOwner);
    // The owner icon is handled (1) on the R counter row but not on the Icp row (0).
    EXPECT_EQ(pll.HandleViewEvent(ELO_PLL::kRCounter, ELDouble::kEventOwnerIcon, 0), 1);
    EXPECT_EQ(pll.HandleViewEvent(ELO_PLL::kIcp, ELDouble::kEventOwnerIcon, 0), 0);
}

// rMax and rCounterBits are set only when the case gives a positive value; otherwise they keep the
// chip record's defaults. A fixed R counter hides both rows. rMin 0.5 with rMax 1023 shows R and
// the doubler. A 14-bit counter shows R only, and a 1-bit counter hides both.
TEST(PLLObject, CounterRowsFollowTheChip) {
    struct Case {
        const char* what;
        int capability;
        double rMin, rMax, rBits;
        bool rShown, doublerShown;
    };
    const Case cases[] = {
        {"fixed R of 1", SynthChipContext::FixedRCounter, 1, 0, 0, false, false},
        {"R up to 1023 and a doubler", 0, 0.5, 1023, 0, true, true},
        {"R counter of 14 bits", 0, 1, -1, 14, true, false},
        {"R counter of 1 bit", 0, 1, -1, 1, false, false},
    };
    for (const Case& c : cases) {
        Design d;
        SynthChipContext& chip = *d.context.spec.chipRecord;
        chip.capabilityFlags = c.capability;
        chip.rMin.SetValue(c.rMin);
        if (c.rMax > 0) chip.rMax.SetValue(c.rMax);
        if (c.rBits > 0) chip.rCounterBits.SetValue(c.rBits);
        ELO_PLL pll(&d.doc.owner, d.context);
        d.Show(pll, "PLL");
        pll.Recompute(nullptr, 1);
        EXPECT_EQ(Design::RowShown(pll.rCounter), c.rShown) << c.what;
        EXPECT_EQ(Design::RowShown(pll.refDoubler), c.doublerShown) << c.what;
    }
    // The header names the VCO only when it is the chip's.
    Design d;
    d.context.spec.designFlags |= DesignSpecification::ExternalVco;
    ELO_PLL pll(&d.doc.owner, d.context);
    d.Show(pll, "PLL");
    pll.Recompute(nullptr, 1);
    EXPECT_EQ(pll.header.GetText(), "PLL");
}

// RefDivider and RefDoubler come from HalfMegahertzPd. IcpIndex=2 is the last of the three
// currents, 2 mA, which a new design takes. Prescaler follows kChosen: the value 8 when the flag
// is set, and the first table entry, 4, when it is not.
TEST(PLLObject, HandOffKeys) {
    struct Case {
        const char* chip;
        bool chosen;
        const char* expected;
    };
    const Case cases[] = {
        // The chosen prescaler option, not a constant.
        {"ZR411", true, "\n[PLL]\nRefDivider=20\nRefDoubler=1\nIcpIndex=2\nPrescaler=8\n"},
        // No choice recorded: the first option the chip offers.
        {"ZR411", false, "\n[PLL]\nRefDivider=20\nRefDoubler=1\nIcpIndex=2\nPrescaler=4\n"},
        // The sigma-delta chips have no dual-modulus prescaler.
        {"ZR412-N", true, "\n[PLL]\nRefDivider=20\nRefDoubler=1\nIcpIndex=2\n"},
    };
    for (const Case& c : cases) {
        Design d;
        d.context.spec.SetChipName(c.chip);
        SynthChipContext& chip = *d.context.spec.chipRecord;
        chip.prescaler.flags =
            ParamValue::kDefined | ParamValue::kTable | (c.chosen ? ParamValue::kChosen : 0);
        chip.prescaler.table = Vec({4, 8});
        chip.prescaler.value = 8;
        chip.icp.flags = ParamValue::kDefined | ParamValue::kTable;
        chip.icp.table = Vec({0.5e-3, 1e-3, 2e-3});
        d.context.rules.pllSetup = HalfMegahertzPd;
        ELO_PLL pll(&d.doc.owner, d.context);
        d.Show(pll, "PLL");
        pll.Recompute(nullptr, 1);
        SimpleIniFile ini;
        d.context.LinksOf(DesignContext::Model::PLL).writeProgrammingIni(ini);
        std::string text;
        ini.Render(text);
        EXPECT_EQ(text, c.expected) << c.chip;
        // Once rendered, the INI writer holds no current section.
        EXPECT_EQ(ini.current, nullptr);
    }
}

// The record opens with a 14-byte head: a uint16 version, an int32 auxInt with its low byte first,
// and a double Rset, so 2 + 4 + 8 bytes. The parameters follow the head, hence the size check.
TEST(PLLObject, DesignFileRecord) {
    Design d;
    SynthChipContext& chip = *d.context.spec.chipRecord;
    chip.icp.flags = ParamValue::kDefined | ParamValue::kTable;
    chip.icp.table = Vec({0.5e-3, 1e-3, 2e-3});
    chip.rsetNominal.SetValue(4700);
    std::vector<std::uint8_t> bytes;
    {
        ELO_PLL pll(&d.doc.owner, d.context);
        d.Show(pll, "PLL");
        pll.Recompute(nullptr, 1);
        pll.auxInt = 3;
        pll.leakage.SetValue(1e-9, 0);
        pll.designFreq.EnterValue(862e6, 1, 0);
        qw::Archive out;
        d.context.LinksOf(DesignContext::Model::PLL).serialize(out);
        bytes = out.Bytes();
    }
    // Fixed head: version 2, auxInt 3, Rset 4700 ohm.
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 3);
    double rset = 0;
    std::memcpy(&rset, &bytes[6], 8);
    EXPECT_EQ(rset, 4700);

    ELO_PLL back(&d.doc.owner, d.context);
    back.BindTemplate(&d.templates);
    qw::Archive in(bytes);
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.auxInt, 3);
    EXPECT_EQ(back.rsetValue, 4700);
    EXPECT_EQ(back.designFreq.value, 862e6);
    EXPECT_TRUE(back.designFreq.Has(ELDouble::UserValue));
    EXPECT_EQ(back.leakage.value, 1e-9);
    // After reading, Icp holds a three-entry list with the largest current, 2 mA, as its value.
    EXPECT_EQ(back.icp.valueList.Size(), 3);
    EXPECT_EQ(back.icpBaseValues.Size(), 3);
    EXPECT_EQ(back.icp.value, 2e-3);

    // Version 1 ends after Rset; the parameters keep their state.
    qw::Archive old;
    old.WriteUInt16(1);
    old.WriteInt32(9);
    old.WriteDouble(1200);
    ELO_PLL first(&d.doc.owner, d.context);
    first.BindTemplate(&d.templates);
    const double before = first.designFreq.value;
    qw::Archive oldIn(old.Bytes());
    first.Serialize(oldIn);
    EXPECT_TRUE(oldIn.AtEnd());
    EXPECT_EQ(first.auxInt, 9);
    EXPECT_EQ(first.rsetValue, 1200);
    EXPECT_EQ(first.designFreq.value, before);

    // A cut record throws.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    qw::Archive cutIn(cut);
    ELO_PLL damaged(&d.doc.owner, d.context);
    EXPECT_THROW(damaged.Serialize(cutIn), qw::ArchiveError);
}

} // namespace
