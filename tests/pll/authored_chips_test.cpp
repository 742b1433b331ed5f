// The chip data of data/chips: every source reads, checks and survives its
// archive; a library built from all of them lists and reads every chip; and
// the chips that the wizard would offer for typical requirements are the
// expected ones, in the expected configurations.

#include "../elements/elements_test_support.h"
#include "elements/chip_library.h"
#include "elements/chip_library_writer.h"
#include "elements/library_reporter.h"
#include "elements/shortform_cache.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/chip_library_codec.h"
#include "pll/chip_record.h"
#include "pll/chip_shortform.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "pll/pll_context.h"
#include "tests/support/test_paths.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The source tree as the build names it: __FILE__ may be relative to the
// build folder (a compiler cache rewrites paths), not to where tests run.
fs::path SourceDir() {
    return qwtest::SourceDir();
}

// Every authored chip, in chip-code order.
const std::vector<SynthChipContext>& AuthoredChips() {
    static const std::vector<SynthChipContext> chips = [] {
        std::vector<std::pair<int, SynthChipContext>> coded;
        ZelChipType::InitChipTable();
        for (const auto& entry : fs::directory_iterator(SourceDir() / "data" / "chips")) {
            if (entry.path().extension() != ".chip") continue;
            SynthChipContext chip;
            std::string error;
            EXPECT_TRUE(LoadChipSource(entry.path(), chip, error)) << error;
            int code = 0;
            ZelChipType::LookupChipCode(chip.chipName, code);
            coded.emplace_back(code, std::move(chip));
        }
        std::sort(coded.begin(), coded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<SynthChipContext> out;
        for (auto& c : coded) out.push_back(std::move(c.second));
        return out;
    }();
    return chips;
}

const char* const kTestKey = "[ChipLibrary]\n"
                             "Modulus=ce69b1bef3c9b78c12cfb06d72dec059\n"
                             "Exponent=65537\n"
                             "Mask=5a5ac3c3\n"
                             "PrivateExponent=aba17bf4501a51d6b56cac560977c1\n";

using Reporter = qwtest::RecordingReporter;

struct Requirement {
    const char* what;
    double fLower, fUpper;
    bool transmitterOnly;
    int modulation;
    double dataRate;
    double crystal; // 0: not specified
};

// The chips the new-design wizard would offer: the right family, a summary
// that matches the band (fractional-N chips; the crystal fixed when given), a
// high enough data rate, and the modulation at that rate.
std::vector<std::string> Offered(const Requirement& r,
                                 std::map<std::string, PLLChipShortform>* summaries = nullptr) {
    std::vector<std::string> names;
    for (const SynthChipContext& chip : AuthoredChips()) {
        PLLContext req;
        req.fLower = r.fLower;
        req.fUpper = r.fUpper;
        req.SetKindOne();
        if (r.crystal > 0) {
            req.requirementFlags |= PLLContext::FixedReference;
            req.reference = r.crystal;
        }
        PLLChipShortform summary;
        chip.MakeShortform(summary);
        if (chip.hasReceiver != (r.transmitterOnly ? 0 : 1)) continue;
        if (!summary.MatchContext(req) || chip.maxDataRate < r.dataRate) continue;
        bool modulationFits = false;
        for (const ModType& m : chip.modulations)
            if (m.code == r.modulation && m.minRate <= r.dataRate && r.dataRate <= m.maxRate)
                modulationFits = true;
        if (!modulationFits) continue;
        names.push_back(chip.chipName);
        if (summaries) summaries->emplace(chip.chipName, summary);
    }
    return names;
}

} // namespace

TEST(AuthoredChips, EverySourceChecksAndSurvivesItsArchive) {
    const std::vector<SynthChipContext>& chips = AuthoredChips();
    ASSERT_EQ(chips.size(), 13u);
    ZelChipType::InitChipTable();
    for (int i = 0; i < 13; ++i) {
        const SynthChipContext& chip = chips[static_cast<std::size_t>(i)];
        EXPECT_EQ(chip.chipName, ZelChipType::table[i].name);
        std::string error;
        EXPECT_TRUE(CheckChipRecord(chip, error)) << error;
        SynthChipContext copy = chip;
        qw::Archive out;
        copy.Serialize(out);
        // The payload limit of the library: 16384 enciphered bytes hold 12288.
        EXPECT_LE(out.Bytes().size(), 12288u) << chip.chipName;
        SynthChipContext back;
        qw::Archive in(out.TakeBytes());
        back.Serialize(in);
        EXPECT_TRUE(back.SameStoredFields(chip)) << chip.chipName;
    }
}

TEST(AuthoredChips, FamilyTraits) {
    std::map<std::string, const SynthChipContext*> byName;
    for (const SynthChipContext& chip : AuthoredChips()) byName[chip.chipName] = &chip;
    for (const char* name : {"ZR401", "ZR402", "ZR403", "ZR404"})
        EXPECT_EQ(byName[name]->hasReceiver, 0) << name;
    // On-chip VCOs: the ZR412 pair with an external inductor that may be left
    // out, the ZR412-V at twice the output frequency, and the ZR414.
    for (const char* name : {"ZR412", "ZR412-N"}) {
        ASSERT_TRUE(byName[name]->integratedVCO) << name;
        EXPECT_EQ(byName[name]->integratedVCO->LextType, 0x101) << name;
    }
    ASSERT_TRUE(byName["ZR412-V"]->integratedVCO);
    EXPECT_EQ(byName["ZR412-V"]->integratedVCO->GetMinFrequency(), 2 * 850e6);
    ASSERT_TRUE(byName["ZR414"]->integratedVCO);
    EXPECT_EQ(byName["ZR414"]->featureFlags & SynthChipContext::IntegratedLoopFilter,
              SynthChipContext::IntegratedLoopFilter);
    EXPECT_EQ(byName["ZR414"]->refMin.value, byName["ZR414"]->refMax.value); // needs exactly 26 MHz
    EXPECT_EQ(byName["ZR414"]->MaxRCounter(), 1.0);
    for (const char* name : {"ZR401", "ZR411", "ZR413", "ZR415", "ZR421"})
        EXPECT_FALSE(byName[name]->integratedVCO);
    for (const SynthChipContext& chip : AuthoredChips()) {
        EXPECT_EQ(chip.isFractionalN, 1) << chip.chipName;
        EXPECT_EQ((chip.featureFlags & SynthChipContext::IntegratedLoopFilter) != 0,
                  chip.chipName == "ZR414");
    }
}

TEST(AuthoredChips, LibraryListsAndReadsEveryChip) {
    ChipEncipherKey key;
    std::string error;
    ASSERT_TRUE(ParseChipEncipherKey(kTestKey, key, error));
    ChipLibraryWriter writer(key);
    std::vector<std::string> names;
    for (const SynthChipContext& chip : AuthoredChips()) names.push_back(chip.chipName);
    ASSERT_TRUE(writer.SetDirectory(names, error)) << error;
    for (SynthChipContext chip : AuthoredChips()) {
        qw::Archive ar;
        chip.Serialize(ar);
        ASSERT_TRUE(writer.AddChip(ar.Bytes(), error)) << error;
    }
    fs::path folder = fs::temp_directory_path() / ("qw-chips-" + std::to_string(::getpid()));
    fs::create_directories(folder / "cache");
    std::vector<std::uint8_t> bytes = writer.Bytes();
    qw::WriteFileAtomically(folder / "Marrowind.lib", bytes.data(), bytes.size());
    qw::SetShortformCacheFolder(folder / "cache");
    Reporter reporter;
    SetLibraryReporter(&reporter);

    EncChipLibManager lib(PublicHalf(key), &SynthChipCodec());
    lib.chipFolder = folder;
    lib.baseName = "Marrowind";
    lib.loaded = lib.LoadDirectory();
    ASSERT_EQ(lib.loaded, 1);
    std::vector<std::string> listed;
    lib.ListChips(listed);
    EXPECT_EQ(listed, names);
    EXPECT_TRUE(fs::exists(folder / "Marrowind.sfm"));
    for (const SynthChipContext& chip : AuthoredChips()) {
        SynthChipContext read;
        ASSERT_EQ(lib.LoadChipRecord(chip.chipName, read), 1) << chip.chipName;
        EXPECT_TRUE(read.SameStoredFields(chip)) << chip.chipName;
    }
    EXPECT_TRUE(reporter.messages.empty());

    SetLibraryReporter(nullptr);
    qw::SetShortformCacheFolder({});
    fs::remove_all(folder);
}

TEST(AuthoredChips, ChipsOfferedForRequirements) {
    // Hand-worked from the authored limits: RF range, reference limit, data
    // rates and modulations of each chip, and the on-chip VCO ranges.
    const struct {
        Requirement r;
        std::vector<std::string> expected;
    } cases[] = {
        {{"433 MHz FSK 9.6 kbps", 433.05e6, 434.79e6, false, 3, 9600, 0},
         {"ZR411", "ZR411_1", "ZR412", "ZR412-N", "ZR412-V", "ZR413", "ZR414", "ZR415"}},
        // ZR411 needs a crystal of at most 24 MHz; the ZR412 family stops at 32 kbps.
        {{"868 MHz GFSK 100 kbps, 26 MHz crystal", 868.0e6, 868.6e6, false, 4, 100000, 26e6},
         {"ZR413", "ZR414", "ZR415", "ZR421"}},
        {{"315 MHz OOK transmitter", 314.9e6, 315.1e6, true, 1, 4800, 0}, {"ZR401", "ZR403"}},
        {{"868 MHz FSK transmitter", 868.0e6, 868.6e6, true, 3, 38400, 0}, {"ZR402", "ZR404"}},
        // A 10 MHz crystal does not rule the ZR414 out here: the wizard asks for its 26 MHz later.
        {{"915 MHz FSK 200 kbps, 10 MHz crystal", 902e6, 928e6, false, 3, 200000, 10e6},
         {"ZR413", "ZR414", "ZR415", "ZR421"}},
        {{"145 MHz FSK", 144e6, 146e6, false, 3, 2400, 0}, {"ZR411", "ZR411_1"}},
        {{"433 MHz 4FSK 9.6 kbps", 433.05e6, 434.79e6, false, 9, 9600, 0}, {"ZR412", "ZR412-N", "ZR412-V"}},
        {{"915 MHz DSSS", 915e6, 915e6, false, 12, 20000, 0}, {"ZR421"}},
        {{"2.4 GHz", 2400e6, 2480e6, false, 3, 9600, 0}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Offered(c.r), c.expected) << c.r.what;
}

TEST(AuthoredChips, ConfigurationsOfOnChipVCOs) {
    std::map<std::string, PLLChipShortform> s433, s868;
    Offered({"433", 433.05e6, 434.79e6, false, 3, 9600, 0}, &s433);
    Offered({"868", 868.0e6, 868.6e6, false, 3, 9600, 0}, &s868);

    // ZR412 at 433 MHz: the inductor is needed (fitted by the match); at
    // 868 MHz the VCO runs without it.
    const CandidateConfig& zr412at433 = s433.at("ZR412").candidates[0];
    EXPECT_EQ(s433.at("ZR412").candidateCount, 1);
    EXPECT_EQ(zr412at433.divider, 1);
    EXPECT_FALSE(zr412at433.configFlags & CandidateConfig::LextNotNeeded);
    const CandidateConfig& zr412at868 = s868.at("ZR412").candidates[0];
    EXPECT_TRUE(zr412at868.configFlags & CandidateConfig::LextNotNeeded);

    // ZR412-V: the VCO at four and at two times the channel, counted after the divider.
    ASSERT_EQ(s433.at("ZR412-V").candidateCount, 1);
    EXPECT_EQ(s433.at("ZR412-V").candidates[0].divider, 4);
    EXPECT_TRUE(s433.at("ZR412-V").candidates[0].configFlags & CandidateConfig::CounterSeesVCO);
    EXPECT_EQ(s868.at("ZR412-V").candidates[0].divider, 2);

    // ZR414: divide-by-2 for 433 MHz, none for 868 MHz; the phase detector at
    // the highest frequency its counters allow (26 MHz).
    EXPECT_EQ(s433.at("ZR414").candidates[0].divider, 2);
    EXPECT_EQ(s868.at("ZR414").candidates[0].divider, 1);
    EXPECT_EQ(s868.at("ZR414").candidates[0].pdFrequency, 26e6);

    // A plain chip: prescaler 4 and the phase detector at its 20 MHz limit.
    EXPECT_EQ(s868.at("ZR415").candidates[0].prescaler, 4);
    EXPECT_EQ(s868.at("ZR415").candidates[0].pdFrequency, 20e6);
}
