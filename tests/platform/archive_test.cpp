#include "platform/archive.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using qw::Archive;
using qw::ArchiveError;

std::vector<std::uint8_t> Stored(const std::string& text) {
    Archive ar;
    ar.WriteString(text);
    return ar.Bytes();
}

// The header bytes of the counted form, by length.
TEST(Archive, CountedStringHeaders) {
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> header;
    };
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        // 0xFFFE after 0xFF marks a wide string, so 65534 already takes the long form.
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        std::string text(c.length, 'a');
        auto bytes = Stored(text);
        ASSERT_EQ(bytes.size(), c.header.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), bytes.begin())) << c.length;
        Archive in(bytes);
        EXPECT_EQ(in.ReadString(), text) << c.length;
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(Archive, StringsAreWindows1252OnDisk) {
    auto bytes = Stored("\xE2\x82\xAC 5\xC2\xB5H"); // "€ 5µH"
    const std::vector<std::uint8_t> expect = {5, 0x80, ' ', '5', 0xB5, 'H'};
    EXPECT_EQ(bytes, expect);
    Archive in(bytes);
    EXPECT_EQ(in.ReadString(), "\xE2\x82\xAC 5\xC2\xB5H");
    // A character outside the code page cannot be stored and becomes '?'.
    EXPECT_EQ(qw::Utf8ToCp1252("\xE2\x86\x92"), "?");
}

TEST(Archive, WideStringMarkerIsRead) {
    // 0xFF 0xFFFE, then the length in the counted form, then UTF-16LE units.
    const std::vector<std::uint8_t> bytes = {0xFF, 0xFE, 0xFF, 0x02, 'O', 0x00, 0xA9, 0x00};
    Archive in(bytes);
    EXPECT_EQ(in.ReadString(), "O\xC2\xA9");
}

TEST(Archive, NumbersAreLittleEndianWithoutPadding) {
    Archive ar;
    ar.WriteInt16(0x0102);
    ar.WriteInt32(-2);
    ar.WriteDouble(1.0);
    ar.WriteFloat(-2.0f);
    const std::vector<std::uint8_t> expect = {0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                              0,    0,    0,    0xF0, 0x3F, 0,    0, 0, 0xC0};
    EXPECT_EQ(ar.Bytes(), expect);
    Archive in(ar.Bytes());
    EXPECT_EQ(in.ReadInt16(), 0x0102);
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadDouble(), 1.0);
    EXPECT_EQ(in.ReadFloat(), -2.0f);
}

TEST(Archive, TruncatedAndMalformedInputIsRefused) {
    {
        Archive in(std::vector<std::uint8_t>{0x01, 0x02, 0x03});
        try {
            in.ReadInt32();
            FAIL();
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.kind, ArchiveError::EndOfFile);
            EXPECT_EQ(e.offset, 0u);
        }
    }
    {
        // A string that claims 200 bytes with 3 present.
        Archive in(std::vector<std::uint8_t>{200, 'a', 'b', 'c'});
        EXPECT_THROW(in.ReadString(), ArchiveError);
    }
    {
        // A 32-bit string length of 4 GiB must not be allocated.
        Archive in(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'x'});
        EXPECT_THROW(in.ReadString(), ArchiveError);
    }
    {
        // A string list whose count exceeds what the stream can hold.
        Archive in(std::vector<std::uint8_t>{0x10, 0x00, 0x00, 0x00, 0x00});
        try {
            in.ReadStringList();
            FAIL();
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.kind, ArchiveError::Malformed);
        }
    }
    {
        Archive in(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F});
        EXPECT_THROW(in.ReadCount(100, 8, "points"), ArchiveError);
    }
}

TEST(Archive, WrongModeIsRefused) {
    Archive out;
    EXPECT_THROW(out.ReadInt32(), ArchiveError);
    Archive in(std::vector<std::uint8_t>{1, 2, 3, 4});
    EXPECT_THROW(in.WriteInt32(1), ArchiveError);
}

TEST(Archive, StringListRoundTrip) {
    Archive out;
    out.WriteStringList({"ZR401", "", "Loop filter"});
    Archive in(out.Bytes());
    auto list = in.ReadStringList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], "Loop filter");
}

TEST(Codepage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(qw::Utf8ToCp1252(qw::Cp1252ToUtf8(all)), all);
    EXPECT_EQ(qw::Utf8ToCp1252("a\xC3"), "a?"); // truncated sequence
}

TEST(Files, AtomicWriteReplacesAndKeepsNothingBehind) {
    auto dir = std::filesystem::temp_directory_path() / ("qw_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "design.qor";
    qw::WriteFileAtomically(file, std::string_view("first"));
    qw::WriteFileAtomically(file, std::string_view("second"));
    EXPECT_EQ(qw::ReadFileText(file), "second");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);
    // Saving into a folder that does not exist fails and reports it.
    EXPECT_THROW(qw::WriteFileAtomically(dir / "missing" / "x.qor", std::string_view("x")), qw::FileError);
    EXPECT_THROW(qw::ReadFileBytes(dir / "absent"), qw::FileError);
    std::filesystem::remove_all(dir);
}

// A replacement filled by another writer through its temporary name leaves
// the old file as it was until it is committed, and nothing behind when it
// is dropped; committed, it keeps the permissions of the file it replaced.
TEST(Files, AReplacementChangesNothingUntilCommitted) {
    namespace fs = std::filesystem;
    auto dir = fs::temp_directory_path() / ("qw_replace_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto file = dir / "print.pdf";
    qw::WriteFileAtomically(file, std::string_view("older"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto entries = [&] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
        return n;
    };
    {
        qw::FileReplacement dropped(file);
        EXPECT_EQ(dropped.TemporaryPath().parent_path(), dir);
        std::FILE* other = std::fopen(dropped.TemporaryPath().c_str(), "wb");
        ASSERT_NE(other, nullptr);
        std::fputs("half written", other);
        std::fclose(other);
        EXPECT_EQ(qw::ReadFileText(file), "older");
    }
    EXPECT_EQ(qw::ReadFileText(file), "older");
    EXPECT_EQ(entries(), 1);
    {
        qw::FileReplacement kept(file);
        std::FILE* other = std::fopen(kept.TemporaryPath().c_str(), "wb");
        ASSERT_NE(other, nullptr);
        std::fputs("newer", other);
        std::fclose(other);
        kept.Commit();
    }
    EXPECT_EQ(qw::ReadFileText(file), "newer");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), 1);
    fs::remove_all(dir);
}

} // namespace
