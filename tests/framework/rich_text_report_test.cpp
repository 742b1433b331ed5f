/*
 * Tests for a builder that writes RTF text into a growable block and for streaming that text into
 * a rich-edit page. Begin writes a fixed header. SetSize and SetBold set the formats written
 * before each later line. AddLine escapes its text and ends with a blank before \par. A page only
 * accepts streamed text once a closing brace is appended; without it the stream fails and posts
 * one message through the headless presenter. The file also covers chunked delivery from a
 * transfer cookie and loading pages from files.
 */
#include "framework/rich_edit_doc.h"
#include "framework/rich_text_report.h"
#include "platform/files.h"
#include "platform/ui_services.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(RichTextReport, HeaderLinesSizesAndWeights) {
    RichTextReport report;
    report.Begin();
    EXPECT_EQ(report.Text(), "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
                             "\\viewkind4\\uc1\\pard\\lang3081\\par");
    // Each check slices from the saved length, so only what the later calls added is compared.
    std::size_t before = report.Text().size();
    report.SetSize(20);
    report.SetBold(1);
    report.AddLine("abc");
    EXPECT_EQ(report.Text().substr(before), "\\f0\\b\\fs20 abc \\par\n");
    before = report.Text().size();
    report.SetBold(0);
    // A null line still writes the format prefix, the separator blank and the trailing blank,
    // hence two spaces before \par.
    report.AddLine(nullptr);
    report.AddTabStops();
    EXPECT_EQ(report.Text().substr(before),
              "\\f0\\b0\\fs20  \\par\n\\tx1300\\tx2600\\tx3900\\tx5200\\tx6500\\tx7800");
}

TEST(RichTextReport, LineTextIsEscaped) {
    RichTextReport report;
    report.Begin();
    std::size_t before = report.Text().size();
    // A path, braces, a Windows-1252 letter, a micro sign and a Greek omega.
    report.AddLine("C:\\lib {x} caf\xC3\xA9 5 \xC2\xB5H 2\xCF\x89");
    EXPECT_EQ(report.Text().substr(before),
              "\\f0\\b0\\fs24 C:\\\\lib \\{x\\} caf\\'e9 5 \\'b5H 2\\u969? \\par\n");
}

TEST(RichTextReport, BuiltTextReadsBackWithItsTextAndFormats) {
    RichTextReport report;
    report.Begin();
    report.SetSize(20);
    report.SetBold(1);
    report.AddLine("PLL {report}");
    report.SetBold(0);
    report.AddTabStops();
    report.AddLine("Fref\t10 MHz \xC2\xB1 caf\xC3\xA9 \xE2\x84\xA6");
    // Append adds raw text unescaped; this brace closes the group the header opened.
    report.Append("}\n");

    YARichEditDoc page;
    ASSERT_TRUE(report.StreamIn(page));
    // The header's \par gives an empty first paragraph; each line is one more,
    // ending in the blank written before its \par.
    EXPECT_EQ(page.text.TextUtf8(), "\nPLL {report} \nFref\t10 MHz \xC2\xB1 caf\xC3\xA9 \xE2\x84\xA6 \n");
    std::size_t title = page.text.Text().find(U"PLL");
    const qw::CharFormat& t = page.text.FormatAt(title);
    EXPECT_TRUE(t.bold);
    EXPECT_EQ(t.sizeHalfPoints, 20);
    EXPECT_EQ(t.font, "Arial");
    std::size_t body = page.text.Text().find(U"Fref");
    EXPECT_FALSE(page.text.FormatAt(body).bold);
    // Paragraph 0 is the header's empty one and paragraph 1 the title, so the body line is
    // paragraph 2.
    EXPECT_EQ(page.text.GetParagraphFormat(2).tabStops,
              (std::vector<int>{1300, 2600, 3900, 5200, 6500, 7800}));
}

TEST(RichTextReport, EmptyDocumentStreamsAndAnUnclosedOneFails) {
    qw::HeadlessPresenter& p = qw::GetHeadlessPresenter();
    p.messages.clear();
    RichTextReport report;
    report.Begin();
    report.Append("}\n");
    YARichEditDoc page;
    EXPECT_TRUE(report.StreamIn(page));
    EXPECT_EQ(page.text.TextUtf8(), "\n"); // one empty paragraph before the end
    EXPECT_TRUE(p.messages.empty());

    // Begin restarts the text. Without the closing brace StreamIn returns false and reports
    // exactly one message.
    report.Begin();
    report.AddLine("no closing brace");
    EXPECT_FALSE(report.StreamIn(page));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "RichEdit Stream Unsuccessful");
}

TEST(RichTextReport, BlockGrowsInStepsAsOftenAsNeeded) {
    RichTextReport report;
    EXPECT_EQ(report.Capacity(), 4096);
    report.Begin();
    std::string big(10000, 'x');
    report.Append(big);
    // Capacity grows only in whole 4096-byte steps, to the smallest multiple that holds the text
    // plus one terminating byte.
    EXPECT_EQ(report.Capacity() % 4096, 0);
    EXPECT_GE(report.Capacity(), static_cast<std::int32_t>(report.Text().size()) + 1);
    EXPECT_LT(report.Capacity(), static_cast<std::int32_t>(report.Text().size()) + 1 + 4096);
    EXPECT_EQ(report.Text().substr(report.Text().size() - 10000), big);
}

TEST(RichEditTransfer, DeliversInPiecesThenAnswersOne) {
    const char text[] = "0123456789";
    RichEditTransfer t(text, 10);
    std::uint8_t buf[8];
    std::int32_t got = -1;
    // Each call copies at most the requested count from where the last stopped: 10 bytes give 8,
    // then 2. After that it returns 1 with zero bytes.
    EXPECT_EQ(RichEditTransfer::Deliver(t.cookie, buf, 8, &got), 0);
    EXPECT_EQ(got, 8);
    EXPECT_EQ(RichEditTransfer::Deliver(t.cookie, buf, 8, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(t.lastCount, 2);
    EXPECT_EQ(RichEditTransfer::Deliver(t.cookie, buf, 8, &got), 1);
    EXPECT_EQ(got, 0);

    RichEditTransfer empty;
    EXPECT_FALSE(empty.LoadFile("/nonexistent/page.rtf"));
    // A transfer with nothing loaded ends at once.
    EXPECT_EQ(RichEditTransfer::Deliver(reinterpret_cast<std::uintptr_t>(&empty), buf, 8, &got), 1);
}

TEST(RichEditDoc, LoadFileReadsPagesAndUnreadableFilesLeaveAnEmptyPage) {
    auto dir = std::filesystem::temp_directory_path() / ("qw_page_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    qw::WriteFileAtomically(dir / "tasks.rtf", std::string("{\\rtf1 Tasks\\par <a \"t1\">First</a>}"));

    YARichEditDoc page;
    ASSERT_TRUE(page.LoadFile(dir / "tasks.rtf"));
    // Markup-like text is kept as plain characters.
    EXPECT_EQ(page.text.TextUtf8(), "Tasks\n<a \"t1\">First</a>"); // marked only by a view
    EXPECT_EQ(page.fileData.size(), std::filesystem::file_size(dir / "tasks.rtf"));

    // A failed load clears both the text and the file bytes left by the earlier successful load.
    // An empty path fails the same way.
    EXPECT_FALSE(page.LoadFile(dir / "missing.rtf"));
    EXPECT_TRUE(page.text.IsEmpty());
    EXPECT_TRUE(page.fileData.empty());
    EXPECT_FALSE(page.LoadFile({}));
    std::filesystem::remove_all(dir);
}

} // namespace
