// The plot's axis sheet and marker box driven with keyboard and mouse events.

#include "drawing/ui/plot_dialogs.h"

#include "platform/ui_services.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using F = AxisScalePage;

// Replaces the text of a box as a user would and presses Return.
void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void ClickOk(QDialogButtonBox* buttons) {
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

std::vector<qw::MessageRequest>& Messages() {
    return qw::GetHeadlessPresenter().messages;
}

AxisSettings LinearRecord(double start, double stop, double scale) {
    AxisSettings s;
    s.startOrCentre = start;
    s.stopOrSpan = stop;
    s.scalePerDivision = scale;
    s.divisions = 10;
    s.engMultipliers = 0;
    return s;
}

struct AxisSheet : ::testing::Test {
    AxisSheet() { Messages().clear(); }
    AxisScaleWidget& X() { return *sheet.pages[0]; }
    QLineEdit* Edit(int id) { return X().edits[static_cast<std::size_t>(id)]; }

    AxisSettings x = LinearRecord(0.0, 10.0, 3.0);
    AxisSettings y = LinearRecord(-1.0, 1.0, 0.2);
    AxisScaleSheet sheet{x, y, nullptr};
};

TEST_F(AxisSheet, ShowsOnePagePerAxisWithTheRecordsValues) {
    ASSERT_EQ(sheet.tabs->count(), 2);
    EXPECT_EQ(sheet.tabs->tabText(0), "X Axis");
    EXPECT_EQ(sheet.tabs->tabText(1), "Y Axis");
    AxisSettings y2 = LinearRecord(0.0, 5.0, 1.0);
    AxisScaleSheet three(x, y, &y2);
    ASSERT_EQ(three.tabs->count(), 3);
    EXPECT_EQ(three.tabs->tabText(2), "Y2 Axis");

    EXPECT_EQ(Edit(F::kStart)->text(), "0");
    EXPECT_EQ(Edit(F::kStop)->text(), "10");
    EXPECT_EQ(Edit(F::kCentre)->text(), "5"); // (0 + 10) / 2
    // Start/stop mode: centre and span are read-only, their spins off.
    EXPECT_TRUE(Edit(F::kSpan)->isReadOnly());
    EXPECT_FALSE(Edit(F::kStart)->isReadOnly());
    EXPECT_FALSE(X().upButtons[F::kSpan]->isEnabled());
    // Linear: the minor tics box is off.
    EXPECT_FALSE(Edit(F::kMinorTics)->isEnabled());
}

TEST_F(AxisSheet, TypedValuesRecalculateAndOkWritesTheRecords) {
    // Scale / Division 3 over 0..10: 10 / 3 rounded gives 3 divisions.
    Type(Edit(F::kScalePerDivision), "3");
    EXPECT_EQ(Edit(F::kDivisions)->text(), "3");
    // By count, 4 divisions give 10 / 4 = 2.5 per division.
    QTest::mouseClick(X().divisionsMode->button(F::kRadioDivisions), Qt::LeftButton);
    EXPECT_TRUE(Edit(F::kScalePerDivision)->isReadOnly());
    Type(Edit(F::kDivisions), "4");
    EXPECT_EQ(Edit(F::kScalePerDivision)->text(), "2.5");
    // A new stop: centre and span follow (20 / 2, 20 - 0), 20 / 4 per division.
    Type(Edit(F::kStop), "20");
    EXPECT_EQ(Edit(F::kCentre)->text(), "10");
    EXPECT_EQ(Edit(F::kSpan)->text(), "20");
    EXPECT_EQ(Edit(F::kScalePerDivision)->text(), "5");
    EXPECT_FALSE(X().autoScale->isChecked()); // typed values clear autoscale

    sheet.show();
    ClickOk(sheet.buttons);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(x.centreSpan, 0);
    EXPECT_DOUBLE_EQ(x.startOrCentre, 0.0);
    EXPECT_DOUBLE_EQ(x.stopOrSpan, 20.0);
    EXPECT_EQ(x.divisionsByCount, 1);
    EXPECT_EQ(x.divisions, 4);
    EXPECT_DOUBLE_EQ(x.scalePerDivision, 5.0);
    EXPECT_EQ(x.autoScale, 0);
    EXPECT_DOUBLE_EQ(y.stopOrSpan, 1.0); // untouched page keeps its values
}

TEST_F(AxisSheet, SpinsStepTheValues) {
    // Switching to centre/span enables its spins; span 10 steps up the 1-2-5
    // sequence to 20 around the centre 5: start -5, stop 15.
    sheet.show(); // the arrows take clicks once laid out
    QTest::mouseClick(X().rangeMode->button(F::kRadioCentreSpan), Qt::LeftButton);
    ASSERT_TRUE(X().upButtons[F::kSpan]->isEnabled());
    QTest::mouseClick(X().upButtons[F::kSpan], Qt::LeftButton);
    EXPECT_EQ(Edit(F::kSpan)->text(), "20");
    EXPECT_EQ(Edit(F::kStart)->text(), "-5");
    EXPECT_EQ(Edit(F::kStop)->text(), "15");
}

TEST_F(AxisSheet, RefusedEntriesKeepTheOldValueAndThePageOpen) {
    QTest::mouseClick(X().rangeMode->button(F::kRadioCentreSpan), Qt::LeftButton);
    Type(Edit(F::kSpan), "0");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "Span must be > 0");
    EXPECT_EQ(Edit(F::kSpan)->text(), "10");
    EXPECT_DOUBLE_EQ(X().page.Value(F::kSpan), 10.0);

    // Text that is not a number is refused without touching the value.
    Messages().clear();
    Type(Edit(F::kCentre), "abc");
    EXPECT_DOUBLE_EQ(X().page.Value(F::kCentre), 5.0);
    EXPECT_TRUE(Messages().empty());
    Type(Edit(F::kCentre), "5");

    // Logarithmic needs start/stop with Stop > Start > 0: start is 0 here.
    QTest::mouseClick(X().rangeMode->button(F::kRadioStartStop), Qt::LeftButton);
    QTest::mouseClick(X().scaleType->button(F::kRadioLogarithmic), Qt::LeftButton);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "Must select Start/Stop and have Stop > Start > 0 to enter Log mode");
    EXPECT_TRUE(X().scaleType->button(F::kRadioLinear)->isChecked());

    // Start above stop passes typing but not leaving the page: OK keeps the
    // sheet open, and so does a click on the other tab.
    Messages().clear();
    Type(Edit(F::kStart), "20");
    sheet.show();
    sheet.tabs->setCurrentIndex(1);
    EXPECT_EQ(sheet.tabs->currentIndex(), 0);
    ClickOk(sheet.buttons);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].text, "Must have Stop > Start");
    EXPECT_EQ(Messages()[1].text, "Must have Stop > Start");
    EXPECT_DOUBLE_EQ(x.stopOrSpan, 10.0); // the caller's record is untouched so far

    Type(Edit(F::kStop), "30");
    ClickOk(sheet.buttons);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(x.startOrCentre, 20.0);
    EXPECT_DOUBLE_EQ(x.stopOrSpan, 30.0);
}

// Runs `act` on the modal dialog once it is open.
template <typename Dialog, typename Act>
void WhenOpen(Act act) {
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(*d);
    });
}

struct InstalledDialogs : ::testing::Test {
    InstalledDialogs() {
        InstallPlotDialogs();
        Messages().clear();
    }
    ~InstalledDialogs() override { SetPlotDialogs(nullptr); }
    PlotDocument plot{""};
};

TEST_F(InstalledDialogs, TheAxisCommandAppliesTheSheet) {
    plot.xAxis.ApplySettings(LinearRecord(0.0, 10.0, 1.0));
    // Text still in a box when OK is clicked counts as typed.
    WhenOpen<AxisScaleSheet>([](AxisScaleSheet& s) {
        s.pages[0]->edits[F::kStop]->setText("40");
        ClickOk(s.buttons);
    });
    plot.OnAxes();
    AxisSettings now;
    plot.xAxis.GetSettings(now);
    EXPECT_DOUBLE_EQ(now.stopOrSpan, 40.0);

    // Cancel changes nothing.
    WhenOpen<AxisScaleSheet>([](AxisScaleSheet& s) {
        s.pages[0]->edits[F::kStop]->setText("20");
        QTest::mouseClick(s.buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    plot.OnAxes();
    plot.xAxis.GetSettings(now);
    EXPECT_DOUBLE_EQ(now.stopOrSpan, 40.0);
}

TEST_F(InstalledDialogs, TheMarkerBoxMovesTheMarker) {
    plot.xAxis.ApplySettings(LinearRecord(0.0, 10000.0, 1000.0));
    plot.xAxis.units = "Hz";
    plot.marker.SetPosition(5.0);
    bool sawBadText = false;
    WhenOpen<MarkerLocationDialog>([&sawBadText](MarkerLocationDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Marker Location");
        EXPECT_EQ(d.promptLabel->text(), "Edit marker location");
        // Text that is not a number keeps the box open.
        d.valueBox->setText("abc");
        ClickOk(d.buttons);
        sawBadText = d.isVisible();
        // 2.5 kHz with its prefix and unit.
        d.valueBox->setText("2.5kHz");
        ClickOk(d.buttons);
    });
    plot.OnMarkerPosition();
    EXPECT_TRUE(sawBadText);
    EXPECT_DOUBLE_EQ(plot.marker.position, 2500.0);

    WhenOpen<MarkerLocationDialog>([](MarkerLocationDialog& d) {
        d.valueBox->setText("7");
        QTest::mouseClick(d.buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    plot.OnMarkerPosition();
    EXPECT_DOUBLE_EQ(plot.marker.position, 2500.0);
}

} // namespace
