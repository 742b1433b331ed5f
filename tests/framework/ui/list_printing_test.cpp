// The parameter list printed over several pages: every row once, in order
// (closed groups opened on paper), with the column heads on every page.

#include "framework/ui/list_printing.h"
#include "framework/ui/param_list_view.h"
#include "platform/recording_dc.h"
#include "platform/ui/printing.h"
#include "platform/ui/qt_dc.h"
#include "support/test_paths.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 150;

// A list window with `count` top-level rows "Row 1" ... and a group with two
// children at the end, expanded.
struct LongList {
    explicit LongList(int count) {
        for (int i = 1; i <= count; ++i) view.Model().AddRow(0, "Row " + std::to_string(i));
        EdListRow* group = view.Model().AddRow(0, "Group");
        view.Model().AddRow(group->id, "Child A");
        view.Model().AddRow(group->id, "Child B");
        group->SetExpanded(true);
        view.Model().UpdateRows();
    }
    EdListModel& Model() { return view.Model(); }
    CEdListView view;
};

// The texts drawn on each page of a recorded print.
struct RecordedPages {
    std::vector<std::vector<std::string>> texts;
};

RecordedPages PrintRecorded(EdListModel& model, qw::Size page, int dpi) {
    qw::RecordingContext dc(page, dpi, true);
    RecordedPages out;
    std::size_t seen = 0;
    auto closePage = [&] {
        out.texts.emplace_back();
        const auto& calls = dc.Calls();
        for (; seen < calls.size(); ++seen)
            if (calls[seen].op == "Text") out.texts.back().push_back(calls[seen].text);
    };
    const int painted = PrintList(dc, model, [&] {
        closePage();
        return true;
    });
    closePage();
    EXPECT_EQ(painted, static_cast<int>(out.texts.size()));
    return out;
}

TEST(ListPrinting, EveryRowPrintsOnceInOrderWithTheHeadsOnEachPage) {
    LongList list(kRows);
    EdListModel& m = list.Model();
    ASSERT_EQ(m.shownRows.size(), static_cast<std::size_t>(kRows + 3));
    // A4 at 600 dpi: 8.27 x 11.69 inch = 4960 x 7016 pixels.
    const qw::Size a4{4960, 7016};
    const RecordedPages pages = PrintRecorded(m, a4, 600);

    // By hand: half-inch margins leave 7016 - 600 = 6416 pixels, 641 list
    // pixels at ten pixels each; the heads take a row and two pixels. Rows
    // follow each other at `pitch`; a page holds n rows when (n - 1) * pitch
    // + height fits in what is left.
    const int pitch = m.shownRows[1]->rect.top - m.shownRows[0]->rect.top;
    const int height = m.shownRows[0]->rect.bottom - m.shownRows[0]->rect.top;
    const int body = 6416 / 10 - (m.rowHeight + 2);
    const int perPage = (body - height) / pitch + 1;
    const int rows = kRows + 3;
    ASSERT_GT(perPage, 10);
    EXPECT_EQ(static_cast<int>(pages.texts.size()), (rows + perPage - 1) / perPage);
    ASSERT_GT(pages.texts.size(), 2u);

    std::vector<std::string> printed;
    for (const auto& page : pages.texts) {
        ASSERT_GE(page.size(), 2u);
        EXPECT_EQ(page[0], kListHeadCaption);
        EXPECT_EQ(page[1], kListHeadValue);
        printed.insert(printed.end(), page.begin() + 2, page.end());
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= kRows; ++i) expected.push_back("Row " + std::to_string(i));
    expected.insert(expected.end(), {"Group", "Child A", "Child B"});
    EXPECT_EQ(printed, expected);
    // Each full page but the last holds exactly what fits.
    EXPECT_EQ(pages.texts[0].size(), static_cast<std::size_t>(perPage + 2));

    // The last page for review: A5 at 120 dpi.
    qw::ImageContext image(700, 993, 120);
    image.FillRect({0, 0, 700, 993}, qw::Brush::Solid(qw::kWhite));
    const int body120 = (993 - 120) / ListPrintScale(120) - (m.rowHeight + 2);
    const ListPageLayout layout = PaginateList(m, body120);
    PaintListPage(image, m, layout, static_cast<int>(layout.pages.size()) - 1, 60);
    EXPECT_TRUE(image.SavePng((qwtest::ReviewDir("fidelity") / "list_last_page.png").string()));
}

// Closed groups print their rows, nested ones too, while rows the design
// hides stay off the paper; the window shows the same rows afterwards.
TEST(ListPrinting, ClosedGroupsPrintAllTheirRowsAndStayClosed) {
    LongList list(2);
    EdListModel& m = list.Model();
    EdListRow* group = m.shownRows.back()->parent;
    ASSERT_NE(group, nullptr);
    EdListRow* inner = m.AddRow(group->id, "Inner group");
    m.AddRow(inner->id, "Inner child");
    m.AddRow(group->id, "Hidden row")->shown = 0;
    group->SetExpanded(false);
    m.MoveCursor(0, 1); // on a caption: the rows have no value cells
    ASSERT_TRUE(m.cursorValid);
    const std::vector<EdListRow*> shown = m.shownRows;
    ASSERT_EQ(shown.size(), 3u);

    const RecordedPages pages = PrintRecorded(m, {4960, 7016}, 600);
    ASSERT_EQ(pages.texts.size(), 1u);
    EXPECT_EQ(pages.texts[0],
              (std::vector<std::string>{kListHeadCaption, kListHeadValue, "Row 1", "Row 2", "Group",
                                        "Child A", "Child B", "Inner group", "Inner child"}));
    EXPECT_EQ(m.shownRows, shown);
    EXPECT_FALSE(group->IsExpanded());
    EXPECT_FALSE(inner->IsExpanded());
    EXPECT_EQ(m.currentRow, 1);
}

TEST(ListPrinting, ShortAndEmptyListsPrintOnOnePage) {
    for (int count : {0, 3}) {
        LongList list(count);
        if (count == 0) {
            list.Model().DeleteRow(list.Model().shownRows.front());
            list.Model().UpdateRows();
        }
        const RecordedPages pages = PrintRecorded(list.Model(), {4960, 7016}, 600);
        ASSERT_EQ(pages.texts.size(), 1u) << count;
        EXPECT_EQ(pages.texts[0].front(), kListHeadCaption);
        EXPECT_EQ(pages.texts[0].size(), static_cast<std::size_t>(count == 0 ? 2 : count + 5));
    }
}

TEST(ListPrinting, PaginationNeverSplitsARow) {
    LongList list(40);
    EdListModel& m = list.Model();
    const int pitch = m.shownRows[1]->rect.top - m.shownRows[0]->rect.top;
    // A body exactly five rows high, and one pixel short of it.
    const int height = m.shownRows[0]->rect.bottom - m.shownRows[0]->rect.top;
    const int five = 4 * pitch + height;
    for (const auto& [body, perPage] : std::map<int, int>{{five, 5}, {five - 1, 4}, {1, 1}}) {
        const ListPageLayout layout = PaginateList(m, body);
        int next = 0;
        for (const auto& [first, last] : layout.pages) {
            EXPECT_EQ(first, next);
            EXPECT_LE(last - first, perPage) << body;
            EXPECT_GE(last - first, 1);
            next = last;
        }
        EXPECT_EQ(next, 43);
        EXPECT_EQ(static_cast<int>(layout.pages.size()), (43 + perPage - 1) / perPage) << body;
    }
}

// Print on the list's window goes through the print dialog on the shared
// setting's paper, and a long list comes out on several pages.
TEST(ListPrinting, APdfOfALongListHasSeveralPages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LongList list(kRows);
    qw::PrintSetting setting;
    setting.paper = "A5";
    setting.orientation = qw::PageOrientation::Portrait;
    qw::SharedPrintSetting() = setting;
    const QString path = dir.filePath("list.pdf");
    qw::SetPrintDialogRunner([&path](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    });
    EXPECT_TRUE(list.view.OnCommand(qw::ID_FILE_PRINT));
    qw::SetPrintDialogRunner(nullptr);
    qw::SharedPrintSetting() = qw::PrintSetting{};

    // The same pages as the layout for the A5 page's printable height at the
    // printer's resolution.
    QPrinter reference(QPrinter::HighResolution);
    reference.setOutputFormat(QPrinter::PdfFormat);
    reference.setOutputFileName(dir.filePath("reference.pdf"));
    ASSERT_TRUE(qw::ApplyPrintSetting(reference, setting));
    const int pages = list.view.PrintTo(reference);
    EXPECT_GT(pages, 2);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // Each page object is "/Type /Page" (the page tree is "/Type /Pages").
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), pages);
    // A5 is 148 x 210 mm: 148 / 25.4 x 72 = 419.53 pt by 210 / 25.4 x 72 = 595.28 pt.
    QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const auto match = box.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_NEAR(match.captured(1).toDouble(), 148.0 / 25.4 * 72.0, 0.5);
    EXPECT_NEAR(match.captured(2).toDouble(), 210.0 / 25.4 * 72.0, 0.5);
}

} // namespace
