#include "elements/app_folders.h"
#include "elements/scrambled_file.h"
#include "elements/spectrum_masks.h"
#include "elements/template_source.h"
#include "elements_test_support.h"
#include "framework/flow_fixture.h"
#include "framework/results.h"
#include "platform/files.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qwtest::RecordingReporter;
using qwtest::TempFolder;

std::string DataFolder() {
    return (qwtest::SourceDir() / "data").string();
}

// The shipped templates, so that the tests also check the library kinds'
// templates that the build installs.
class Masks : public ::testing::Test {
protected:
    void SetUp() override {
        ReadTemplateSource(qw::ReadFileText(DataFolder() + "/templates.txt"), manager);
        SetTemplateManager(&manager);
        SetLibraryReporter(&reporter);
        mask.BindTemplate(nullptr);
    }
    void TearDown() override {
        SetTemplateManager(nullptr);
        SetLibraryReporter(nullptr);
    }
    // Loads a mask from its statements; returns the error report.
    std::string Load(const std::string& statements) {
        std::string text = ".model M\n" + statements + "\n.endmodel\n";
        std::string errors;
        mask.ParseModel(&text, errors);
        return errors;
    }
    std::vector<double> Line(double start, double stop) {
        std::vector<double> out;
        switch (mask.maskType) {
        case 1:
            mask.BuildTableLimitLine(start, stop, out);
            break;
        case 3:
            mask.BuildBandLimitLine(start, stop, out);
            break;
        case 4:
            mask.BuildTrapezoidLimitLine(start, stop, out);
            break;
        case 5:
            mask.BuildMirroredLimitLine(start, stop, out);
            break;
        }
        return out;
    }
    static void ExpectTriples(const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << i;
    }

    ELObjTemplateManager manager;
    RecordingReporter reporter;
    LibSpecAnMask mask;
};

TEST_F(Masks, FixedFieldsAreBoundToTheTemplate) {
    EXPECT_EQ(mask.CountChildren(), 7);
    EXPECT_EQ(mask.FindChild("data"), &mask.data);
    EXPECT_NE(mask.data.entry, nullptr);
    EXPECT_EQ(mask.description.entry->type, ELTemplate::String);
    EXPECT_EQ(Load("type = 2"), "");
    EXPECT_EQ(mask.maskType, 2);
    EXPECT_DOUBLE_EQ(mask.distance.value, 3); // the template's default
}

TEST_F(Masks, TableLine) {
    ASSERT_EQ(Load("type = 1\ndata = {10, -30, 20, -40, 30, -50}"), "");
    // The cases below are the pairs walked by hand over each span.
    ExpectTriples(Line(15, 25), {15, 0, -40, 20, -40, -40, 25, -40, 0});
    ExpectTriples(Line(15, 35), {15, 0, -40, 20, -40, -40, 30, -40, -50, 35, -50, 0});
    // A span between two pairs carries the level leaving the pair before it.
    ExpectTriples(Line(21, 29), {21, 0, -40, 29, -40, 0});
    EXPECT_TRUE(Line(31, 40).empty()); // no overlap
    EXPECT_TRUE(Line(0, 10).empty());
}

TEST_F(Masks, BandLine) {
    ASSERT_EQ(Load("type = 3\nlevel = -20\ndata = {400M, 500M, 1m, 3m, 800M, 1G, 2m, 2m}"), "");
    mask.carrierFrequency = 433.92e6;
    // In band: 1m + 2m * (33.92/100) by linear interpolation; outside it is
    // scaled by 10^(0.05 * -20) = 0.1. Band: 433.92 MHz * 0.0025 = 1.0848 MHz wide.
    const double inBand = 1e-3 + 2e-3 * 0.3392;
    ExpectTriples(Line(-1e6, 1e6), {-1e6, 0, inBand * 0.1, -542.4e3, inBand * 0.1, inBand, 542.4e3, inBand,
                                    inBand * 0.1, 1e6, inBand * 0.1, 0});
    // From 900 MHz on, the band is 0.5 % wide: 915 MHz gives +-2.2875 MHz.
    mask.carrierFrequency = 915e6;
    ExpectTriples(Line(-1e6, 3e6), {-1e6, 0, 2e-3, 2.2875e6, 2e-3, 2e-4, 3e6, 2e-4, 0});
    mask.carrierFrequency = 600e6; // between the segments: no level, no line
    EXPECT_TRUE(Line(-1e6, 1e6).empty());
}

TEST_F(Masks, BandBoundaryRules) {
    // Two segments meeting at the carrier: levels 4 (end of the first) and 2
    // (start of the second).
    const double expected[] = {3, 4, 2, 4}; // mean, larger, smaller, interpolated end of the first
    for (int rule = 0; rule < 4; ++rule) {
        ASSERT_EQ(Load("type = 3\noptions = " + std::to_string(rule) +
                       "\ndata = {400M, 433.92M, 1, 4, 433.92M, 500M, 2, 5}"),
                  "");
        double l = 0;
        ASSERT_TRUE(mask.LookupBandLevel(433.92e6, mask.optionBits & 3, l));
        EXPECT_DOUBLE_EQ(l, expected[rule]) << rule;
    }
}

TEST_F(Masks, TrapezoidLine) {
    ASSERT_EQ(Load("type = 4\ndata = {80k, -10, 200k, -30, -50}"), "");
    mask.referenceLevel = 10;
    // The whole span lies inside f1: only the start and stop triples.
    ExpectTriples(Line(-50e3, 50e3), {-50e3, 0, 10, 50e3, 10, 10});

    ASSERT_EQ(Load("type = 4\ndata = {10k, -20, 20k, -40, -50}"), "");
    // R = 10: R + a1 = -10, R + a2 = -30, beyond f2 max(-30, -50) = -30.
    ExpectTriples(Line(-30e3, 30e3), {-30e3, 0, -30, -20e3, -30, -30, -10e3, -10, 10, 10e3, 10, -10, 20e3,
                                      -30, -30, 30e3, -30, -30});
    // Halfway between f1 and f2 the mask is halfway between -10 and -30.
    std::vector<double> line = Line(-15e3, 15e3);
    ASSERT_EQ(line.size(), 12u);
    EXPECT_DOUBLE_EQ(line[2], -20);
    EXPECT_DOUBLE_EQ(line[10], -20);
}

TEST_F(Masks, MirroredLine) {
    ASSERT_EQ(Load("type = 5\ndata = {0, -10, -10, 50k, -20, -30, 100k, -40, -40}"), "");
    // 2m - 1 = 5 triples; the levels swap on the mirrored half.
    ExpectTriples(Line(-200e3, 200e3),
                  {-100e3, -40, -40, -50e3, -30, -20, 0, -10, -10, 50e3, -20, -30, 100e3, -40, -40});
    ASSERT_EQ(Load("type = 5\ndata = {10k, -10, -12, 50k, -20, -30, 100k, -40, -40}"), "");
    std::vector<double> line = Line(-200e3, 200e3);
    ASSERT_EQ(line.size(), 21u);        // 2m + 1 = 7 triples
    EXPECT_DOUBLE_EQ(line[9], line[6]); // the fourth repeats the x of the third
    EXPECT_DOUBLE_EQ(line[9], -10e3);
    EXPECT_TRUE(Line(150e3, 200e3).empty());
}

TEST_F(Masks, MalformedTablesAreRefused) {
    const char* cases[] = {
        "type = 1\ndata = {10, -30, 20}",             // odd count
        "type = 1\ndata = {20, -30, 10, -40}",        // descending
        "type = 1",                                   // no table
        "type = 3\ndata = {1M, 1M, 1, 2}",            // degenerate segment
        "type = 3\ndata = {1M, 2M, 1}",               // short segment
        "type = 4\ndata = {10k, -20, 20k, -40}",      // four values
        "type = 4\ndata = {20k, -20, 10k, -40, -50}", // f1 > f2
        "type = 5\ndata = {10k, -1}",                 // no whole triple
        "type = 5\ndata = {-5k, -1, -1}",             // negative offset
        "type = 1\ndata = {10, 1e308 * 10}",          // not finite
    };
    for (const char* c : cases) {
        std::string errors = Load(c);
        EXPECT_NE(errors.find("Bad data table in Mask: \"SpectrumAnalyserMask\""), std::string::npos) << c;
        EXPECT_EQ(mask.maskType, 0) << c;
        EXPECT_TRUE(Line(-1e9, 1e9).empty());
    }
    std::string errors = Load("type = 7");
    EXPECT_NE(errors.find("Bad Type in Mask: \"SpectrumAnalyserMask\"\n"), std::string::npos);
    EXPECT_EQ(mask.maskType, 0);
}

TEST_F(Masks, DistanceCheck) {
    ASSERT_EQ(Load("type = 2\noptions = 8\ndistance = 3"), "");
    std::string message;
    EXPECT_TRUE(mask.CheckDistance(message, 3.004));
    EXPECT_FALSE(mask.CheckDistance(message, 10));
    EXPECT_EQ(message, "Mask \"SpectrumAnalyserMask\" specified for Field Strength at Distance    3.0m");
    ASSERT_EQ(Load("type = 2\ndistance = 3"), "");
    EXPECT_TRUE(mask.CheckDistance(message, 10)); // not a field-strength mask
}

TEST_F(Masks, LimitLineResult) {
    flowtest::FakeHost host;
    YAResultsSource analyser("ANALYSER", &host.owner);
    YARealResult result(&analyser, "Mask", 1, 0);
    result.plotFlags |= YAResult::kTraceHidden;
    result.range = std::make_unique<YALinearRange>(15.0, 25.0, 11);
    ASSERT_EQ(Load("type = 1\ndata = {10, -30, 20, -40, 30, -50}"), "");
    mask.BuildLimitLine(nullptr, &result);
    EXPECT_EQ(result.valid, 1);
    EXPECT_EQ(result.auxiliary, 1);
    EXPECT_TRUE(result.plotFlags & YAResult::kOverlayMode);
    EXPECT_FALSE(result.plotFlags & YAResult::kTraceHidden);
    ASSERT_EQ(result.samples.Size(), 9);
    EXPECT_DOUBLE_EQ(result.samples[8], 0);

    YALinearRange away(40.0, 50.0, 2);
    mask.BuildLimitLine(&away, &result);
    EXPECT_EQ(result.valid, 0);
    ASSERT_EQ(Load("type = 2"), "");
    result.valid = 5;
    mask.BuildLimitLine(&away, &result);
    EXPECT_EQ(result.valid, 5); // types without a line leave the result alone
}

TEST_F(Masks, ListMasksFiltersOnOptions) {
    TempFolder res;
    SetAppFolder(AppFolderRes, res.Path());
    std::string text = ".model Plain\ntype = 2\n.endmodel\n"
                       ".model Field\ntype = 2\noptions = 12\n.endmodel\n"
                       ".model Broken\ntype = 1\noptions = 12\ndata = {1}\n.endmodel\n"
                       ".model Other\ntype = 6\noptions = 4\n.endmodel\n";
    ScrambleBytes(text);
    res.Write("SpecAnMask.ldr", text);
    LibrarySpecAnMask lib;
    ASSERT_EQ(lib.Open("SpecAnMask.ldr"), 1);
    std::vector<std::string> all;
    lib.ListMasks(0, all);
    EXPECT_EQ(all, (std::vector<std::string>{"Plain", "Field", "Other"}));
    std::vector<std::string> field;
    lib.ListMasks(8, field);
    EXPECT_EQ(field, (std::vector<std::string>{"Field"}));
    std::vector<std::string> four;
    lib.ListMasks(4, four);
    EXPECT_EQ(four, (std::vector<std::string>{"Field", "Other"}));
    SetAppFolder(AppFolderRes, "");
}

TEST_F(Masks, PresetMeasurement) {
    LibSpecAnMeas preset;
    preset.BindTemplate(nullptr);
    EXPECT_EQ(preset.CountChildren(), 19);
    std::string text =
        ".model \"Occupied bandwidth\"\nNickname = \"OBW\"\nRBW = 10k\nMeasurement = 3\n.endmodel\n";
    std::string errors;
    ASSERT_TRUE(preset.ParseModel(&text, errors)) << errors;
    std::string s;
    EXPECT_TRUE(preset.GetString("Nickname", s));
    EXPECT_EQ(s, "OBW");
    double v = 0;
    EXPECT_TRUE(preset.GetDouble("RBW", v));
    EXPECT_DOUBLE_EQ(v, 10e3);
    EXPECT_TRUE(preset.GetDouble("PercentBW", v));     // template default
    EXPECT_FALSE(preset.GetDouble("ChannelWidth", v)); // may be left undefined
    EXPECT_TRUE(preset.ChannelWidth.fieldFlags & LibVariable::kUndefined);
}

} // namespace

namespace {

// Every model of the shipped analyser libraries loads without a message.
TEST_F(Masks, ShippedLibrariesLoadCleanly) {
    struct Library {
        const char* file;
        LibraryObject* object;
    };
    LibSpecAnMeas preset;
    preset.BindTemplate(nullptr);
    const Library libraries[] = {{"SpecAnMask.txt", &mask}, {"SpecAnMeas.txt", &preset}};
    for (const Library& lib : libraries) {
        const std::string text = qw::ReadFileText(DataFolder() + "/libraries/" + lib.file);
        LibraryIndex index;
        index.ScanText(text);
        EXPECT_GT(index.count, 0) << lib.file;
        for (int i = 0; i < index.count; ++i) {
            std::string model = text.substr(index.starts[i], index.ModelLength(i));
            std::string errors;
            EXPECT_TRUE(lib.object->ParseModel(&model, errors))
                << lib.file << " " << index.names[i] << errors;
        }
    }
    // Every preset's mask is a mask of the library.
    const std::string masks = qw::ReadFileText(DataFolder() + "/libraries/SpecAnMask.txt");
    LibraryIndex maskIndex;
    maskIndex.ScanText(masks);
    const std::string presets = qw::ReadFileText(DataFolder() + "/libraries/SpecAnMeas.txt");
    LibraryIndex presetIndex;
    presetIndex.ScanText(presets);
    for (int i = 0; i < presetIndex.count; ++i) {
        std::string model = presets.substr(presetIndex.starts[i], presetIndex.ModelLength(i));
        std::string errors, maskName;
        preset.ParseModel(&model, errors);
        if (preset.GetString("Mask", maskName) && !maskName.empty()) {
            EXPECT_GE(maskIndex.FindModel(maskName), 0) << maskName;
        }
    }
}

} // namespace
