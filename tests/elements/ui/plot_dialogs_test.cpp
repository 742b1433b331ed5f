// The plot's axis sheet and marker box driven with keyboard and mouse events.

#include "elements/ui/plot_dialogs.h"

#include "framework/ui/numeric_edit.h"

#include "platform/ui_services.h"
#include "support/test_paths.h"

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
    AxisScalePPage& X() { return *sheet.pages[0]; }
    ELDblEdit* Edit(int id) { return X().edits[static_cast<std::size_t>(id)]; }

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

    sheet.show();
    EXPECT_TRUE(sheet.grab().save(
        QString::fromStdString((qwtest::ReviewDir("fidelity") / "axis_sheet.png").string())));
}

TEST_F(AxisSheet, TypedValuesRecalculateAndOkWritesTheRecords) {
    // Passing through a box commits its unchanged text: no change, autoscale stays.
    X().autoScale->setChecked(true);
    ASSERT_TRUE(Edit(F::kStop)->Commit());
    EXPECT_TRUE(X().autoScale->isChecked());
    EXPECT_EQ(X().page->autoScale, 1);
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
    // The box keeps the refused text for correction; the value stays, and F2
    // brings its text back.
    EXPECT_EQ(Edit(F::kSpan)->text(), "0");
    EXPECT_DOUBLE_EQ(X().page->Value(F::kSpan), 10.0);
    EXPECT_DOUBLE_EQ(X().parameters[F::kSpan].value, 10.0);
    QTest::keyClick(Edit(F::kSpan), Qt::Key_F2);
    EXPECT_EQ(Edit(F::kSpan)->text(), "10");

    // Text that is not a number is refused by the box itself, with its tip
    // and without touching the value.
    Messages().clear();
    Type(Edit(F::kCentre), "abc");
    EXPECT_DOUBLE_EQ(X().page->Value(F::kCentre), 5.0);
    EXPECT_TRUE(Messages().empty());
    ASSERT_NE(Edit(F::kCentre)->InfoTip(), nullptr);
    QTest::keyClick(Edit(F::kCentre), Qt::Key_F2);
    EXPECT_EQ(Edit(F::kCentre)->text(), "5");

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

// Each refusal of the page, typed into its box, with the page's message; the
// parameter keeps its value. The messages are the page's own texts.
TEST_F(AxisSheet, EveryRangeRefusalShowsThePagesMessage) {
    struct Case {
        int id;
        bool centreSpan;
        bool byCount;
        const char* typed;
        const char* message;
    } cases[] = {
        {F::kSpan, true, false, "-1", "Span must be > 0"},
        {F::kScalePerDivision, false, false, "0", "Scale / Division must be > 0"},
        {F::kDivisions, false, true, "51", "Number of divisions must be between 1 and 50"},
        {F::kDivisions, false, true, "0", "Number of divisions must be between 1 and 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AxisSettings record = LinearRecord(0.0, 10.0, 1.0);
        record.centreSpan = c.centreSpan ? 1 : 0;
        record.stopOrSpan = 10.0; // centre/span: centre 0, span 10
        record.divisionsByCount = c.byCount ? 1 : 0;
        AxisScalePPage page(record);
        const double before = page.page->Value(c.id);
        Messages().clear();
        Type(page.edits[static_cast<std::size_t>(c.id)], c.typed);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, c.message);
        EXPECT_DOUBLE_EQ(page.page->Value(c.id), before);
        EXPECT_DOUBLE_EQ(page.parameters[static_cast<std::size_t>(c.id)].value, before);
    }

    // On a logarithmic scale start and stop must stay above 0; minor tics
    // take only 0, 3 or 9.
    AxisSettings log = LinearRecord(1.0, 1000.0, 1.0);
    log.logarithmic = 1;
    AxisScalePPage page(log);
    ASSERT_EQ(page.page->logarithmic, 1);
    const std::pair<int, const char*> logCases[] = {
        {F::kStart, "Start must be > 0 in Log mode"},
        {F::kStop, "Stop must be > 0 in Log mode"},
    };
    for (const auto& [id, message] : logCases) {
        Messages().clear();
        Type(page.edits[static_cast<std::size_t>(id)], "-5");
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, message);
        QTest::keyClick(page.edits[static_cast<std::size_t>(id)], Qt::Key_F2);
    }
    Messages().clear();
    Type(page.edits[F::kMinorTics], "4");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "Minor tics per decade must be 0, 3 or 9");
    QTest::keyClick(page.edits[F::kMinorTics], Qt::Key_F2);
    Messages().clear();
    Type(page.edits[F::kMinorTics], "3");
    EXPECT_TRUE(Messages().empty());
    EXPECT_DOUBLE_EQ(page.page->Value(F::kMinorTics), 3.0);
}

// The boxes read engineering numbers with the axis units, and a bare number
// takes the prefix the box shows.
TEST_F(AxisSheet, BoxesReadPrefixesAndUnits) {
    AxisSettings record = LinearRecord(0.0, 10000.0, 1000.0);
    record.units = "Hz";
    record.engMultipliers = 1;
    AxisScalePPage page(record);
    ELDblEdit* stop = page.edits[F::kStop];
    EXPECT_EQ(stop->text(), "10kHz");
    // The unit goes in behind the first digit typed: "2.5k" becomes "2.5kHz".
    Type(stop, "2.5k");
    EXPECT_EQ(stop->text(), "2.5kHz");
    EXPECT_DOUBLE_EQ(page.page->Value(F::kStop), 2500.0);
    EXPECT_EQ(page.edits[F::kCentre]->text(), "1.25kHz"); // (0 + 2500) / 2
    // A bare number keeps the shown prefix: "4" is 4 kHz.
    Type(stop, "4");
    EXPECT_DOUBLE_EQ(page.page->Value(F::kStop), 4000.0);
    // Without engineering multipliers the value shows in full.
    QTest::mouseClick(page.engMultipliers, Qt::LeftButton);
    EXPECT_EQ(stop->text(), "4000Hz");
}

// Page Up and Page Down step the parameter (by its factor of 1.1) and the
// page follows as for a typed value; F2 restores the last accepted text.
TEST_F(AxisSheet, PageKeysStepAndF2Restores) {
    ELDblEdit* stop = Edit(F::kStop);
    X().autoScale->setChecked(true);
    QTest::keyClick(stop, Qt::Key_PageUp);
    // 10 x 1.1f (the factor is kept in single precision).
    const double up = 10.0 * static_cast<double>(1.1f);
    EXPECT_NEAR(X().page->Value(F::kStop), up, 1e-9);
    EXPECT_EQ(stop->text(), "11");
    EXPECT_NEAR(X().page->Value(F::kCentre), up / 2, 1e-9);
    EXPECT_NEAR(X().page->Value(F::kSpan), up, 1e-9);
    // Scale / Division 3 over 11: floor(11 / 3 + 0.5) = 4 divisions.
    EXPECT_EQ(Edit(F::kDivisions)->text(), "4");
    EXPECT_FALSE(X().autoScale->isChecked()); // a stepped value counts as typed
    QTest::keyClick(stop, Qt::Key_PageDown);
    EXPECT_NEAR(X().page->Value(F::kStop), 10.0, 1e-6);
    EXPECT_EQ(stop->text(), "10");

    // F2 after typing brings the accepted value's text back.
    stop->setFocus();
    stop->selectAll();
    QTest::keyClicks(stop, "77");
    EXPECT_EQ(stop->text(), "77");
    QTest::keyClick(stop, Qt::Key_F2);
    EXPECT_EQ(stop->text(), "10");
    EXPECT_NEAR(X().page->Value(F::kStop), 10.0, 1e-6);

    // A read-only box does not step: centre and span follow start/stop here.
    QTest::keyClick(Edit(F::kCentre), Qt::Key_PageUp);
    EXPECT_NEAR(X().page->Value(F::kCentre), 5.0, 1e-6);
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
