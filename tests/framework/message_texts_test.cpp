// The program's messages: every id the code sends is a named constant with a
// text in the program's table and a help topic, and no call site sends a bare
// number that the table might not know.

#include "framework/message_texts.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The named ids as the header defines them: name -> id.
std::map<std::string, int> NamedIds() {
    std::map<std::string, int> ids;
    const std::string header = ReadAll(qwtest::SourceDir() / "framework" / "message_texts.h");
    const std::regex definition(R"(inline constexpr int (k\w+)\s*=\s*(\d+);)");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), definition);
         it != std::sregex_iterator(); ++it)
        ids[(*it)[1].str()] = std::stoi((*it)[2].str());
    ids.erase("kHelpBase");
    return ids;
}

// Every source file of the program (tests and tools aside).
std::vector<fs::path> ProgramSources() {
    std::vector<fs::path> files;
    for (const char* folder : {"framework", "drawing", "elements", "pll", "link", "design", "app"})
        for (const auto& entry : fs::recursive_directory_iterator(qwtest::SourceDir() / folder))
            if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
                files.push_back(entry.path());
    return files;
}

TEST(ProgramMessages, EveryNamedIdHasItsTextAndHelpTopic) {
    const std::map<std::string, int> named = NamedIds();
    ASSERT_GE(named.size(), 25u);
    std::set<int> namedValues;
    for (const auto& [name, id] : named) namedValues.insert(id);
    // The table holds exactly the named ids.
    const std::vector<int> tableIds = ProgramMessageTable::Ids();
    EXPECT_EQ(std::set<int>(tableIds.begin(), tableIds.end()), namedValues);
    for (const auto& [name, id] : named) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ProgramMessages().GetString(id).empty());
        EXPECT_TRUE(fs::is_regular_file(qwtest::SourceDir() / "data" / "help" /
                                        (std::to_string(msg::HelpId(id)) + ".html")));
    }
    // Texts as the senders complete them (their details follow directly).
    EXPECT_EQ(ProgramMessages().GetString(msg::kBadFreqDomainData), "Error 204: Bad Data in Freq Domain");
    EXPECT_EQ(ProgramMessages().GetString(msg::kLoopFilterError), "Error 201: Loop Filter Error - ");
    EXPECT_EQ(ProgramMessages().GetString(msg::kCarrierRecoveryRange),
              "Warning: Frequency range too small for Carrier Recovery calculatio");
    EXPECT_EQ(ProgramMessages().GetString(1), "");
}

// The text and the sender's detail read with one blank between them, whether
// the text ends in one ("... - ") or the detail starts with one (" Fmin ...").
TEST(ProgramMessages, TextAndDetailJoinWithOneBlank) {
    const auto text = [](int id) { return ProgramMessages().GetString(id); };
    const struct {
        std::string text, detail, line;
    } cases[] = {
        {text(msg::kBadFreqDomainData), " Fmin must be < Fmax",
         "Error 204: Bad Data in Freq Domain Fmin must be < Fmax"},
        {text(msg::kLoopFilterError), " Zero Frequency must be above 0 Hz",
         "Error 201: Loop Filter Error - Zero Frequency must be above 0 Hz"},
        {text(msg::kOpAmpError), "Vmax must be greater than Vmin",
         "Op Amp Error: Vmax must be greater than Vmin"},
        {text(msg::kBadTuningLaw), "Phase Noise: Corner Freq must be > 0",
         "Error 209: Bad Data in VCO Tuning Law Phase Noise: Corner Freq must be > 0"},
        {text(msg::kZeroLoopGain), "", "Error 202: Zero Loop Gain"},
        {"", "detail alone", "detail alone"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageLine(c.text, c.detail), c.line);
}

TEST(ProgramMessages, TheCodeSendsOnlyNamedIds) {
    const std::map<std::string, int> named = NamedIds();
    // A message sent with a number where its id goes.
    const std::regex bare(
        R"((XRecalc\(|LogMessage\(|ReportWarning\(\*this,|MessageBoxWithHelp\([^;]*?,)\s*\d)");
    const std::regex used(R"(msg::(k\w+))");
    int uses = 0;
    for (const fs::path& file : ProgramSources()) {
        const std::string text = ReadAll(file);
        SCOPED_TRACE(file.string());
        std::smatch m;
        EXPECT_FALSE(std::regex_search(text, m, bare)) << m.str();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), used); it != std::sregex_iterator();
             ++it) {
            const std::string name = (*it)[1].str();
            if (name == "kHelpBase") continue;
            ++uses;
            EXPECT_TRUE(named.count(name)) << name;
        }
    }
    // The models, the libraries and the application all send through the names.
    EXPECT_GE(uses, 40);
}

} // namespace
