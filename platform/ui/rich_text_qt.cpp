/*
 * Converts toolkit-free paragraph and character formats to Qt formats, builds a QTextDocument from
 * a RichDocument, and measures text in twips. Rendering turns paragraphs into blocks and runs into
 * formatted text, then marks link ranges as anchors by character position; the width measure and
 * LinkIndexFromAnchor reuse the format conversion and the anchor address that rendering writes.
 */
#include "platform/ui/rich_text_qt.h"

#include "platform/ui/qt_dc.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace qw {
namespace {

// Screen pixels per twip at the 96 pixels per inch that text documents assume.
constexpr double kPixelsPerTwip = 96.0 / 1440.0;

// Twips become pixels at one pixel per 15 twips: a 720-twip indent becomes a 48-pixel margin.
QTextBlockFormat ToQtBlock(const ParaFormat& p) {
    QTextBlockFormat b;
    switch (p.align) {
    case ParaFormat::Left:
        b.setAlignment(Qt::AlignLeft);
        break;
    case ParaFormat::Centre:
        b.setAlignment(Qt::AlignHCenter);
        break;
    case ParaFormat::Right:
        b.setAlignment(Qt::AlignRight);
        break;
    case ParaFormat::Justify:
        b.setAlignment(Qt::AlignJustify);
        break;
    }
    b.setLeftMargin(p.leftIndent * kPixelsPerTwip);
    b.setRightMargin(p.rightIndent * kPixelsPerTwip);
    b.setTextIndent(p.firstIndent * kPixelsPerTwip);
    b.setTopMargin(p.spaceBefore * kPixelsPerTwip);
    b.setBottomMargin(p.spaceAfter * kPixelsPerTwip);
    QList<QTextOption::Tab> tabs;
    for (int t : p.tabStops) tabs.append(QTextOption::Tab(t * kPixelsPerTwip, QTextOption::LeftTab));
    b.setTabPositions(tabs);
    return b;
}

} // namespace

QTextCharFormat ToQtFormat(const CharFormat& f) {
    QTextCharFormat q;
    if (!f.font.empty()) q.setFontFamilies({PinnedFamily(f.font)});
    // Sizes are in half points: 24 becomes 12 points.
    q.setFontPointSize(f.sizeHalfPoints / 2.0);
    q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.italic);
    q.setFontUnderline(f.underline);
    q.setFontStrikeOut(f.strike);
    if (f.colour) {
        // Red sits in the lowest byte, then green, then blue: 0x0000FF is red.
        std::uint32_t c = *f.colour;
        q.setForeground(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    return q;
}

void RenderRichDocument(const RichDocument& source, const std::vector<HyperlinkRecord>& links,
                        QTextDocument& target) {
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    for (std::size_t p = 0; p < source.ParagraphCount(); ++p) {
        // The first paragraph reuses the block a cleared document already holds; each later one
        // opens a block, so every paragraph separator takes one position, as in the source.
        if (p == 0) {
            cursor.setBlockFormat(ToQtBlock(source.GetParagraphFormat(0)));
        } else {
            cursor.insertBlock(ToQtBlock(source.GetParagraphFormat(p)));
        }
        std::vector<RichRun> runs = source.ParagraphRuns(p);
        if (runs.empty()) {
            // An empty paragraph keeps the size of its separator's text.
            cursor.setBlockCharFormat(ToQtFormat(source.FormatAt(cursor.position())));
        }
        for (const RichRun& run : runs)
            cursor.insertText(QString::fromUcs4(run.text.data(), static_cast<qsizetype>(run.text.size())),
                              ToQtFormat(run.format));
    }
    for (const HyperlinkRecord& link : links) {
        QTextCursor c(&target);
        // Offsets index the finished document; merging adds the anchor and keeps the run's font
        // and colour.
        c.setPosition(static_cast<int>(link.start));
        c.setPosition(static_cast<int>(link.end), QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        // Record 3 becomes "link:3", which LinkIndexFromAnchor turns back into 3.
        anchor.setAnchorHref(QString("link:%1").arg(link.index));
        c.mergeCharFormat(anchor);
    }
    cursor.endEditBlock();
}

void InstallQtTextMeasure() {
    SetTextWidthMeasure([](const CharFormat& format, std::string_view utf8) {
        // A page is laid out on screen at 96 pixels an inch (the scale the tab
        // stops are converted with) and again at the printer's resolution,
        // where the same text can come out a few per cent wider: the wider of
        // the two counts.
        static const QImage printLike = [] {
            QImage image(1, 1, QImage::Format_RGB32);
            // QImage stores dots per metre: 600 / 0.0254 rounds to 23622.
            const int dotsPerMetre = static_cast<int>(std::lround(600 / 0.0254));
            image.setDotsPerMeterX(dotsPerMetre);
            image.setDotsPerMeterY(dotsPerMetre);
            return image;
        }();
        const QFont font = ToQtFormat(format).font();
        const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        // Pixels divided by 1/15 give twips: 40 pixels become 600 twips.
        const double screen = QFontMetricsF(font).horizontalAdvance(text) / kPixelsPerTwip;
        // A 600-dpi dot is 2.4 twips: 250 dots become 600 twips.
        const double print = QFontMetricsF(font, &printLike).horizontalAdvance(text) * 1440.0 / 600.0;
        return std::max(screen, print);
    });
}

int LinkIndexFromAnchor(const QString& anchor) {
    if (!anchor.startsWith("link:")) return -1;
    bool ok = false;
    // Reads the digits after the five-letter prefix; "link:x" and "link:-2" both give -1.
    int i = anchor.mid(5).toInt(&ok);
    return ok && i >= 0 ? i : -1;
}

} // namespace qw
