// The programming hand-off: the file name rule, the chip-name match, finding
// the programming program (a stored name is only trusted as a bare name that
// the folder lists), the hand-off texts of three kinds of design, and the
// Program step itself: written first, then started with an argument vector.

#include "design/programming_handoff.h"
#include "design_file_fixture.h"
#include "framework/ini_text.h"
#include "link/wizard_data.h"
#include "platform/files.h"
#include "pll/frequency_object.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fixture shared by every test here: SetUp installs the design templates into the stage folder,
// then makes a scratch folder; TearDown hands the template manager null and deletes the scratch
// folder.
class HandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT inside SetUp ends the test at once if the templates cannot be installed, before
        // any design is built on top of them.
        ASSERT_TRUE(designfile::InstallTemplates(qwtest::StageDir()));
        // The process id and the test's own name go into the folder name, so two test runs or two
        // tests never share a scratch folder.
        dir = fs::temp_directory_path() / ("qw_handoff_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        SetTemplateManager(nullptr);
        // The error_code overload of remove_all reports a failure through ec and does not throw,
        // so TearDown cannot throw while it cleans up.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes one byte, so the path exists as a non-empty regular file; the tests only care that
    // the name is present.
    void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path dir;
};

// The hand-off text read back: sections in order, each with its entries in order.
using Entries = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, Entries>>;

// Reads the text line by line. Empty lines are skipped. A line starting with '[' opens a section,
// and its name is the line without its first and last characters. Any other line becomes a key and
// value split at the first '=', so "a=b=c" gives key "a" and value "b=c". Lines that come before
// the first section are dropped.
Sections Parse(const std::string& text) {
    Sections out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline still ends at the text's end, so it is read as well.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // When end is the text's size, this moves past the size and the loop stops.
        at = end + 1;
        if (line.empty()) continue;
        if (line.front() == '[') {
            out.push_back({line.substr(1, line.size() - 2), {}});
        } else if (!out.empty()) {
            const std::size_t eq = line.find('=');
            // With no '=', eq is npos: the key is the whole line, and npos + 1 wraps to 0, so the
            // value is the whole line too.
            out.back().second.push_back({line.substr(0, eq), line.substr(eq + 1)});
        }
    }
    return out;
}

// Section names in file order, with any repeated names kept, so a test can check both the order
// and the count.
std::vector<std::string> Names(const Sections& s) {
    std::vector<std::string> names;
    for (const auto& [name, entries] : s) names.push_back(name);
    return names;
}

// Returns the first section with this name. An absent section gives a static empty list, so the
// reference stays valid and callers just see no entries.
const Entries& Section(const Sections& s, const std::string& name) {
    static const Entries none;
    for (const auto& [n, entries] : s)
        if (n == name) return entries;
    return none;
}

std::vector<std::string> Keys(const Sections& s, const std::string& name) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : Section(s, name)) keys.push_back(k);
    return keys;
}

// Returns the first value for the key. The sentinel "<missing>" makes a lost key fail the
// comparison with a value that is easy to read.
std::string Value(const Sections& s, const std::string& section, const std::string& key) {
    for (const auto& [k, v] : Section(s, section))
        if (k == key) return v;
    return "<missing>";
}

// A design of the chip with the values the design context hands over set to
// known figures: channel 433.92 MHz, INT 43.7 and FRAC 12345.9 as the
// frequency object holds them (written truncated), 12.345 kHz actual
// deviation, alpha 0.5, deviation code 37, index counter 64, divider factor 5,
// GFSK control 3 and clock dividers 8, 9, 10, 11.
struct HandoffDesign {
    // The values set below are ones the hand-off should copy or reformat, so each key in the text
    // can be traced back to one field.
    explicit HandoffDesign(const char* chip) {
        std::string error;
        EXPECT_TRUE(rig.NewDesign(*designfile::FindChip(chip), qwtest::SourceDir(), error)) << error;
        ELOFrequency* f = rig.context.Frequency();
        EXPECT_NE(f, nullptr);
        f->frequency.value = 433.92e6;
        // INT and FRAC are given fractional values, so the tests can show that the text truncates
        // them instead of rounding.
        f->intWord.value = 43.7;
        f->fracWord.value = 12345.9;
        ELOWizData* wiz = rig.context.WizData();
        wiz->actualDeviation.value = 12345.0;
        wiz->alpha.value = 0.5;
        // The plan is reached through MutablePlan and its fields are set directly, skipping the
        // steps that would normally work them out.
        FreqPlan& plan = rig.context.MutablePlan();
        plan.txDeviationCode = 37;
        plan.indexCounter = 64;
        plan.dividerFactor = 5;
        plan.gfskModControl = 3;
        plan.bbosClockDivide = 8;
        plan.demodClockDivide = 9;
        plan.cdrClockDivide = 10;
        plan.sequencerClockDivide = 11;
    }
    // The default path contains a space, which shows that the File section's path value is quoted.
    Sections Build(const std::string& path = "/designs/a b/link.qor") {
        std::string error, text;
        EXPECT_TRUE(handoff::BuildHandoffText(path, rig.context, text, error)) << error;
        return Parse(text);
    }
    // Built from the stage folder where SetUp installed the templates; a HandoffDesign is only
    // used inside the fixture's tests.
    designfile::DesignRig rig{qwtest::StageDir()};
};

using Keys_ = std::vector<std::string>;

// The receiver-writer keys and the clock dividers that follow them.
const Keys_ kReceiverKeys = {"LNA_MODE", "LNA_GAIN", "MIXER_LINEARITY", "IF_BW", "DEMOD"};
// The four clock dividers are written in this order, straight after the receiver-writer keys.
const Keys_ kClockKeys = {"BBOS_CLK_DIVIDE", "DEMOD_CLK_DIVIDE", "CDR_CLOCK_DIVIDE",
                          "SEQUENCER_CLOCK_DIVIDE"};

// Joins the key lists end to end in the order given.
Keys_ Join(std::initializer_list<Keys_> parts) {
    Keys_ all;
    for (const Keys_& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Same fixture under a separate name, so these tests are grouped apart from the name-rule tests
// further down.
class HandoffTextTest : public HandoffTest {};

TEST_F(HandoffTextTest, TransceiverWithLoKeys) {
    HandoffDesign d("ZR411");
    const Sections s = d.Build();
    // On this chip the Rx section comes before PLL and VCO, because it opens with the LO keys.
    EXPECT_EQ(Names(s), (Keys_{"File", "Phy", "Tx", "Rx", "PLL", "VCO", "Sync"}));
    EXPECT_EQ(Keys(s, "File"), (Keys_{"path", "Version"}));
    EXPECT_EQ(Value(s, "File", "path"), "\"/designs/a b/link.qor\"");
    EXPECT_EQ(Value(s, "File", "Version"), "1");
    EXPECT_EQ(Keys(s, "Phy"),
              (Keys_{"Chip", "Modulation", "TX_FREQUENCY_DEVIATION", "Deviation_kHz", "BaudRate"}));
    EXPECT_EQ(Value(s, "Phy", "Chip"), "ZR411");
    EXPECT_EQ(Value(s, "Phy", "Modulation"), "FSK");
    EXPECT_EQ(Value(s, "Phy", "TX_FREQUENCY_DEVIATION"), "37");
    EXPECT_EQ(Value(s, "Phy", "Deviation_kHz"), "12.345000"); // 12345 Hz / 1000, "%f"
    const Keys_ tx = Keys(s, "Tx");
    ASSERT_GE(tx.size(), 4u);
    // Only the first four keys are checked, so the checks hold whatever PA keys follow.
    EXPECT_EQ(Keys_(tx.begin(), tx.begin() + 4), (Keys_{"Frequency", "INT", "FRAC", "PALevel"}));
    EXPECT_EQ(Value(s, "Tx", "Frequency"), "433.920000");
    EXPECT_EQ(Value(s, "Tx", "INT"), "43");     // 43.7 truncated
    EXPECT_EQ(Value(s, "Tx", "FRAC"), "12345"); // 12345.9 truncated
    EXPECT_EQ(Keys(s, "Rx"), Join({{"LO_Frequency", "LO_INT", "LO_FRAC"}, kReceiverKeys, kClockKeys}));
    EXPECT_EQ(Value(s, "Rx", "LO_Frequency"), "433.720000"); // 433.92 MHz less 0.2 MHz
    EXPECT_EQ(Value(s, "Rx", "BBOS_CLK_DIVIDE"), "8");
    EXPECT_EQ(Value(s, "Rx", "SEQUENCER_CLOCK_DIVIDE"), "11");
    // The LO words give the LO frequency: (INT + FRAC / M) x step unit, within
    // one FRAC step.
    const ELOFrequency* f = d.rig.context.Frequency();
    // Rebuilds the LO frequency from the written words. A modulus of zero is treated as 1 so
    // nothing is divided by zero. Because FRAC is truncated, the tolerance is one FRAC step, unit
    // / m.
    const double unit = f->StepUnit();
    ASSERT_GT(unit, 0.0);
    const double m = f->modulus > 0 ? f->modulus : 1;
    const double lo = (std::stod(Value(s, "Rx", "LO_INT")) + std::stod(Value(s, "Rx", "LO_FRAC")) / m) * unit;
    EXPECT_NEAR(lo, 433.72e6, unit / m);
    const Keys_ pll = Keys(s, "PLL");
    ASSERT_GE(pll.size(), 4u);
    EXPECT_EQ(Keys_(pll.begin(), pll.begin() + 4),
              (Keys_{"CrystalFreq", "RefDivider", "RefDoubler", "IcpIndex"}));
    EXPECT_EQ(Keys(s, "Sync").front(), "SyncDetect");
}

TEST_F(HandoffTextTest, TransceiverWithoutLoKeysHasItsReceiverAfterTheVco) {
    HandoffDesign d("ZR413");
    const Sections s = d.Build();
    // Without LO keys, the Rx section moves after VCO and holds only the receiver and clock keys.
    EXPECT_EQ(Names(s), (Keys_{"File", "Phy", "Tx", "PLL", "VCO", "Rx", "Sync"}));
    EXPECT_EQ(Keys(s, "Rx"), Join({kReceiverKeys, kClockKeys}));
}

TEST_F(HandoffTextTest, TransmitterHasNoReceiverKeys) {
    HandoffDesign d("ZR403");
    const Sections s = d.Build();
    EXPECT_EQ(Names(s), (Keys_{"File", "Phy", "Tx", "PLL", "VCO"}));
    EXPECT_EQ(Value(s, "Phy", "Chip"), "ZR403");

    // A transceiver chip designed as a transmitter keeps its LO words but has
    // no receiver keys, no clock dividers and no sync section.
    HandoffDesign t("ZR412");
    // The TransmitterOnly flag is set on the current design's specification; the chip stays a
    // transceiver.
    t.rig.context.Current().designFlags |= DesignSpecification::TransmitterOnly;
    const Sections u = t.Build();
    EXPECT_EQ(Names(u), (Keys_{"File", "Phy", "Tx", "Rx", "PLL", "VCO"}));
    EXPECT_EQ(Keys(u, "Rx"), (Keys_{"LO_Frequency", "LO_INT", "LO_FRAC"}));
    // 433.92 MHz less 0.1 MHz gives 433.82 MHz, which differs from ZR411's 0.2 MHz offset.
    EXPECT_EQ(Value(u, "Rx", "LO_Frequency"), "433.820000"); // 0.1 MHz below
}

TEST_F(HandoffTextTest, ModulationKeys) {
    const struct {
        const char* chip;
        int modulation;
        Keys_ keys; // after "Chip", "Modulation"; before "BaudRate" where the link data writes it
        Keys_ values;
    } cases[] = {
        {"ZR411", ModulationCode::GOOK, {"INDEX_COUNTER", "DIVIDER_FACTOR"}, {"64", "5"}},
        // 64 is the third of 16, 32, 64, 128.
        {"ZR411",
         ModulationCode::GFSK,
         {"INDEX_COUNTER", "DIVIDER_FACTOR", "GFSK_MOD_CONTROL"},
         {"2", "5", "3"}},
        {"ZR412", ModulationCode::GFSK, {"TX_FREQUENCY_DEVIATION", "Deviation_kHz"}, {"37", "12.345000"}},
        {"ZR411", ModulationCode::FSK4, {"TX_FREQUENCY_DEVIATION", "Deviation_kHz"}, {"37", "12.345000"}},
        {"ZR411",
         ModulationCode::RCFSK,
         {"Alpha", "TX_FREQUENCY_DEVIATION", "Deviation_kHz"},
         {"0.500000", "37", "12.345000"}},
        {"ZR411", ModulationCode::ASK, {}, {}},
        {"ZR411", ModulationCode::DSSS1, {}, {}},
    };
    // Each case builds a fresh design and changes only its modulation, so the keys that differ
    // come from the modulation alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " modulation " + std::to_string(c.modulation));
        HandoffDesign d(c.chip);
        d.rig.context.Current().modulation = c.modulation;
        const Sections s = d.Build();
        Keys_ keys = Keys(s, "Phy");
        // BaudRate is removed first because where it appears depends on the link data, not on the
        // modulation under test.
        keys.erase(std::remove(keys.begin(), keys.end(), "BaudRate"), keys.end());
        EXPECT_EQ(keys, Join({{"Chip", "Modulation"}, c.keys}));
        // The expected values are matched to c.keys by position.
        for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(Value(s, "Phy", c.keys[i]), c.values[i]);
    }
    // Other index-counter values give code 0.
    HandoffDesign d("ZR411");
    d.rig.context.Current().modulation = ModulationCode::GFSK;
    // 48 is not one of 16, 32, 64 or 128.
    d.rig.context.MutablePlan().indexCounter = 48;
    EXPECT_EQ(Value(d.Build(), "Phy", "INDEX_COUNTER"), "0");
}

TEST_F(HandoffTextTest, ValuesAreWrittenInTheCLocale) {
    // Querying with nullptr returns the current locale name; it is copied at once because the next
    // setlocale call may overwrite that string.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, where the machine has one.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    HandoffDesign d("ZR411");
    const Sections s = d.Build();
    // The locale is restored before the checks, so later tests run in the original locale whether
    // or not this one fails.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(Value(s, "Tx", "Frequency"), "433.920000")
        << (comma ? "decimal-comma locale" : "C locale only");
}

TEST_F(HandoffTextTest, ControlCharactersAreRefused) {
    HandoffDesign d("ZR411");
    std::string error, text;
    EXPECT_FALSE(handoff::BuildHandoffText("/designs/a\tb.qor", d.rig.context, text, error));
    EXPECT_NE(error.find("control character"), std::string::npos) << error;
    // ESC in the chip name is refused just like the tab in the path; for this call only the false
    // result is checked.
    d.rig.context.Current().chipName = "ZR411\x1b";
    EXPECT_FALSE(handoff::BuildHandoffText("/designs/ab.qor", d.rig.context, text, error));
}

// The Program step: the file is written first, then the program gets its
// path as its one argument, spaces and quotes and all.
TEST_F(HandoffTextTest, ProgramStartsWithTheFileAsItsOnlyArgument) {
    const fs::path folder = dir / "eval programs";
    fs::create_directories(folder);
    // The quotes in the program's file name must survive; the found name has ".exe" dropped.
    Touch(folder / "ZR411 Eval \"v2\".exe");
    HandoffDesign d("ZR411");
    QorDesignContext& c = d.rig.context;
    handoff::FindProgrammingProgram(folder.string() + "/", "ZR411", c.programName, c.programFound);
    ASSERT_TRUE(c.programFound);
    EXPECT_EQ(c.programName, "ZR411 Eval \"v2\"");

    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    // Stands in for starting a process: it records the program and its argument vector and reports
    // success, so the test can inspect what would have been run.
    auto launch = [&](const std::string& program, const std::vector<std::string>& args, std::string&) {
        started.push_back({program, args});
        return true;
    };
    // A design name with spaces and quotes shows that the path is passed as one argument, not as
    // command-line text.
    const fs::path design = dir / "my \"best\" design.qor";
    std::string error;
    ASSERT_TRUE(handoff::RunHandoff(design.string(), c, folder.string(), launch, error)) << error;
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, (folder / "ZR411 Eval \"v2\".exe").string());
    // The hand-off file sits beside the design with ".qor" replaced by ".txt".
    const fs::path written = dir / "my \"best\" design.txt";
    EXPECT_EQ(started[0].second, (std::vector<std::string>{written.string()}));
    const Sections s = Parse(qw::ReadFileText(written));
    EXPECT_EQ(Value(s, "File", "path"), "\"" + design.string() + "\"");

    struct Failure {
        const char* what;
        std::string design;
        bool found;
        const char* words;
    };
    // Four ways to fail: a refused extension, a folder that does not exist, a newline in the name,
    // and no program. Each must leave the launcher unused.
    const Failure failures[] = {
        {"not a .qor name", (dir / "x.QOR").string(), true, "Filename must end in .qor"},
        {"an unwritable place", (dir / "no such folder" / "x.qor").string(), true, "could not be written"},
        {"a control character", (dir / "x\ny.qor").string(), true, "control character"},
        {"no program found", (dir / "x.qor").string(), false, "No programming program"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        started.clear();
        c.programFound = f.found;
        error.clear();
        EXPECT_FALSE(handoff::RunHandoff(f.design, c, folder.string(), launch, error));
        EXPECT_NE(error.find(f.words), std::string::npos) << error;
        EXPECT_TRUE(started.empty());
        // HandoffFileName gives an empty string for a name it refuses, such as x.QOR, and then
        // there is no file to look for.
        const std::string file = handoff::HandoffFileName(f.design);
        EXPECT_TRUE(file.empty() || !fs::exists(file)) << "nothing is written";
    }
    // The hand-off file's name leads to the design itself, through a link
    // or as a second hard link: the design keeps every byte.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "a second hard link" : "a symbolic link");
        const fs::path linked = dir / "linked.qor";
        const fs::path txt = dir / "linked.txt";
        // Clears the ".txt" left by the previous pass; a missing file makes remove return false
        // rather than throw.
        fs::remove(txt);
        qw::WriteFileAtomically(linked, std::string_view("the design's own bytes"));
        if (hard) {
            fs::create_hard_link(linked, txt);
        } else {
            // A relative target resolves against dir, the folder holding the link.
            fs::create_symlink("linked.qor", txt);
        }
        started.clear();
        c.programFound = true;
        error.clear();
        EXPECT_FALSE(handoff::RunHandoff(linked.string(), c, folder.string(), launch, error));
        EXPECT_NE(error.find("that file is the design linked.qor. The design is unchanged."),
                  std::string::npos)
            << error;
        EXPECT_EQ(qw::ReadFileText(linked), "the design's own bytes");
        EXPECT_EQ(fs::is_symlink(txt), !hard);
        EXPECT_TRUE(started.empty());
    }
    // A program that cannot be started is reported with its path.
    c.programFound = true;
    // A launcher that fails with a reason, to check how a failed start is worded.
    auto refuse = [](const std::string&, const std::vector<std::string>&, std::string& why) {
        why = "no such file";
        return false;
    };
    EXPECT_FALSE(handoff::RunHandoff(design.string(), c, folder.string(), refuse, error));
    // rfind with position 0 only finds a match at the start, so this checks that the error begins
    // with the quoted program path.
    EXPECT_EQ(error.rfind("CreateProcess failed: \"" + (folder / "ZR411 Eval \"v2\".exe").string() + "\"", 0),
              0u)
        << error;
}

} // namespace

// A design name must end in exactly ".qor"; only that last extension becomes ".txt".
TEST_F(HandoffTest, FileNameReplacesOnlyTheFinalQorExtension) {
    const struct {
        const char* design;
        const char* handoff; // empty: refused
    } cases[] = {
        {"/home/a/link.qor", "/home/a/link.txt"},
        {"/home/a.qor/link.qor", "/home/a.qor/link.txt"}, // a ".qor" inside a folder name stays
        {"/home/a/link.qor.qor", "/home/a/link.qor.txt"},
        {"/home/a/my design \"2\".qor", "/home/a/my design \"2\".txt"},
        {"/home/a/link.QOR", ""}, // the extension's letter case counts
        {"/home/a/link.qor.bak", ""},
        {"/home/a/link", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(handoff::HandoffFileName(c.design), c.handoff) << c.design;
}

// Only the part of the chip name before a '-' that is not the first character has to start the
// program name, and letter case must match exactly.
TEST_F(HandoffTest, ProgramNamesMatchTheChipNameUpToItsDash) {
    const struct {
        const char* text;
        const char* chip;
        bool match;
    } cases[] = {
        {"ZR412Eval", "ZR412-N", true}, // the part before the '-'
        {"ZR412-V Eval", "ZR412-V", true},
        {"ZR411Eval", "ZR411_1", false}, // '_' does not cut
        {"ZR411_1Eval", "ZR411_1", true},
        {"ZR41", "ZR412", false},
        {"zr412Eval", "ZR412", false}, // exact letter case
        {"-XEval", "-X", true},        // a leading '-' does not cut
        {"XEval", "-X", false},
    };
    for (const auto& c : cases) EXPECT_EQ(handoff::NameStartsWithChip(c.text, c.chip), c.match) << c.text;

    // Refused names include empty names, "." and "..", names with a separator or a drive prefix,
    // and names with a control character.
    for (const char* bad :
         {"", ".", "..", "../ZR411", "a/ZR411", "a\\ZR411", "ZR411..x", "C:ZR411", "ZR\n411"})
        EXPECT_FALSE(handoff::IsBareProgramName(bad)) << bad;
    for (const char* good : {"ZR411", "ZR411 Eval 2.1", "ZR411-x"})
        EXPECT_TRUE(handoff::IsBareProgramName(good));
}

TEST_F(HandoffTest, TheProgrammingProgramIsOneTheFolderLists) {
    const fs::path folder = dir / "programs";
    // A folder whose name looks like a program's is not counted as a match.
    fs::create_directories(folder / "ZR411Dir.exe"); // a folder, not a program
    Touch(folder / "ZR411Eval.exe");
    Touch(folder / "ZR412Eval.exe");
    Touch(folder / "ZR412Lab.exe");
    Touch(folder / "ZR413Eval.txt");
    // On this platform the ".exe" match is case-sensitive, so the ".EXE" file is not listed.
    Touch(folder / "ZR413Eval.EXE"); // not a "*.exe" name here
    Touch(dir / "ZR415Outside.exe"); // beside the folder, not in it
    const std::string f = folder.string() + "/";

    struct Case {
        const char* what;
        std::string folder, chip, stored;
        bool found;
        const char* name;
    };
    const Case cases[] = {
        {"one match is taken", f, "ZR411", "", true, "ZR411Eval"},
        {"two matches: none is chosen", f, "ZR412", "", false, ""},
        {"two matches: the stored choice stays", f, "ZR412-N", "ZR412Lab", true, "ZR412Lab"},
        {"a stored name the folder lacks is replaced", f, "ZR411", "ZR411Old", true, "ZR411Eval"},
        {"a stored name of another chip is replaced", f, "ZR411", "ZR412Lab", true, "ZR411Eval"},
        {"a stored path leaving the folder is not used", f, "ZR415", "../ZR415Outside", false, ""},
        {"a stored absolute path is not used", f, "ZR415", (dir / "ZR415Outside").string(), false, ""},
        {"no match", f, "ZR413", "", false, ""},
        {"no match keeps the stored name", f, "ZR413", "ZR413Old", false, "ZR413Old"},
        {"two matches without the stored one keep it", f, "ZR412", "ZR412Old", false, "ZR412Old"},
        {"no folder keeps the stored name", "", "ZR412", "ZR412Lab", false, "ZR412Lab"},
        {"a missing folder finds nothing", (dir / "none/").string(), "ZR411", "", false, ""},
        {"a missing folder keeps the stored name", (dir / "none/").string(), "ZR411", "ZR411Eval", false,
         "ZR411Eval"},
        {"no folder drops a name that cannot be run", "", "ZR415", "../ZR415Outside", false, ""},
    };
    for (const Case& c : cases) {
        std::string name = c.stored;
        // found starts as the opposite of the expected result, so the check only passes if
        // FindProgrammingProgram sets it.
        bool found = !c.found; // must be recomputed
        handoff::FindProgrammingProgram(c.folder, c.chip, name, found);
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
    }
    EXPECT_EQ(handoff::ListPrograms(f, "ZR412"), (std::vector<std::string>{"ZR412Eval", "ZR412Lab"}));
    // The doubled trailing slash is folded, so the path has one separator before the name.
    EXPECT_EQ(handoff::ProgramPath(folder.string() + "//", "ZR411Eval"), f + "ZR411Eval.exe");
    // Trailing separators of either kind become one '/', while the backslash inside the path is
    // kept.
    EXPECT_EQ(handoff::NormaliseFolder("C:\\Programs\\\\"), "C:\\Programs/");
    EXPECT_EQ(handoff::NormaliseFolder(""), "");
}
