/*
 * Tests CListCtrlEx, the report list. Columns come from a ColumnData list, and a hidden entry is
 * left out of the view. A header click sorts by that column's sort kind and toggles the direction.
 * An unknown kind turns sorting off. Rows are shaded alternately. ListCtrlRowExtras objects
 * attached to rows drive the status text, the cursor and opening on double-click. The tests also
 * cover check boxes and column auto-sizing. Fixture builds a four-row list, each row tied to a
 * ChipRow it owns.
 */
#include "framework/ui/report_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A chip row whose name cell (column 0) links to its data sheet.
struct ChipRow : ListCtrlRowExtras {
    explicit ChipRow(std::string name) : name(std::move(name)) {}
    bool IsLinkColumn(int column) const override { return column == 0; }
    std::string GetLinkText(int column) const override { return column == 0 ? "Data sheet of " + name : ""; }
    bool HasLink(int column) const override { return column == 0; }
    // Returns the new count, so a test can see that exactly one open happened; other columns
    // return 0 and leave the count alone.
    int OpenLink(int column) override { return column == 0 ? ++opened : 0; }
    std::string name;
    int opened = 0;
};

Vector<ColumnData> Columns() {
    // Six entries, one of them hidden. Once it is dropped, "Fmax" becomes list column 3 and
    // "Released" becomes list column 4.
    Vector<ColumnData> c(6);
    const struct {
        const char* title;
        std::uint8_t kind;
        int visible;
    } spec[] = {{"Chip", ColumnData::kText, 1},    {"Family\nname", ColumnData::kTextNoCase, 1},
                {"Pins", ColumnData::kInteger, 1}, {"Hidden", ColumnData::kText, 0},
                {"Fmax", ColumnData::kFloat, 1},   {"Released", ColumnData::kDateTime, 1}};
    for (int i = 0; i < 6; ++i) {
        c[i].title = spec[i].title;
        c[i].tooltip = std::string("Tip ") + spec[i].title;
        c[i].sortKind = spec[i].kind;
        c[i].visible = spec[i].visible;
        // Every column starts 80 pixels wide; AutoSizeColumns replaces these widths later.
        c[i].width = 80;
    }
    return c;
}

struct Fixture {
    Fixture() {
        list.resize(600, 200);
        list.SetColumns(Columns());
        // Each row holds five values, one per visible column. Text order differs from numeric
        // order for "-3", "9", "24" and "100", and "not released" is not a date.
        const char* rows[][5] = {{"ZR412", "beta", "24", "928e6", "2021-03-01"},
                                 {"ZR401", "Alpha", "9", "2.4e9", "2019-11-15"},
                                 {"ZR421", "alpha", "100", "315e6", "not released"},
                                 {"ZR403", "Gamma", "-3", "434e6", "2020-06-30"}};
        for (int r = 0; r < 4; ++r) {
            chips.push_back(std::make_unique<ChipRow>(rows[r][0]));
            // The ChipRow pointer becomes the row's item data, and chips keeps each object alive.
            list.InsertItem(r, rows[r][0], chips.back().get());
            for (int c = 1; c < 5; ++c) list.SetItemText(r, c, rows[r][c]);
        }
        list.show();
        // Processing events lets the shown list lay itself out before the tests read geometry.
        QApplication::processEvents();
    }
    std::vector<std::string> Column(int c) {
        std::vector<std::string> v;
        for (int r = 0; r < list.GetItemCount(); ++r) v.push_back(list.GetItemText(r, c));
        return v;
    }
    // Ten pixels into the section puts the click inside the header cell rather than on its border.
    int HeaderX(int column) { return list.header->sectionViewportPosition(column) + 10; }
    CListCtrlEx list;
    std::vector<std::unique_ptr<ChipRow>> chips;
};

TEST(ReportList, HeaderClicksSortByEachColumnsKindAndToggleTheDirection) {
    Fixture f;
    ASSERT_TRUE(f.list.sortable);
    ASSERT_EQ(f.list.columnCount(), 5); // the hidden column is not inserted
    QHeaderView* header = f.list.header;
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(f.HeaderX(column), 5));
    };

    click(0);
    EXPECT_EQ(f.Column(0), (std::vector<std::string>{"ZR401", "ZR403", "ZR412", "ZR421"}));
    click(0); // again: descending
    EXPECT_EQ(f.Column(0), (std::vector<std::string>{"ZR421", "ZR412", "ZR403", "ZR401"}));
    // After the descending sort the order is ZR421 "alpha", then ZR401 "Alpha" last, so "alpha"
    // ahead of "Alpha" shows the sort keeps the existing order of tied rows.
    click(1); // another column starts ascending; case is ignored and ties keep their order
    EXPECT_EQ(f.Column(1), (std::vector<std::string>{"alpha", "Alpha", "beta", "Gamma"}));
    click(2); // integers, not text
    // Sorting as text would give "-3", "100", "24", "9".
    EXPECT_EQ(f.Column(2), (std::vector<std::string>{"-3", "9", "24", "100"}));
    click(3); // floating point
    // Sorting as text would put "2.4e9" first.
    EXPECT_EQ(f.Column(3), (std::vector<std::string>{"315e6", "434e6", "928e6", "2.4e9"}));
    click(4); // dates; a text that is not a date sorts first
    EXPECT_EQ(f.Column(4)[0], "not released");
    EXPECT_EQ(f.list.sortColumn, 4);
    // The new column started ascending, and ascending reads 1.
    EXPECT_EQ(f.list.ascending, 1);
    // Each row keeps its row object through the sorts.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(static_cast<ChipRow*>(f.list.GetItemData(r))->name, f.list.GetItemText(r, 0));
}

TEST(ReportList, AnUnknownSortKindLeavesTheListUnsortable) {
    Fixture f;
    Vector<ColumnData> c = Columns();
    // Sort kind 7 matches no kind, so SetColumns clears sortable.
    c[2].sortKind = 7;
    f.list.SetColumns(c);
    EXPECT_FALSE(f.list.sortable);
    EXPECT_EQ(f.list.columnCount(), 5);
    f.list.InsertItem(0, "b");
    f.list.InsertItem(1, "a");
    // With sorting off, this leaves the insertion order, so "b" stays first.
    f.list.SortByFirstColumn();
    EXPECT_EQ(f.list.GetItemText(0, 0), "b");
}

TEST(ReportList, RowsAreShadedAlternatelyAndTheSelectionSpansTheWindow) {
    Fixture f;
    f.list.setColumnWidth(4, 40); // leaves room right of the last column
    f.list.setCurrentItem(f.list.topLevelItem(3));
    f.list.setFocus();
    QApplication::processEvents();
    QImage shot = f.list.viewport()->grab().toImage();
    auto colourAt = [&](int row, int x) {
        QRect r = f.list.visualItemRect(f.list.topLevelItem(row));
        return QColor(shot.pixel(x, r.center().y()));
    };
    // Half-way between the last column and the window's edge.
    const int right = (f.list.GetTotalColumnWidth() + f.list.viewport()->width()) / 2;
    ASSERT_GT(right, f.list.GetTotalColumnWidth() + 5);
    // Rows 0 and 2 carry kShade and row 1 the palette base, so every other row starting from the
    // first is shaded.
    EXPECT_EQ(colourAt(0, right).rgb(), CListCtrlEx::kShade);
    EXPECT_EQ(colourAt(1, right).rgb(), f.list.palette().color(QPalette::Base).rgb());
    EXPECT_EQ(colourAt(2, right).rgb(), CListCtrlEx::kShade);
    // The focus frame is blended over the current row's bar: near the highlight colour.
    QColor bar = colourAt(3, right), highlight = f.list.palette().color(QPalette::Highlight);
    // The summed channel difference of at most 6 allows for the focus frame drawn over the current
    // row's bar.
    EXPECT_LE(std::abs(bar.red() - highlight.red()) + std::abs(bar.green() - highlight.green()) +
                  std::abs(bar.blue() - highlight.blue()),
              6);
}

TEST(ReportList, LinkCellsShowTheirTextAndOpenOnDoubleClick) {
    Fixture f;
    QLabel status;
    f.list.statusWindow = &status;
    QRect cell = f.list.visualItemRect(f.list.topLevelItem(1));
    // x = 20 falls in the name column, the only link column.
    QPoint onName(20, cell.center().y());
    QPoint onPins(f.HeaderX(2), cell.center().y());
    QTest::mouseMove(f.list.viewport(), onName);
    EXPECT_EQ(status.text(), "Data sheet of ZR401");
    EXPECT_EQ(f.list.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(f.list.viewport(), onPins);
    // Moving onto a cell without a link clears the status text.
    EXPECT_TRUE(status.text().isEmpty());
    QTest::mouseDClick(f.list.viewport(), Qt::LeftButton, {}, onName);
    // No sort has run, so chips[1] is still the ZR401 row under the pointer.
    EXPECT_EQ(f.chips[1]->opened, 1);
    EXPECT_EQ(f.list.ColumnTooltipAt(onPins), "Tip Pins");
}

TEST(ReportList, CheckBoxesToggleAndColumnsAutoSize) {
    Fixture f;
    f.list.SetCheckBoxes(true);
    QRect row = f.list.visualItemRect(f.list.topLevelItem(0));
    // This aims at the centre of the check indicator, 2 pixels in from the row's left.
    QPoint box(2 + f.list.style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2, row.center().y());
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(f.list.GetCheck(0));
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(f.list.GetCheck(0));

    f.list.SetHeaderFont();
    f.list.AutoSizeColumns();
    QFontMetrics m(QApplication::font());
    // The two-line title "Family" / "name": its wider line plus an "m".
    EXPECT_GE(f.list.columnWidth(1), m.horizontalAdvance("Family") + m.horizontalAdvance('m'));
    // The total counts only the five shown columns.
    EXPECT_EQ(f.list.GetTotalColumnWidth(), f.list.columnWidth(0) + f.list.columnWidth(1) +
                                                f.list.columnWidth(2) + f.list.columnWidth(3) +
                                                f.list.columnWidth(4));
}

} // namespace
