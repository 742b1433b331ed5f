/*
 * Tests the op-amp model library. Each fixture test writes a .lib file into a temporary folder
 * registered as the op-amp folder, opens it by base name with OpAmpLibManager, and loads one model
 * into an OpAmpContext record. It then checks the record's values, flags, name and checksum, and
 * what the recording reporter captured. Open has to succeed before LoadModel is called. A separate
 * test drives ParamValue::ReadFromSymbol directly on parsed statements.
 */
#include "elements/app_folders.h"
#include "elements/op_amp_library.h"
#include "elements/symbol_parser.h"
#include "elements_test_support.h"
#include "platform/files.h"
#include "support/test_paths.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using qwtest::RecordingReporter;
using qwtest::TempFolder;

// The fixture points the op-amp folder at a fresh temporary folder and installs the recording
// reporter for each test, so library calls read only that test's files and report only to it.
class OpAmps : public ::testing::Test {
protected:
    void SetUp() override {
        SetAppFolder(AppFolderOpAmp, folder.Path());
        SetLibraryReporter(&reporter);
    }
    void TearDown() override {
        // Both settings are cleared because the folder and reporter die with the fixture; left
        // installed, a later test would reach a removed folder and a destroyed reporter.
        SetAppFolder(AppFolderOpAmp, "");
        SetLibraryReporter(nullptr);
    }
    TempFolder folder;
    RecordingReporter reporter;
    OpAmpLibManager lib;
};

TEST_F(OpAmps, ModelWithOnlyVoltageNoise) {
    folder.Write("amps.lib", ".model Quiet\nVNoise = 4n\n.endmodel\n");
    ASSERT_EQ(lib.Open("amps"), 1);
    OpAmpContext record;
    record.Notes = "stale";
    ASSERT_TRUE(lib.LoadModel("Quiet", record, false));
    EXPECT_EQ(record.name, "Quiet");
    EXPECT_EQ(record.modelKind, OpAmpContext::Library);
    EXPECT_DOUBLE_EQ(record.VNoise.value, 4e-9);
    EXPECT_EQ(record.VNoise.flags, ParamValue::kDefined);
    // Parameters the model leaves out still count as read: zero with kDefault and kDefined.
    for (const ParamValue* v : {&record.INoise, &record.VOffset, &record.IOffset, &record.IBias,
                                &record.VnCornerFreq, &record.InCornerFreq}) {
        EXPECT_DOUBLE_EQ(v->value, 0.0);
        EXPECT_EQ(v->flags, ParamValue::kDefault | ParamValue::kDefined);
    }
    // Gain and supplies are never read from a model: the record's defaults.
    EXPECT_DOUBLE_EQ(record.gain.value, 1.0);
    EXPECT_DOUBLE_EQ(record.supplyPos.value, 15.0);
    EXPECT_DOUBLE_EQ(record.supplyNeg.value, -15.0);
    // Supplies are never read, so they carry kDefault without kDefined.
    EXPECT_EQ(record.supplyNeg.flags, ParamValue::kDefault);
    EXPECT_EQ(record.Notes, "");
    EXPECT_NE(record.checksum, 0u);
    EXPECT_TRUE(reporter.dialogs.empty());
}

TEST_F(OpAmps, TextsTablesAndQuotedNames) {
    folder.Write("amps.lib",
                 ".model \"Low noise 1\"\nDescription = \"LN\"\nNotes = 5\nIBias = {1n, 2n}\n.endmodel\n");
    ASSERT_EQ(lib.Open("amps"), 1);
    OpAmpContext record;
    ASSERT_TRUE(lib.LoadModel("Low noise 1", record, false));
    EXPECT_EQ(record.name, "Low noise 1");
    EXPECT_EQ(record.Description, "LN");
    EXPECT_EQ(record.Notes, ""); // a number where a text belongs is ignored
    // A braced list makes a table: kTable replaces kDefault, and the entries are scaled like
    // single values.
    EXPECT_EQ(record.IBias.flags, ParamValue::kDefined | ParamValue::kTable);
    ASSERT_EQ(record.IBias.table.Size(), 2);
    EXPECT_DOUBLE_EQ(record.IBias.table[1], 2e-9);
}

TEST_F(OpAmps, MissingModelKeepsDefaultsAndName) {
    folder.Write("amps.lib", ".model A\n.endmodel\n");
    ASSERT_EQ(lib.Open("amps"), 1);
    OpAmpContext record;
    // A name the index lacks fails silently: the record takes the name and kind, but the checksum
    // stays zero and no dialog appears.
    EXPECT_FALSE(lib.LoadModel("B", record, false));
    EXPECT_EQ(record.name, "B");
    EXPECT_EQ(record.modelKind, OpAmpContext::Library);
    EXPECT_EQ(record.checksum, 0u);
    EXPECT_TRUE(reporter.dialogs.empty());
}

TEST_F(OpAmps, SyntaxErrorOffersTheEditorAtItsOffset) {
    const std::string first = ".model Good\nVNoise = 1n\n.endmodel\n";
    const std::string broken = ".model Broken\nVNoise = 1n\nINoise = )\n.endmodel\n";
    folder.Write("amps.lib", first + broken);
    ASSERT_EQ(lib.Open("amps"), 1);
    OpAmpContext record;
    EXPECT_FALSE(lib.LoadModel("Broken", record, true)); // quiet: no dialog
    EXPECT_TRUE(reporter.dialogs.empty());

    reporter.answerEdit = true;
    // The edit callback captures nothing, so it reaches the fixture's folder through this
    // function-level static.
    static TempFolder* editedFolder = nullptr;
    editedFolder = &folder;
    // The "editor" fixes the model and adds a model in front of it.
    reporter.onEdit = [] {
        editedFolder->Write("amps.lib", ".model New\n.endmodel\n.model Broken\nVNoise = 3n\n.endmodel\n");
    };
    // This call still returns false although the editor rewrites the file during it; only the next
    // load sees the fix.
    EXPECT_FALSE(lib.LoadModel("Broken", record, false));
    ASSERT_EQ(reporter.dialogs.size(), 1u);
    EXPECT_EQ(reporter.dialogs[0].first, folder.Path() + "/amps.lib");
    // The message and the detail follow each other without a blank.
    EXPECT_EQ(reporter.dialogs[0].second, "Syntax Error in model Broken: Bad syntax - primary expected");
    ASSERT_EQ(reporter.edits.size(), 1u);
    // The ")" in the third line of the model, counted from the file's start:
    // reading of the bad token begins right after "=" ("INoise =" is 8 long).
    const int expected = static_cast<int>(first.size() + broken.find("INoise = )") + 8);
    EXPECT_EQ(reporter.edits[0].second, expected);
    // After editing, the index is the new file's.
    EXPECT_EQ(lib.count, 2);
    ASSERT_TRUE(lib.LoadModel("Broken", record, false));
    EXPECT_DOUBLE_EQ(record.VNoise.value, 3e-9);
}

TEST_F(OpAmps, ChecksumIgnoresSurroundingWhiteSpace) {
    folder.Write("a.lib", ".model M\nVNoise = 1n\n.endmodel\n");
    // Leading blank lines, trailing blanks and a CRLF around the same model must not change its
    // checksum.
    folder.Write("b.lib", "\n\n.model M\nVNoise = 1n\n.endmodel  \r\n\n");
    OpAmpContext a, b;
    ASSERT_EQ(lib.Open("a"), 1);
    ASSERT_TRUE(lib.LoadModel("M", a, false));
    ASSERT_EQ(lib.Open("b"), 1);
    ASSERT_TRUE(lib.LoadModel("M", b, false));
    EXPECT_EQ(a.checksum, b.checksum);
}

TEST_F(OpAmps, TextWhereANumberBelongsIsAnError) {
    folder.Write("amps.lib", ".model M\nVNoise = \"low\"\n.endmodel\n");
    ASSERT_EQ(lib.Open("amps"), 1);
    OpAmpContext record;
    EXPECT_FALSE(lib.LoadModel("M", record, false));
    ASSERT_EQ(reporter.dialogs.size(), 1u);
    // A quoted text for a numeric parameter fails the load, and the message names the parameter.
    EXPECT_EQ(reporter.dialogs[0].second, "Syntax Error in model M: VNoise should be a number or a vector");
}

TEST_F(OpAmps, ShippedLibraryLoads) {
    const auto source = qwtest::SourceDir() / "data" / "opamp";
    folder.Write("GeneralPurpose.lib", qw::ReadFileText(source / "GeneralPurpose.lib"));
    ASSERT_EQ(lib.Open("GeneralPurpose"), 1);
    // The shipped library holds at least three models, and each one must load cleanly with a
    // positive VNoise and a description.
    ASSERT_GE(lib.count, 3);
    for (const std::string& name : lib.names) {
        OpAmpContext record;
        EXPECT_TRUE(lib.LoadModel(name, record, false)) << name;
        EXPECT_GT(record.VNoise.value, 0) << name;
        EXPECT_FALSE(record.Description.empty()) << name;
    }
    EXPECT_TRUE(reporter.dialogs.empty());
}

TEST(ParamValue, ReadFromSymbolRules) {
    std::string text = "v = {1, 2}\nn = 5";
    CharStream stream(text);
    SymbolParser parser(stream);
    parser.ParseStatements();
    ParamValue p;
    // kNotUsed and kReserved are set to show that reading clears them, while kChosen survives
    // every read below.
    p.flags = ParamValue::kNotUsed | ParamValue::kReserved | ParamValue::kChosen;
    p.value = 7;
    // The scale multiplies each table entry, so the entry 2 becomes 2e-3.
    p.ReadFromSymbol("v", parser, 0, 1e-3);
    EXPECT_DOUBLE_EQ(p.value, 7); // a table leaves the value alone
    EXPECT_DOUBLE_EQ(p.table[1], 2e-3);
    EXPECT_EQ(p.flags, ParamValue::kDefined | ParamValue::kTable | ParamValue::kChosen);
    // A single number replaces the table: 5 times the scale 2 gives 10, and the table is emptied.
    p.ReadFromSymbol("n", parser, 0, 2);
    EXPECT_DOUBLE_EQ(p.value, 10);
    EXPECT_EQ(p.table.Size(), 0);
    EXPECT_EQ(p.flags, ParamValue::kDefined | ParamValue::kChosen);
    // An absent symbol takes the default unscaled.
    p.ReadFromSymbol("absent", parser, 5.0, 1e-3);
    EXPECT_DOUBLE_EQ(p.value, 5.0);
    EXPECT_EQ(p.flags, ParamValue::kDefault | ParamValue::kDefined | ParamValue::kChosen);
}

} // namespace
