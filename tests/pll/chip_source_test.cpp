/*
 * Tests the text reader for chip records and the record check. ReadChipSource fills a
 * SynthChipContext from key = value lines under [chip], [modulation], [vco], [band] and [noise]
 * sections. It accepts # comments, quoted strings, {..} tables, notused and hex numbers. On a
 * mistake it returns false with an error naming the line. CheckChipRecord then checks fields
 * against one another.
 */
#include "pll/chip_source.h"

#include "pll/chip_record.h"

#include <gtest/gtest.h>

TEST(ChipSource, ReadsSectionsAndValueForms) {
    SynthChipContext chip;
    std::string error;
    ASSERT_TRUE(ReadChipSource("# a comment\n"
                               "[chip]\n"
                               "chipName = ZR415\n"
                               "summaryText1 = \"Wide # band\"  # the quotes keep the hash\n"
                               "prescaler = {4, 8}\n"
                               "pdMax = 20e6\n"
                               "rMax = notused\n"
                               "capabilityFlags = 0x40000\n"
                               "[modulation]\nname = FSK\ncode = 3\nmaxRate = 1e5\nminRate = 1000\n"
                               "[vco]\nname = V\nFmax = 960e6\n"
                               "[band]\nname = B\ntable = {0.3, 860e6, 2.7, 960e6}\n"
                               "[noise]\nlaw = 1\n",
                               chip, error))
        << error;
    EXPECT_EQ(chip.summaryText1, "Wide # band");
    EXPECT_EQ(chip.prescaler.flags, ParamValue::kDefined | ParamValue::kTable);
    EXPECT_EQ(chip.prescaler.table.Size(), 2);
    // A plain number becomes a defined value, while notused gives not used plus default.
    EXPECT_EQ(chip.pdMax.flags, ParamValue::kDefined);
    EXPECT_EQ(chip.rMax.flags, ParamValue::kNotUsed | ParamValue::kDefault);
    EXPECT_EQ(chip.capabilityFlags, 0x40000);
    ASSERT_EQ(chip.modulations.Size(), 1);
    EXPECT_EQ(chip.modulations[0].maxRate, 1e5);
    ASSERT_TRUE(chip.integratedVCO);
    EXPECT_EQ(chip.integratedVCO->Fmin.flags, ParamValue::kNotUsed | ParamValue::kDefault); // not given
    EXPECT_EQ(chip.integratedVCO->Fmax.value, 960e6);
    // The [band] table of four numbers becomes one band of the VCO declared just before it.
    EXPECT_EQ(chip.integratedVCO->bands.Size(), 1);
    EXPECT_EQ(chip.integratedVCO->noiseModel.law, 1);
}

TEST(ChipSource, RefusesMistakesWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[chip]\nchipNmae = ZR401\n", "line 2: unknown key \"chipNmae\" in [chip]"},
        {"[chip]\npdMax = 20 MHz\n", "line 2: bad value for \"pdMax\""},
        {"[chip]\nprescaler = {4, x}\n", "line 2: bad value for \"prescaler\""},
        {"[band]\nname = B\n", "line 1: [band] before [vco]"},
        {"chipName = ZR401\n", "line 1: a value outside any section"},
        {"[chips]\n", "line 1: unknown section [chips]"},
    };
    for (const auto& c : cases) {
        SynthChipContext chip;
        std::string error;
        EXPECT_FALSE(ReadChipSource(c.text, chip, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ChipSource, ChecksWhatTheProgramAssumes) {
    SynthChipContext chip;
    chip.chipName = "ZR401";
    chip.modulations.dimension(1);
    chip.modulations[0] = {"FSK", 3, 1e5, 1000, 0, 0, 0};
    chip.maxDataRate = 1e5;
    std::string error;
    EXPECT_TRUE(CheckChipRecord(chip, error)) << error;
    chip.hasReceiver = 1; // a transmitter has no receiver
    EXPECT_FALSE(CheckChipRecord(chip, error));
    chip.hasReceiver = 0;
    chip.modulations[0].name = "GFSK"; // code 3 is FSK
    EXPECT_FALSE(CheckChipRecord(chip, error));
    chip.modulations[0].name = "FSK";
    // A maxDataRate above the only modulation's max rate of 1e5 is refused.
    chip.maxDataRate = 2e5;
    EXPECT_FALSE(CheckChipRecord(chip, error));
    chip.maxDataRate = 1e5;
    // Only the name changes here, so the check also depends on chipName.
    chip.chipName = "ZR499";
    EXPECT_FALSE(CheckChipRecord(chip, error));
}
