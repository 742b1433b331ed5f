/*
 * Tests LibraryIndex scanning of library text into named models with byte ranges and its syntax
 * errors, YALibraryManager opening, reading and reindexing .lib files through a recording
 * reporter, ModelTextChecksum, and scrambled resource files. The Index helper turns a BadSyntax
 * throw into its message plus detail and a clean scan into an empty string. The PlainLibrary
 * fixture installs the recording reporter in SetUp and removes it in TearDown, so messages are
 * captured only while a test runs.
 */
#include "elements/app_folders.h"
#include "elements/library_index.h"
#include "elements/library_reporter.h"
#include "elements/scrambled_file.h"
#include "elements_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qwtest::RecordingReporter;
using qwtest::TempFolder;

std::string Index(const std::string& text, LibraryIndex& index) {
    try {
        index.ScanText(text);
        return "";
    } catch (const BadSyntax& e) {
        return e.message + e.detail;
    }
}

// The keywords match in any case, and the ".model hidden" line inside the <blk> raw block is not a
// model line, so two models are found.
TEST(LibraryIndex, FindsModelsAndTheirByteRanges) {
    const std::string text = "free text\n"
                             ".model First // note\n"
                             "a = 1\n"
                             ".endmodel\n"
                             "\n"
                             "between\n"
                             ".MODEL \"second one\"\n"
                             "<blk>\n.model hidden\n</blk>\n"
                             "b = 2\n"
                             ".EndModel\n";
    LibraryIndex index;
    ASSERT_EQ(Index(text, index), "");
    ASSERT_EQ(index.count, 2);
    EXPECT_EQ(index.names[0], "First");
    EXPECT_EQ(index.names[1], "second one");
    EXPECT_EQ(index.FindModel("second one"), 1);
    EXPECT_EQ(index.FindModel("first"), -1); // names compare exactly
    // A model's text starts with the "." of its model line and includes the
    // line end of its endmodel line.
    EXPECT_EQ(text.substr(index.starts[0], index.ModelLength(0)), ".model First // note\na = 1\n.endmodel\n");
    EXPECT_EQ(text.substr(index.starts[1], index.ModelLength(1)),
              ".MODEL \"second one\"\n<blk>\n.model hidden\n</blk>\nb = 2\n.EndModel\n");
    // An index past the last model gives length -1.
    EXPECT_EQ(index.ModelLength(2), -1);
}

TEST(LibraryIndex, FirstOfTwoEqualNamesIsFound) {
    LibraryIndex index;
    // With two models named "a", FindModel returns the earlier, index 0.
    ASSERT_EQ(Index(".model a\n.endmodel\n.model a\nx = 1\n.endmodel\n", index), "");
    EXPECT_EQ(index.count, 2);
    EXPECT_EQ(index.FindModel("a"), 0);
}

TEST(LibraryIndex, EmptyAndTrailingText) {
    LibraryIndex index;
    EXPECT_EQ(Index("", index), "");
    EXPECT_EQ(index.count, 0);
    // Free text or a raw block after the last model ends the library cleanly.
    EXPECT_EQ(Index("just comments\n\n", index), "");
    EXPECT_EQ(Index(".model a\n.endmodel\n<t>x</t>\n", index), "");
    EXPECT_EQ(index.count, 1);
    // Carriage returns before line ends are blanks.
    EXPECT_EQ(Index(".model a\r\nx = 1\r\n.endmodel\r\n", index), "");
    EXPECT_EQ(index.count, 1);
}

// Sixty-five models, m0 to m64, check that the index grows beyond 64 entries and the last range is
// still exact.
TEST(LibraryIndex, GrowsPast64Models) {
    std::string text;
    for (int i = 0; i < 65; ++i)
        text += ".model m" + std::to_string(i) + "\nv = " + std::to_string(i) + "\n.endmodel\n";
    LibraryIndex index;
    ASSERT_EQ(Index(text, index), "");
    EXPECT_EQ(index.count, 65);
    EXPECT_EQ(index.FindModel("m64"), 64);
    EXPECT_EQ(text.substr(index.starts[64], index.ModelLength(64)), ".model m64\nv = 64\n.endmodel\n");
}

struct IndexError {
    std::string text;
    const char* message;
};

TEST(LibraryIndex, BlockStructureErrors) {
    // Structure errors carry a line number and raw-block errors are framed by blanks; unquoted
    // names may have at most 126 characters and quoted ones 125, and the message shows the first
    // 15 followed by "...".
    const IndexError cases[] = {
        {".model a\n.endmodel", "Line 2: <cr> expected following .endmodel"},
        {".model a\n.endmodel\n.note\n", "Line 3: .model expected"},
        {".model a b\n.endmodel\n", "Line 1: <cr> expected following .model modelname"},
        {".model a\n.other\n.endmodel\n", "Line 2: .endmodel expected"},
        {".model a\n.5\n.endmodel\n", "Line 2: non-alpha character following '.'"},
        {".model\n.endmodel\n", "Line 2: missing model name"},
        {".model a\n", "Line 2: .endmodel expected"},
        {".model a #\n.endmodel\n", "Line 1: unexpected character '#'"},
        {".model a /x\n.endmodel\n", "Line 1: unexpected '/'"},
        {".model " + std::string(127, 'n') + "\n.endmodel\n",
         "Line 1: identifier too long - nnnnnnnnnnnnnnn..."},
        {".model \"" + std::string(126, 'q') + "\"\n.endmodel\n",
         "Line 1: identifier too long - qqqqqqqqqqqqqqq..."},
        {".model a\n<b>never closed\n", " Missing end of block for <b> "},
        {".model a\n<\nb>\n", " Block name expected"},
        {".model a\n<b x</b>\n", " Missing '>' after Block name"},
        {".model a\n<b>x</\n", " Block name expected after '</'"},
        {".model a\n<b>x</b x\n", " Missing '>' after Block name"},
    };
    for (const IndexError& c : cases) {
        LibraryIndex index;
        EXPECT_EQ(Index(c.text, index), c.message) << c.text.substr(0, 40);
        // A failed scan leaves the count at 0, with no models kept from before the error.
        EXPECT_EQ(index.count, 0);
    }
    // The longest names allowed.
    LibraryIndex index;
    EXPECT_EQ(Index(".model " + std::string(126, 'n') + "\n.endmodel\n", index), "");
    EXPECT_EQ(Index(".model \"" + std::string(125, 'q') + "\"\n.endmodel\n", index), "");
    // A line that begins with a blank is never a block line.
    EXPECT_EQ(Index(" .model a\n", index), "");
    EXPECT_EQ(index.count, 0);
}

class PlainLibrary : public ::testing::Test {
protected:
    void SetUp() override { SetLibraryReporter(&reporter); }
    void TearDown() override { SetLibraryReporter(nullptr); }
    TempFolder folder;
    RecordingReporter reporter;
};

// Supplies the library folder and counts BeforeScan calls, which shows whether Open really
// rescanned.
class CountingManager : public YALibraryManager {
public:
    explicit CountingManager(std::string f) : folder(std::move(f)) {}
    std::string GetFolder() const override { return folder; }
    void BeforeScan() override { ++scans; }
    std::string folder;
    int scans = 0;
};

TEST_F(PlainLibrary, OpensBareNamesInItsFolderOnce) {
    folder.Write("amps.lib", ".model A\nx = 1\n.endmodel\n.model B\ny = 2\n.endmodel\n");
    CountingManager lib(folder.Path() + "/");
    // A bare name gets the folder and ".lib" added; opening it again returns 1 without a second
    // scan.
    EXPECT_EQ(lib.Open("amps"), 1);
    EXPECT_EQ(lib.path, folder.Path() + "/amps.lib");
    EXPECT_EQ(lib.Open("amps"), 1);
    EXPECT_EQ(lib.scans, 1);
    std::string text;
    // ReadBlock copies one model's byte range by index, and 2 (past the last) and -1 fail.
    ASSERT_TRUE(lib.ReadBlock(1, text));
    EXPECT_EQ(text, ".model B\ny = 2\n.endmodel\n");
    EXPECT_FALSE(lib.ReadBlock(2, text));
    EXPECT_FALSE(lib.ReadBlock(-1, text));
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(PlainLibrary, FailuresAreReportedAndRetried) {
    CountingManager lib(folder.Path() + "/");
    // A missing file reports its full path, leaves fileName empty and is scanned again on the next
    // Open.
    EXPECT_EQ(lib.Open("missing"), 0);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], "Unable to open file " + folder.Path() + "/missing.lib");
    EXPECT_EQ(lib.fileName, "");
    EXPECT_EQ(lib.Open("missing"), 0); // a failed name is tried again
    EXPECT_EQ(lib.scans, 2);

    folder.Write("bad.lib", ".model a\n.junk\n.endmodel\n");
    // A syntax error is shown with the file path and the scanner's line message, and leaves no
    // models indexed.
    EXPECT_EQ(lib.Open(folder.Path() + "/bad.lib"), 0); // a name with "." is a path
    EXPECT_EQ(reporter.messages.back(),
              "Error in file: " + folder.Path() + "/bad.lib\nLine 2: .endmodel expected");
    EXPECT_EQ(lib.count, 0);
}

TEST_F(PlainLibrary, ReindexReadsTheChangedFile) {
    folder.Write("x.lib", ".model A\nx = 1\n.endmodel\n");
    CountingManager lib(folder.Path() + "/");
    ASSERT_EQ(lib.Open("x"), 1);
    // The rewritten file moves A to second place; Reindex rereads it so FindModel and ReadBlock
    // see the new offset and text.
    folder.Write("x.lib", "; a new first line\n.model Z\n.endmodel\n.model A\nx = 22\n.endmodel\n");
    std::string text;
    ASSERT_EQ(lib.Reindex(), 1);
    ASSERT_TRUE(lib.ReadBlock(lib.FindModel("A"), text));
    EXPECT_EQ(text, ".model A\nx = 22\n.endmodel\n");
}

TEST(ModelTextChecksum, IgnoresSurroundingWhiteSpace) {
    // Crc32 of "abc" is 0x352441C2 (the standard check value table of CRC-32).
    EXPECT_EQ(ModelTextChecksum("abc"), 0x352441C2u);
    // Blanks, tabs and line ends around the text are stripped before the CRC, but inner blanks
    // count.
    EXPECT_EQ(ModelTextChecksum(" \t\r\n abc\n\n"), 0x352441C2u);
    EXPECT_NE(ModelTextChecksum("a bc"), 0x352441C2u);
    // The CRC of no bytes is 0, which becomes 1.
    EXPECT_EQ(ModelTextChecksum(""), 1u);
    EXPECT_EQ(ModelTextChecksum(" \n"), 1u);
}

TEST(ScrambledFile, ScrambleIsItsOwnInverseAndFollowsTheKeyStream) {
    std::string text = "hello\n";
    std::string copy = text;
    ScrambleBytes(copy);
    EXPECT_NE(copy, text);
    // First key: seed * multiplier mod modulus, computed here independently.
    std::uint64_t key = (std::uint64_t{kScrambleSeed} * kScrambleMultiplier) % kScrambleModulus;
    EXPECT_EQ(static_cast<unsigned char>(copy[0]), static_cast<unsigned char>('h' ^ (key & 0xFF)));
    // Applying ScrambleBytes again restores the text, so one call both scrambles and unscrambles.
    ScrambleBytes(copy);
    EXPECT_EQ(copy, text);
}

TEST(ScrambledFile, ReadsFromTheResourceFolderAndRefusesOversizedFiles) {
    TempFolder res;
    // The resource folder points at the temporary folder and is reset to empty at the end of the
    // test.
    SetAppFolder(AppFolderRes, res.Path());
    std::string text = ".model a\n.endmodel\n";
    std::string scrambled = text;
    ScrambleBytes(scrambled);
    res.Write("lib.ldr", scrambled);
    // A bare name is looked up in the resource folder; the reader unscrambles the file into buffer
    // and offers a stream starting at its first byte.
    ScrambledFileReader reader("lib.ldr");
    ASSERT_TRUE(reader.opened);
    EXPECT_EQ(reader.path, res.Path() + "/lib.ldr");
    EXPECT_EQ(reader.buffer, text);
    EXPECT_EQ(reader.length, text.size());
    ASSERT_NE(reader.stream, nullptr);
    EXPECT_EQ(reader.stream->Get(), '.');

    // A file of exactly kScrambledFileLimit bytes opens, while one byte more sets tooLarge and
    // gives no stream.
    res.Write("big.ldr", std::string(kScrambledFileLimit, 'x'));
    EXPECT_TRUE(ScrambledFileReader("big.ldr").opened); // exactly at the limit
    res.Write("big.ldr", std::string(kScrambledFileLimit + 1, 'x'));
    ScrambledFileReader big("big.ldr");
    EXPECT_FALSE(big.opened);
    EXPECT_TRUE(big.tooLarge);
    EXPECT_EQ(big.stream, nullptr);

    // A missing file is just not opened, without tooLarge.
    ScrambledFileReader missing("none.ldr");
    EXPECT_FALSE(missing.opened);
    EXPECT_FALSE(missing.tooLarge);

    // A file named in full is read where it is, not below the resource
    // folder a second time.
    ScrambledFileReader full(res.Path() + "/lib.ldr");
    EXPECT_TRUE(full.opened);
    EXPECT_EQ(full.path, res.Path() + "/lib.ldr");
    EXPECT_EQ(full.buffer, text);
    SetAppFolder(AppFolderRes, "");
}

} // namespace
