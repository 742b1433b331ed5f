#include "platform/rtf_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using qw::CharFormat;
using qw::ReadRtf;
using qw::RichDocument;
using qw::RtfReadResult;

std::string Read(const std::string& rtf, RtfReadResult::Status expect = RtfReadResult::Ok) {
    RichDocument doc;
    RtfReadResult r = ReadRtf(rtf, doc);
    EXPECT_EQ(r.status, expect) << rtf;
    return doc.TextUtf8();
}

TEST(RtfReader, TextEscapesAndSpecialCharacters) {
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {R"({\rtf1 plain})", "plain"},
        {R"({\rtf1 one\par two})", "one\ntwo"},
        // Escaped symbols and the space that ends a control word.
        {R"({\rtf1 a\\b\{c\}d})", "a\\b{c}d"},
        {R"({\rtf1\b bold\b0  x})", "bold x"},
        // \'hh is a Windows-1252 byte: 0xE9 e-acute, 0x80 the euro sign.
        {R"({\rtf1 caf\'e9 \'80})", "caf\xC3\xA9 \xE2\x82\xAC"},
        // \uN with one fallback character (\uc1 is the default) skipped.
        {R"({\rtf1 \u937?hm})", "\xCE\xA9hm"},
        // \uc2 skips two fallback characters; a negative N is N + 65536.
        {R"({\rtf1\uc2 \u-3?xy!})", "\xEF\xBF\xBDy!"},
        // A surrogate pair written as two \u words.
        {R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
        {R"({\rtf1 a\tab b\line c})", "a\tb\xE2\x80\xA8"
                                      "c"},
        {R"({\rtf1 \ldblquote q\rdblquote \endash})", "\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\x93"},
        // Unknown words are skipped; unknown \* destinations are dropped whole.
        {R"({\rtf1\foo12\barbaz x{\*\unknown hidden {nested}}y})", "xy"},
        {R"({\rtf1{\info{\title T}}{\stylesheet{\s0 Normal;}}body})", "body"},
        // Raw line ends are not text.
        {"{\\rtf1 a\r\nb}", "ab"},
        // \binN skips N bytes of binary data, even braces.
        {R"({\rtf1 a{\pict\bin2 {}}b})", "ab"},
        // Text after the outer group is not read.
        {R"({\rtf1 in}out)", "in"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.rtf), c.text) << c.rtf;
}

TEST(RtfReader, FontAndColourTablesAndCharacterFormats) {
    const std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}})"
                            R"({\colortbl;\red255\green0\blue0;\red0\green128\blue255;})"
                            R"(\f0\fs20 A{\b\i\f1\cf1 B}{\ul\cf2\fs32 C}\strike D\plain E})";
    RichDocument doc;
    ASSERT_TRUE(ReadRtf(rtf, doc).ok());
    ASSERT_EQ(doc.TextUtf8(), "ABCDE");

    const CharFormat& a = doc.FormatAt(0);
    EXPECT_EQ(a.font, "Arial");
    EXPECT_EQ(a.sizeHalfPoints, 20);
    EXPECT_FALSE(a.bold);
    EXPECT_FALSE(a.colour.has_value());

    const CharFormat& b = doc.FormatAt(1);
    EXPECT_EQ(b.font, "Times New Roman");
    EXPECT_TRUE(b.bold);
    EXPECT_TRUE(b.italic);
    EXPECT_EQ(b.colour, 0x0000FFu); // red 255 in 0x00BBGGRR

    const CharFormat& c = doc.FormatAt(2);
    EXPECT_EQ(c.font, "Arial"); // the group restored \f0
    EXPECT_TRUE(c.underline);
    EXPECT_FALSE(c.bold);
    EXPECT_EQ(c.sizeHalfPoints, 32);
    EXPECT_EQ(c.colour, 0xFF8000u); // red 0, green 128, blue 255

    EXPECT_TRUE(doc.FormatAt(3).strike);
    const CharFormat& e = doc.FormatAt(4);
    EXPECT_FALSE(e.strike);
    EXPECT_EQ(e.sizeHalfPoints, 24); // \plain resets the size
    EXPECT_EQ(e.font, "Arial");      // and the face to the default font
}

TEST(RtfReader, ParagraphFormatsAndTabStops) {
    const std::string rtf = R"({\rtf1\pard\tx1300\tx2600\qc\li720 first\par\pard\qr second\par third})";
    RichDocument doc;
    ASSERT_TRUE(ReadRtf(rtf, doc).ok());
    ASSERT_EQ(doc.ParagraphCount(), 3u);
    EXPECT_EQ(doc.GetParagraphFormat(0).align, qw::ParaFormat::Centre);
    EXPECT_EQ(doc.GetParagraphFormat(0).leftIndent, 720);
    EXPECT_EQ(doc.GetParagraphFormat(0).tabStops, (std::vector<int>{1300, 2600}));
    EXPECT_EQ(doc.GetParagraphFormat(1).align, qw::ParaFormat::Right);
    EXPECT_TRUE(doc.GetParagraphFormat(1).tabStops.empty());
    // Paragraph properties carry on until the next \pard.
    EXPECT_EQ(doc.GetParagraphFormat(2).align, qw::ParaFormat::Right);
}

// Control characters, however they are written (a raw byte, \'hh or \uN),
// are not page text: the writer could not store them, and a NUL would cut the
// text wherever it is passed on as a C string. The tab stays. (The raw-NUL
// case is the smallest input the fuzzer found.)
TEST(RtfReader, ControlCharactersAreNotText) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"{\\rtf1 a\0b}"s, "ab"},
        {"{\\rtf1 a\001\037b}"s, "ab"},
        {R"({\rtf1 a\'00\'07b})", "ab"},
        {R"({\rtf1 a\u0?\u27?b})", "ab"},
        {R"({\rtf1 a\'09\tab b})", "a\t\tb"},
    };
    for (const auto& [rtf, text] : cases) EXPECT_EQ(Read(rtf), text) << rtf;
}

TEST(RtfReader, DamagedInputIsReportedAndKeepsWhatWasRead) {
    EXPECT_EQ(Read("plain text", RtfReadResult::NotRtf), "");
    EXPECT_EQ(Read("", RtfReadResult::NotRtf), "");
    EXPECT_EQ(Read(R"({\rtf1 open {group)", RtfReadResult::Unterminated), "open group");
    EXPECT_EQ(Read(R"({\rtf1 trailing backslash\)", RtfReadResult::Unterminated), "trailing backslash");
    EXPECT_EQ(Read(R"({\rtf1 bad hex \'z1 and \'4)", RtfReadResult::Unterminated), "bad hex z1 and ");
    // A number far beyond 32 bits is clamped, not overflowed.
    EXPECT_EQ(Read(R"({\rtf1\fs99999999999999999999 x\u99999999999 yz})"), "x\xEF\xBF\xBFz");

    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < qw::kRtfMaxDepth + 10; ++i) deep += "{";
    EXPECT_EQ(Read(deep + "x", RtfReadResult::TooDeep), "");
}

TEST(RtfReader, SurvivesEveryTruncationAndRandomDamage) {
    const std::string sample =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;})"
        R"(\pard\tx720\cf1\b caf\'e9\b0\u8364?\par{\*\x y}{\field{\*\fldinst HYPERLINK}})"
        R"({\fldrslt link}}\tab end\line}})";
    RichDocument doc;
    for (std::size_t n = 0; n <= sample.size(); ++n) {
        RtfReadResult r = ReadRtf(std::string_view(sample).substr(0, n), doc);
        EXPECT_LE(r.offset, n);
    }
    std::mt19937 rng(7); // fixed seed: the same damage on every run
    for (int round = 0; round < 500; ++round) {
        std::string damaged = sample;
        for (int k = 0; k < 8; ++k)
            damaged[rng() % damaged.size()] = static_cast<char>("{}\\'0u-9 ;\x80\xff"[rng() % 12]);
        ReadRtf(damaged, doc);
        EXPECT_EQ(doc.ParagraphCount(),
                  static_cast<std::size_t>(std::count(doc.Text().begin(), doc.Text().end(), U'\n')) + 1);
    }
}

} // namespace
