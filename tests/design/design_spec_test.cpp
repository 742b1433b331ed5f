// The design specification's own operations: chip names and the divider-record
// flag, the modulation list of the chip, deep copies, the tuning-voltage range
// and the migration of version-1 flags.

#include "elements/library_object.h"
#include "pll/design_spec.h"
#include "pll/modulation_codes.h"

#include <gtest/gtest.h>

namespace {

// Appends one ModType by growing the list by one and assigning the new last slot, so entries keep
// the order of the calls and a repeated code sits after its first name.
void AddModulation(SynthChipContext& chip, const char* name, int code) {
    ModType m;
    m.name = name;
    m.code = code;
    // The size is read before Resize, so n is the index of the slot that Resize adds.
    const int n = chip.modulations.Size();
    chip.modulations.Resize(n + 1);
    chip.modulations[n] = m;
}

TEST(DesignSpecification, DefaultsAreDefinedForEveryStoredValue) {
    DesignSpecification spec;
    EXPECT_NE(spec.chipRecord, nullptr);
    ASSERT_NE(spec.libraryVco, nullptr);
    ASSERT_NE(spec.customVco, nullptr);
    EXPECT_EQ(spec.libraryVco->userDefined, 0);
    EXPECT_EQ(spec.libraryVco->noiseModel.userEditable, 0);
    // The custom VCO starts user-defined and editable, while the library VCO starts with both
    // flags at 0.
    EXPECT_EQ(spec.customVco->userDefined, 1);
    EXPECT_EQ(spec.customVco->noiseModel.userEditable, 1);
    EXPECT_DOUBLE_EQ(spec.crystalFrequency, 10e6);
    EXPECT_DOUBLE_EQ(spec.customKv, 10e6);
    EXPECT_DOUBLE_EQ(spec.dataRate, 9600.0);
    EXPECT_EQ(spec.vcoSource, 1);
    EXPECT_EQ(spec.loopFilterType, 1);
    // The values the wizard fills later start defined.
    EXPECT_DOUBLE_EQ(spec.desiredDepth, 10.0);
    EXPECT_DOUBLE_EQ(spec.desiredDeviation, 10e3);
    EXPECT_DOUBLE_EQ(spec.extPaGain, 10.0);
    EXPECT_DOUBLE_EQ(spec.extLnaGain, 10.0);
    EXPECT_DOUBLE_EQ(spec.extLnaNoiseFigure, 3.0);
}

TEST(DesignSpecification, SetChipNameMapsNamesToCodesAndTheDividerRecordFlag) {
    struct Case {
        const char* name; // null: no name
        int code;
        bool dividerRecord;
    };
    // An unlisted but non-empty name still gets code 4010 and is kept as the chip name, while null
    // and empty names give code 0 and leave the name empty.
    const Case cases[] = {
        {"ZR403", 4030, false}, {"ZR414", 4140, true},
        {"ZR421", 4210, false}, {"ZR999", 4010, false}, // a stored name this program does not list
        {nullptr, 0, false},    {"", 0, false},         // nothing chosen is not a chip
    };
    for (const Case& c : cases) {
        DesignSpecification spec;
        spec.SetChipName("ZR414"); // a later chip clears the flag again
        spec.SetChipName(c.name);
        EXPECT_EQ(spec.chipCode, c.code) << (c.name ? c.name : "null");
        // The divider-record flag and the stored name are only checked for a non-empty name; for
        // null or empty input only the empty name is expected.
        if (c.name && *c.name) {
            EXPECT_EQ(spec.HasDesignFlag(DesignSpecification::DividerRecordPath), c.dividerRecord) << c.name;
            EXPECT_EQ(spec.chipName, c.name);
        } else {
            EXPECT_TRUE(spec.chipName.empty());
        }
    }
    // Name matching is case-sensitive: the lowercase spelling of a known name is rejected, and the
    // empty name is not known.
    EXPECT_TRUE(DesignSpecification::IsKnownChipName("ZR412-V"));
    EXPECT_FALSE(DesignSpecification::IsKnownChipName(""));
    EXPECT_FALSE(DesignSpecification::IsKnownChipName("zr412-v"));
}

TEST(DesignSpecification, TransmitterChipsAndNames) {
    // One spec is reused across all names, so each SetChipName must fully replace whatever the
    // previous chip left behind.
    DesignSpecification spec;
    for (const char* name : {"ZR401", "ZR402", "ZR403", "ZR404"}) {
        spec.SetChipName(name);
        EXPECT_TRUE(spec.IsTransmitterChip()) << name;
    }
    for (const char* name : {"ZR411", "ZR414", "ZR421"}) {
        spec.SetChipName(name);
        EXPECT_FALSE(spec.IsTransmitterChip()) << name;
    }
    // Filter type 3 has a name, type 4 gives an empty string, and modulation code 13 also has no
    // name.
    spec.loopFilterType = 3;
    EXPECT_EQ(spec.GetLoopFilterTypeName(), "Integ_ZR414");
    spec.loopFilterType = 4;
    EXPECT_EQ(spec.GetLoopFilterTypeName(), "");
    spec.modulation = ModulationCode::FSK3;
    EXPECT_EQ(spec.GetModulationName(), "3FSK");
    spec.modulation = 13;
    EXPECT_EQ(spec.GetModulationName(), "");
}

TEST(DesignSpecification, ModulationListOfTheChip) {
    DesignSpecification spec;
    SynthChipContext& chip = *spec.chipRecord;
    AddModulation(chip, "GFSK", 4);
    AddModulation(chip, "FSK", 3);
    AddModulation(chip, "Wideband FSK", 3); // the same code again: only its first name counts
    AddModulation(chip, "OOK", 1);
    AddModulation(chip, "DSSS1", 12);

    // Names come back in ascending code order with one name per code: 1 OOK, 3 FSK, 4 GFSK, 12
    // DSSS1. The mask sets bit c for each listed code: 2 + 8 + 16 + 4096 = 4122.
    EXPECT_EQ(spec.GetModulationNames(), (std::vector<std::string>{"OOK", "FSK", "GFSK", "DSSS1"}));
    EXPECT_EQ(spec.GetModulationMask(), (1 << 1) | (1 << 3) | (1 << 4) | (1 << 12));

    struct Case {
        const char* name;
        int startCode, startFamily;
        int code, family;
    };
    // The start values differ from the expected ones, so each case proves that SetModulationByName
    // wrote both the code and the family. In the "gfsk" case the start family 1 becomes 0, which
    // shows the family is recomputed from the kept code 1.
    const Case cases[] = {
        {"GFSK", 0, 0, 4, 1},         {"OOK", 4, 1, 1, 0},
        {"Wideband FSK", 0, 0, 3, 1}, // a later name of a listed code still selects it
        {"gfsk", 1, 1, 1, 0},         // no match: the code stays and the family follows it
        {"DSSS1", 3, 1, 12, 1},       // spread spectrum keeps the family
    };
    for (const Case& c : cases) {
        spec.modulation = c.startCode;
        spec.modulationFamily = c.startFamily;
        spec.SetModulationByName(c.name);
        EXPECT_EQ(spec.modulation, c.code) << c.name;
        EXPECT_EQ(spec.modulationFamily, c.family) << c.name;
    }
}

TEST(DesignSpecification, CloneIsDeepAndLeavesTheTemplateBehind) {
    auto spec = std::make_unique<DesignSpecification>();
    spec->templateDefaults = std::make_unique<LibraryObject>("WizardDefaults");
    spec->SetChipName("ZR411");
    spec->chipRecord->chipName = "ZR411";
    spec->chipRecord->integratedVCO = std::make_unique<VCOContext>();
    spec->customVco->name = "custom one";
    spec->bandLower = 433.05e6;
    spec->designFlags = DesignSpecification::ExternalVco | DesignSpecification::CrystalSpecified;
    spec->changeFlags = DesignSpecification::NewDesign;

    // Only the copy's own state is checked after the source is destroyed.
    std::unique_ptr<DesignSpecification> copy = spec->Clone();
    const SynthChipContext* sourceChip = spec->chipRecord.get();
    // Destroying the source before any check means a copy that shared the chip record or the VCOs
    // would fail the reads that follow.
    spec.reset();

    // The template defaults are set on the source but expected to be null on the copy, so Clone
    // leaves them out.
    EXPECT_EQ(copy->templateDefaults, nullptr);
    ASSERT_NE(copy->chipRecord, nullptr);
    EXPECT_NE(copy->chipRecord.get(), sourceChip);
    EXPECT_EQ(copy->chipRecord->chipName, "ZR411");
    EXPECT_NE(copy->chipRecord->integratedVCO, nullptr);
    EXPECT_EQ(copy->customVco->name, "custom one");
    // Code 4110 comes from the SetChipName("ZR411") call on the source and survives the copy.
    EXPECT_EQ(copy->chipCode, 4110);
    EXPECT_DOUBLE_EQ(copy->bandLower, 433.05e6);
    EXPECT_EQ(copy->designFlags, DesignSpecification::ExternalVco | DesignSpecification::CrystalSpecified);
    EXPECT_EQ(copy->changeFlags, DesignSpecification::NewDesign);
}

TEST(DesignSpecification, TuningVoltageRange) {
    const double untouched = -99.0;
    struct Case {
        const char* what;
        bool externalVco;
        int filter, opAmp;
        std::uint32_t cpMinFlags, cpMaxFlags;
        int capability;
        double low, high;
    };
    const std::uint32_t figure = ParamValue::kDefined;
    // With an external VCO, a passive filter reads cpOutMin and cpOutMax when they are defined. A
    // not-used minimum gives 0, and a default maximum gives 3.0 unless capability bit 0x800 is
    // set, which uses tuningVoltageMax (4.5). An active filter gives ±15 for the ideal op-amp and
    // the -5/12 supplies for choices 1 and 2. An unknown choice writes nothing.
    const Case cases[] = {
        {"on-chip VCO", false, 1, 0, figure, figure, 0, 0.0, 3.0},
        {"passive, chip figures", true, 1, 0, figure, figure, 0, 0.3, 2.7},
        {"passive, min not used, max default, no 0x800", true, 1, 0, ParamValue::kNotUsed,
         ParamValue::kDefault, 0, 0.0, 3.0},
        {"passive, max default, 0x800 set", true, 1, 0, figure, ParamValue::kDefault, 0x800, 0.3, 4.5},
        {"active, ideal op-amp", true, 2, 0, figure, figure, 0, -15.0, 15.0},
        {"active, custom op-amp", true, 2, 1, figure, figure, 0, -5.0, 12.0},
        {"active, library op-amp", true, 2, 2, figure, figure, 0, -5.0, 12.0},
        {"active, unknown op-amp choice", true, 2, 7, figure, figure, 0, untouched, untouched},
        {"integrated filter", true, 3, 0, figure, figure, 0, 0.0, 3.0},
    };
    for (const Case& c : cases) {
        DesignSpecification spec;
        if (c.externalVco) spec.designFlags |= DesignSpecification::ExternalVco;
        spec.loopFilterType = c.filter;
        spec.opAmpChoice = c.opAmp;
        spec.opAmpSupplyNeg = -5.0;
        spec.opAmpSupplyPos = 12.0;
        spec.chipRecord->cpOutMin = ParamValue(0.3, c.cpMinFlags);
        spec.chipRecord->cpOutMax = ParamValue(2.7, c.cpMaxFlags);
        spec.chipRecord->capabilityFlags = c.capability;
        spec.chipRecord->tuningVoltageMax = 4.5;
        // Both outputs are preset to -99 so that a call that writes neither can be told apart from
        // one that writes real values.
        double low = untouched, high = untouched;
        spec.GetTuningVoltageRange(low, high);
        EXPECT_DOUBLE_EQ(low, c.low) << c.what;
        EXPECT_DOUBLE_EQ(high, c.high) << c.what;
    }
}

TEST(DesignSpecification, MigrateVersion1Flags) {
    struct Case {
        std::int32_t oldChange, oldDesign;
        std::int32_t change, design;
    };
    // In case 1, old change bits 0x8, 0x80 and 0x4 become design bits 0x1, 0x2 and 0x100, and the
    // old design word 0x7777 is dropped. In case 2, 0x10 and 0x40 move to design 0x4 and 0x8. In
    // case 3, an old design word of 0x10 alone ends as 0.
    const Case cases[] = {
        {0x8 | 0x80 | 0x4, 0x7777, 0, 0x1 | 0x2 | 0x100},
        {0x10 | 0x40 | 0x1 | 0x20, 0, 0x1 | 0x20, 0x4 | 0x8}, // other bits stay in the first word
        {0, 0x10, 0, 0},
    };
    for (const Case& c : cases) {
        DesignSpecification spec;
        spec.changeFlags = c.oldChange;
        spec.designFlags = c.oldDesign;
        // The design word is rebuilt only from migrated change bits; its earlier value is never
        // merged in.
        spec.MigrateVersion1Flags();
        EXPECT_EQ(spec.changeFlags, c.change);
        EXPECT_EQ(spec.designFlags, c.design);
    }
}

} // namespace
