/*
 * Writes a RichDocument to RTF with WriteRtf and reads it back with ReadRtf, expecting the same
 * text, character formats and paragraph formats, then checks how EscapeRtfText writes special and
 * non-ASCII characters.
 */
#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(RtfWriter, WrittenDocumentsReadBackToTheSameTextAndFormats) {
    qw::RichDocument doc;
    qw::CharFormat plain;
    qw::CharFormat heading;
    heading.font = "DejaVu Serif";
    heading.bold = true;
    heading.sizeHalfPoints = 32;
    heading.colour = 0x00336699u;
    qw::CharFormat note = plain;
    note.italic = true;
    note.underline = true;
    note.strike = true;
    // The braces and the backslash must be escaped to survive as text.
    doc.AppendUtf8("Title {1} \\ caf\xC3\xA9", heading);
    qw::ParaFormat body;
    body.align = qw::ParaFormat::Justify;
    body.leftIndent = 360;
    // A negative first-line indent makes a hanging indent and must round-trip too.
    body.firstIndent = -180;
    body.spaceAfter = 120;
    body.tabStops = {1300, 2600};
    doc.BreakParagraph(body);
    doc.AppendUtf8("a\tb", plain);
    // The line separator is a character within the paragraph, not a break.
    doc.Append(std::u32string{qw::kLineSeparator}, plain);
    doc.AppendUtf8("\xCF\x89 \xF0\x9F\x98\x80 end", note);

    qw::RichDocument back;
    ASSERT_TRUE(qw::ReadRtf(qw::WriteRtf(doc), back).ok());
    ASSERT_EQ(back.Text(), doc.Text());
    for (std::size_t i = 0; i < doc.Length(); ++i) {
        // The format of a paragraph break character is not compared.
        if (doc.Text()[i] != U'\n') {
            EXPECT_EQ(back.FormatAt(i), doc.FormatAt(i)) << i;
        }
    }
    ASSERT_EQ(back.ParagraphCount(), doc.ParagraphCount());
    for (std::size_t p = 0; p < doc.ParagraphCount(); ++p)
        EXPECT_EQ(back.GetParagraphFormat(p), doc.GetParagraphFormat(p)) << p;
}

TEST(RtfWriter, EscapesSpecialAndNonAsciiCharacters) {
    EXPECT_EQ(qw::EscapeRtfText("a\\b{c}"), "a\\\\b\\{c\\}");
    EXPECT_EQ(qw::EscapeRtfText("\xE2\x82\xAC"), "\\'80"); // the euro sign is 0x80 in Windows-1252
    EXPECT_EQ(qw::EscapeRtfText("\xE4\xB8\xAD"), "\\u20013?");
    // 65533 is above 32767, so it is written as 65533 - 65536 = -3.
    EXPECT_EQ(qw::EscapeRtfText("\xEF\xBF\xBD"), "\\u-3?"); // above 32767: negative
}

} // namespace
