/*
 * Reads an RTF snippet into the rich-document model, marks its one hyperlink, renders both into a
 * QTextDocument, and checks that alignment, tab stops, link anchors and character formats carry
 * over. Model positions must equal Qt positions, so offsets taken from the model index the
 * rendered text directly.
 */
#include "platform/rtf_reader.h"
#include "platform/ui/rich_text_qt.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

TEST(RichTextRender, PositionsFormatsAndLinksMatchTheModel) {
    qw::RichDocument doc;
    const char* rtf = R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}}\f0\fs20\qc Title\par\pard\tx1440 )"
                      R"({\b bold}\tab <a "task3">Next task</a>\line end})";
    ASSERT_TRUE(qw::ReadRtf(rtf, doc).ok());
    auto links = qw::MarkHyperlinks(doc);
    ASSERT_EQ(links.size(), 1u);

    QTextDocument q;
    qw::RenderRichDocument(doc, links, q);
    ASSERT_EQ(q.blockCount(), 2);
    EXPECT_EQ(q.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    ASSERT_EQ(q.lastBlock().blockFormat().tabPositions().size(), 1);
    EXPECT_DOUBLE_EQ(q.lastBlock().blockFormat().tabPositions()[0].position,
                     96.0); // 1440 twips = 1 in = 96 px

    // The same characters at the same positions (a block separator counts one).
    QString text = q.toPlainText();
    EXPECT_EQ(text.size(), static_cast<qsizetype>(doc.Length()));
    QTextCursor c(&q);
    // A cursor's charFormat is that of the character before it, so one past the link start reads
    // the link's first character.
    c.setPosition(static_cast<int>(links[0].start) + 1);
    QTextCharFormat f = c.charFormat();
    EXPECT_TRUE(f.isAnchor());
    EXPECT_EQ(qw::LinkIndexFromAnchor(f.anchorHref()), 0);
    EXPECT_EQ(f.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_EQ(text.mid(static_cast<int>(links[0].start), 9), "Next task");

    c.setPosition(static_cast<int>(doc.Text().find(U"bold")) + 1);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 10.0); // \fs20 is 20 half points
    // \line stays a line separator inside its block, which is why there are only two blocks.
    EXPECT_TRUE(q.toRawText().contains(QChar::LineSeparator));
    EXPECT_EQ(qw::LinkIndexFromAnchor("http://x"), -1);
}

} // namespace
