// The report page as a user reads it: the summary of settings in two columns
// (every value starts past the widest caption, measured where the page is
// laid out, on screen and for print), a title that follows Save As, and the
// log's word on a crystal the design could not use. The summary is drawn for
// review into build/review/results_current/.

#include "design/design_file.h"
#include "design/design_models.h"
#include "framework/message_texts.h"
#include "framework/rich_edit_doc.h"
#include "framework/ui/rich_edit_view.h"
#include "platform/rich_text.h"
#include "platform/rtf_reader.h"
#include "platform/ui/printing.h"
#include "platform/ui/rich_text_qt.h"
#include "pll/crystal_object.h"
#include "pll/pll_report.h"

#include "new_design_fixture.h"
#include "support/test_paths.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace designtest;

// Where one "caption<tab>value" line of the summary puts its caption's end
// and its value's start (x in the layout's device units).
struct SummaryRow {
    std::string caption;
    double captionEnd = 0.0;
    double valueStart = 0.0;
};

// The summary's two-column rows of a laid-out page.
std::vector<SummaryRow> SummaryRows(QTextDocument& page) {
    std::vector<SummaryRow> rows;
    page.size(); // lays the whole page out
    bool inSummary = false;
    for (QTextBlock b = page.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (text.contains("Summary of Settings")) inSummary = true;
        const int tab = static_cast<int>(text.indexOf('\t'));
        if (!inSummary || tab < 0) continue;
        QTextLayout* layout = b.layout();
        const QTextLine line = layout->lineForTextPosition(tab);
        if (!line.isValid()) continue;
        rows.push_back({text.left(tab).toStdString(), line.cursorToX(tab), line.cursorToX(tab + 1)});
    }
    return rows;
}

// Every value starts in one column past the end of every caption, at least
// `gap` device units after the widest.
void ExpectOneValueColumn(const std::vector<SummaryRow>& rows, double gap, const char* where) {
    ASSERT_GT(rows.size(), 20u) << where;
    double widest = 0.0;
    for (const SummaryRow& r : rows) widest = std::max(widest, r.captionEnd);
    for (const SummaryRow& r : rows) {
        EXPECT_NEAR(r.valueStart, rows.front().valueStart, 0.5) << where << ": " << r.caption;
        EXPECT_GE(r.valueStart, widest + gap) << where << ": " << r.caption;
    }
}

bool HasCaption(const std::vector<SummaryRow>& rows, const std::string& caption) {
    return std::any_of(rows.begin(), rows.end(), [&](const SummaryRow& r) { return r.caption == caption; });
}

std::string FirstLine(const std::string& rtf) {
    qw::RichDocument page;
    EXPECT_TRUE(qw::ReadRtf(rtf, page).ok());
    const std::string text = page.TextUtf8();
    // The page opens with an empty paragraph.
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(ReportPage, TheSettingsValuesStartPastTheirCaptionsOnScreenAndInPrint) {
    qw::InstallQtTextMeasure();
    ProgramData program;
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    ASSERT_NE(d.doc.reportDoc, nullptr);
    YARichEditView view(d.doc.reportDoc);
    view.OnInitialUpdate();
    view.resize(820, 1000);
    view.show();
    QApplication::processEvents();

    // On screen: a sixth of an inch (16 px at 96 per inch) after the widest
    // caption, less a pixel for rounding the stop to whole twips.
    const std::vector<SummaryRow> screen = SummaryRows(*view.document());
    ExpectOneValueColumn(screen, 15.0, "screen");
    // The captions of the report as the issue found them run together.
    EXPECT_TRUE(HasCaption(screen, "Desired Depth"));
    EXPECT_TRUE(HasCaption(screen, "Phase Detector Frequency"));

    // In print the page is laid out again at the printer's resolution (as
    // printing a text document does): the same column, scaled.
    const std::filesystem::path pdf = qwtest::ReviewDir("results_current") / "report_summary.pdf";
    QPdfWriter writer(QString::fromStdString(pdf.string()));
    writer.setResolution(600);
    std::unique_ptr<QTextDocument> printed(view.document()->clone());
    printed->documentLayout()->setPaintDevice(&writer);
    printed->setPageSize(QSizeF(writer.width(), writer.height()));
    ExpectOneValueColumn(SummaryRows(*printed), 15.0 * 600 / 96, "print");
    qw::PrintTextDocument(*view.document(), writer, YARichEditView::kPrintMarginTwips);

    // The summary as the report tab shows it, for review.
    QTextBlock heading = view.document()->begin();
    while (heading.isValid() && !heading.text().contains("Summary of Settings")) heading = heading.next();
    ASSERT_TRUE(heading.isValid());
    const int top = static_cast<int>(view.document()->documentLayout()->blockBoundingRect(heading).top());
    view.verticalScrollBar()->setValue(top);
    EXPECT_TRUE(view.grab().toImage().save(
        QString::fromStdString((qwtest::ReviewDir("results_current") / "report_summary.png").string())));
    qw::SetTextWidthMeasure({});
}

TEST(ReportPage, TheTitleFollowsSaveAs) {
    ProgramData program;
    NewDesign d("ZR413");
    ASSERT_TRUE(d.ok);
    d.doc.SetTitle("Design6");
    d.doc.RecalcAllCommand();
    PLLReport& report = *d.doc.Models().report;
    const std::string before = FirstLine(report.lastRtf);
    ASSERT_EQ(before.rfind("Design6 analysed at ", 0), 0u) << before;
    const std::string analysedAt = before.substr(std::string("Design6").size());

    QuenwickDoc::Services().saveDesignFile = SaveDesignFile;
    const std::filesystem::path folder = qwtest::ReviewDir("results_current") / "save_as";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(d.doc.OnSaveDocument(folder / "zr413_gfsk.qor"));
    // The report names the design by its file and keeps its time of analysis;
    // the page shows it without another recalculation.
    EXPECT_EQ(FirstLine(report.lastRtf), "zr413_gfsk.qor" + analysedAt);
    EXPECT_EQ(d.doc.reportDoc->text.TextUtf8().find("Design6"), std::string::npos);
    EXPECT_NE(d.doc.reportDoc->text.TextUtf8().find("zr413_gfsk.qor" + analysedAt), std::string::npos);

    // Printing the page names the print after the design's file too (a
    // print to a file suggests zr413_gfsk.pdf).
    QString printed;
    qw::SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printed = printer.docName();
        return false;
    });
    YARichEditView view(d.doc.reportDoc);
    view.OnInitialUpdate();
    EXPECT_TRUE(view.OnCommand(qw::ID_FILE_PRINT));
    qw::SetPrintDialogRunner({});
    EXPECT_EQ(printed.toStdString(), "zr413_gfsk");
}

TEST(ReportPage, ADesignSaysWhichCrystalItTookAndWhy) {
    ProgramData program;
    // The typical ZR412 design asks for a 10 MHz crystal at 9.6 kbit/s FSK.
    // Its demodulator clock must be k x 32 x 9600 = k x 307.2 kHz divided
    // down from the crystal: 33 x 307.2 kHz = 10.1376 MHz is the nearest.
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    EXPECT_DOUBLE_EQ(d.doc.Models().crystal->frequency.value, 10.1376e6);
    const std::string line =
        "message " + std::to_string(msg::kCrystalNotUsed) +
        ": the design uses 10.1376MHz instead of 10MHz, because the demodulator clock of the "
        "ZR412, the crystal / i with i from 1 to 14, must lie from 2MHz to 15MHz and be a whole multiple, up "
        "to 255, of 32 x the data rate (307.2kHz), and no i gives that from 10MHz";
    EXPECT_EQ(std::count(d.log.lines.begin(), d.log.lines.end(), line), 1)
        << ::testing::PrintToString(d.log.lines);
    // Said once: the next recalculation has nothing new to say about it.
    d.doc.RecalcAllCommand();
    EXPECT_EQ(std::count(d.log.lines.begin(), d.log.lines.end(), line), 0);

    // A crystal the chip can use is kept without a word.
    NewDesign kept("ZR411");
    ASSERT_TRUE(kept.ok);
    for (const std::string& l : kept.log.lines)
        EXPECT_EQ(l.find("message " + std::to_string(msg::kCrystalNotUsed)), std::string::npos) << l;
}

} // namespace
