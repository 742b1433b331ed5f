/*
 * Checks the welcome-page file format read by AdFile and written by WriteWelcomeFile. The format,
 * as the tests build it by hand, is an 8-byte header with a magic number and a page count, then
 * one record per page. Each record has a 12-byte header (magic, page number, body length) followed
 * by a body scrambled with ScrambleWelcomeBody. All numbers are 32-bit little-endian.
 * GetWelcomePage wraps the page index by the count and gives nothing for a page with no record or
 * one past damage.
 */
#include "app/welcome_file.h"

#include "app_test_support.h"

#include <gtest/gtest.h>

namespace {

// Returns "none" when there is no page, and otherwise reads every byte left in the page's archive.
std::string PageText(const AdFile& file, int k) {
    auto archive = file.GetWelcomePage(k);
    if (!archive) return "none";
    std::string text(archive->Remaining(), '\0');
    archive->ReadBytes(text.data(), text.size());
    return text;
}

// Appends v in little-endian order, lowest byte first.
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

TEST(WelcomeFile, PagesRoundTripAndIndicesWrap) {
    const std::vector<std::string> pages = {"{\\rtf1 one}", "{\\rtf1 two}", "{\\rtf1 three}"};
    std::vector<std::uint8_t> bytes = WriteWelcomeFile(pages);
    // Header, then per page 12 bytes of record header and the body.
    std::size_t expectedSize = 8;
    for (const auto& p : pages) expectedSize += 12 + p.size();
    ASSERT_EQ(bytes.size(), expectedSize);
    // The first body starts at 8 + 12 = 20 and "{\rtf1 one}" is 11 bytes long, so bytes 20 to 30
    // are that body as stored.
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 31).find("rtf"), std::string::npos)
        << "bodies are scrambled";
    AdFile file(bytes);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.PageCount(), 3);
    EXPECT_EQ(PageText(file, 0), pages[0]);
    EXPECT_EQ(PageText(file, 2), pages[2]);
    EXPECT_EQ(PageText(file, 4), pages[1]) << "4 mod 3";
    // -1 wraps to the last page, index 2.
    EXPECT_EQ(PageText(file, -1), pages[2]);
}

TEST(WelcomeFile, ScramblingIsItsOwnInverseAndRestartsPerPage) {
    // Scrambling zeros yields the scrambler's key stream itself, which the checks below compare
    // against.
    std::vector<std::uint8_t> body(300, 0);
    std::vector<std::uint8_t> key = body;
    ScrambleWelcomeBody(key);
    EXPECT_NE(key, body);
    std::vector<std::uint8_t> twice = key;
    ScrambleWelcomeBody(twice);
    EXPECT_EQ(twice, body);
    std::vector<std::uint8_t> shortBody(10, 0);
    ScrambleWelcomeBody(shortBody);
    // A 10-byte body scrambles to the first 10 bytes of the 300-byte key, so the stream depends
    // only on position and restarts with each body.
    EXPECT_TRUE(std::equal(shortBody.begin(), shortBody.end(), key.begin()));
}

TEST(WelcomeFile, APageLargerThanTheOldBufferIsRead) {
    std::string big = "{\\rtf1 " + std::string(70000, 'x') + "}";
    AdFile file(WriteWelcomeFile({"{\\rtf1 a}", big}));
    EXPECT_EQ(PageText(file, 1), big);
}

TEST(WelcomeFile, DamagedFilesGiveNoPage) {
    const std::vector<std::uint8_t> good = WriteWelcomeFile({"{\\rtf1 a}", "{\\rtf1 b}"});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool valid;
        int page;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, false, 0});
    cases.push_back({"short header", {good.begin(), good.begin() + 6}, false, 0});
    auto badMagic = good;
    badMagic[0] ^= 1;
    cases.push_back({"bad magic", badMagic, false, 0});
    // Counts of zero, negative, or over kMaxWelcomePages are each written into header bytes 4 to 7
    // and make the file invalid.
    for (std::int32_t count : {0, -2, kMaxWelcomePages + 1}) {
        auto c = good;
        c[4] = static_cast<std::uint8_t>(count), c[5] = static_cast<std::uint8_t>(count >> 8);
        c[6] = static_cast<std::uint8_t>(count >> 16), c[7] = static_cast<std::uint8_t>(count >> 24);
        cases.push_back({"bad count", c, false, 0});
    }
    // A record whose length is negative or runs past the end of the file.
    for (std::uint32_t length : {0xFFFFFFF0u, 0x7FFFFFFFu, 10000u}) {
        std::vector<std::uint8_t> c;
        PutU32(c, kWelcomeMagic);
        PutU32(c, 2);
        PutU32(c, kWelcomeMagic);
        PutU32(c, 0);
        PutU32(c, length);
        c.push_back('x');
        cases.push_back({"bad length", c, true, 0});
    }
    // The second record's magic is damaged: the scan stops there.
    auto brokenSecond = good;
    // The first record is 12 header bytes plus the 9-byte body "{\rtf1 a}", so the second record's
    // magic starts at 8 + 12 + 9 = 29.
    brokenSecond[8 + 12 + 9] ^= 0xFF;
    cases.push_back({"second record damaged", brokenSecond, true, 1});
    // A truncated record header.
    cases.push_back({"truncated", {good.begin(), good.begin() + 8 + 12 + 9 + 5}, true, 1});
    for (const Case& c : cases) {
        AdFile file(c.bytes);
        EXPECT_EQ(file.IsValid(), c.valid) << c.what;
        EXPECT_EQ(PageText(file, c.page), "none") << c.what;
    }
    // Page 0 lies before the damaged record, so it still reads.
    EXPECT_EQ(PageText(AdFile(brokenSecond), 0), "{\\rtf1 a}") << "pages before the damage still show";
}

TEST(WelcomeFile, AnAbsentPageNumberGivesNoPage) {
    std::vector<std::uint8_t> bytes;
    PutU32(bytes, kWelcomeMagic);
    // The count says 3, but the only record is page 2. Index 0 has no record, while 2 needs no
    // wrapping.
    PutU32(bytes, 3);
    std::vector<std::uint8_t> body = {'h', 'i'};
    ScrambleWelcomeBody(body);
    PutU32(bytes, kWelcomeMagic);
    PutU32(bytes, 2);
    PutU32(bytes, 2);
    bytes.insert(bytes.end(), body.begin(), body.end());
    AdFile file(bytes);
    EXPECT_EQ(PageText(file, 0), "none");
    EXPECT_EQ(PageText(file, 2), "hi");
}

TEST(WelcomeFile, AMissingFileIsNotValid) {
    apptest::TempFolder dir;
    EXPECT_FALSE(AdFile(dir.path / "wel.dat").IsValid());
    apptest::WriteText(dir.path / "wel.dat",
                       std::string(reinterpret_cast<const char*>(WriteWelcomeFile({"p"}).data()), 21));
    AdFile file(dir.path / "wel.dat");
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(PageText(file, 0), "p");
}
