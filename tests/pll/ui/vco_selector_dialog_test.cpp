#include "pll/ui/vco_selector_dialog.h"

#include "../../elements/elements_test_support.h"
#include "../../support/test_paths.h"
#include "../pll_objects_support.h"
#include "../shipped_vco_folder.h"
#include "framework/ui/report_list.h"
#include "pll/pll_context.h"
#include "pll/vco_library.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using ShippedFolder = plltest::ShippedVcoFolder;

void ClickHeader(CListCtrlEx& list, int column) {
    QHeaderView* header = list.header;
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void ClickRow(CListCtrlEx& list, int row) {
    const QRect r = list.visualItemRect(list.topLevelItem(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
}

// The dialog over the shipped VCO folder for an 860-870 MHz band, shown.
struct ShownSelector {
    ShownSelector() { dialog.show(); }
    ShippedFolder shipped;
    PLLContext req = plltest::Band(860e6, 870e6);
    VCOSelectorGuide guide{req};
    VCOSelectorDialog dialog{guide, shipped.folder};
};

TEST(VCOSelectorDialog, SortPickAndOkReturnThePickedRowsVco) {
    ShownSelector s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.dialog));
    CListCtrlEx& list = *s.dialog.list;
    EXPECT_EQ(s.dialog.windowTitle(), "Choose VCO");
    EXPECT_EQ(s.dialog.instructions->text().toStdString(), VCOSelectorGuide::kInstructions);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.columnCount(), 11);
    // In list order (unsorted): search order, then library order.
    EXPECT_EQ(list.GetItemText(0, 0), "HRF-V868");

    // Sort by Fmax (905, 1800 and 935 MHz): rising on the first click,
    // falling on the second.
    ClickHeader(list, 3);
    EXPECT_EQ(list.GetItemText(0, 3), "905");
    EXPECT_EQ(list.GetItemText(1, 3), "935");
    ClickHeader(list, 3);
    EXPECT_EQ(list.GetItemText(0, 0), "OD-1730");
    EXPECT_EQ(list.GetItemText(0, 3), "1800");
    // Pick the last row after the sort and press OK.
    const std::string picked = list.GetItemText(2, 0);
    ClickRow(list, 2);
    QTest::mouseClick(s.dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(s.dialog.result(), QDialog::Accepted);
    ASSERT_NE(s.guide.Chosen(), nullptr);
    EXPECT_EQ(s.guide.Chosen()->vcoName, picked);
    EXPECT_EQ(picked, "HRF-V868");
}

TEST(VCOSelectorDialog, NoSelectionChoosesNothingAndLinksShowTheirText) {
    ShownSelector s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.dialog));
    CListCtrlEx& list = *s.dialog.list;
    // Over the part number (a link to its product page) the hover line shows
    // the address.
    const QRect r = list.visualItemRect(list.topLevelItem(0));
    QTest::mouseMove(list.viewport(), QPoint(list.header->sectionViewportPosition(0) + 5, r.center().y()));
    QApplication::processEvents();
    EXPECT_EQ(s.dialog.hoverText->text().toStdString(), "http://www.halvard-rf.example/hrf-v868");

    // OK without a selected row leaves no choice.
    list.clearSelection();
    list.setCurrentItem(nullptr);
    QTest::mouseClick(s.dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(s.guide.Chosen(), nullptr);

    // The picture for review.
    VCOSelectorDialog shown(s.guide, s.shipped.folder);
    shown.resize(900, 320);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    ClickHeader(*shown.list, 2);
    ClickRow(*shown.list, 1);
    shown.grab().save(QString::fromStdString((qwtest::ReviewDir("pll") / "vco_selector.png").string()));
}

TEST(VCOSelectorDialog, ResizingBelowTheMinimumMovesOnlyTheGrip) {
    SelectorGuideDialog dialog;
    dialog.textRows.columns.dimension(2);
    dialog.textRows.columns[0].title = "Name";
    dialog.textRows.columns[1].title = "Value";
    dialog.textRows.rows = {"b\t2", "a\t1", "c\t3"};
    dialog.textRows.chosenRow = 2;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The plain form sorts by its first column and preselects the chosen row.
    EXPECT_EQ(dialog.list->GetItemText(0, 0), "a");
    EXPECT_EQ(dialog.list->GetItemText(dialog.list->indexOfTopLevelItem(dialog.list->currentItem()), 0), "c");
    const QRect okBefore = dialog.okButton->geometry();
    dialog.resize(dialog.okButton->width() * 3, 400);
    QApplication::processEvents();
    EXPECT_EQ(dialog.okButton->geometry(), okBefore);
    EXPECT_EQ(dialog.grip->geometry().bottomRight(), QPoint(dialog.width() - 1, dialog.height() - 1));
    dialog.resize(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(dialog.cancelButton->geometry().right(), 600 - 20 - 1);
    EXPECT_EQ(dialog.cancelButton->geometry().bottom(), 400 - 8 - 1);
    // The row number survives the sort: picking "c" gives row 2 of the text.
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(dialog.textRows.chosenRow, 2);
}

TEST(VCOSelectorDialog, OpensCentredOverItsOwner) {
    // An owner well inside the screen, away from its top-left corner.
    QWidget owner;
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    owner.setGeometry(screen.adjusted(screen.width() / 20, screen.height() / 5, -screen.width() / 20, -10));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ShippedFolder shipped;
    PLLContext req = plltest::Band(860e6, 870e6);
    VCOSelectorGuide guide{req};
    VCOSelectorDialog dialog{guide, shipped.folder, &owner};
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Widened to its columns, it is still centred over the owner (within the
    // frame's few pixels).
    const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 12) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 40) << offset.y();
}

} // namespace
