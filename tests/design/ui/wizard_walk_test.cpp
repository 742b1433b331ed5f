// The new-design wizard driven as a user would, with Qt test events: a
// transmitter from a design template and a transceiver from no template,
// each with Back and a refused entry, ending with the design record the
// design is built from. Every page of the walks is pictured for review.

#include "../shipped_chips.h"
#include "design/ui/frequency_wizard_dialog.h"
#include "design/ui/wizard.h"
#include "elements/app_folders.h"
#include "elements/library_reporter.h"
#include "elements/object_templates.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "pll/design_spec.h"
#include "pll/freq_plan.h"
#include "pll/modulation_codes.h"
#include "pll/vco_selector.h"
#include "shipped_wizard_resources.h"
#include "support/test_paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

using designtest::ShippedChips;

class WizardWalk : public ::testing::Test {
protected:
    void SetUp() override {
        qw::Archive in(qw::ReadFileBytes(qwtest::StageDir() / "res" / "templates.dat"));
        templates.Serialize(in);
        previous = GetTemplateManager();
        SetTemplateManager(&templates);
        qw::GetHeadlessPresenter().messages.clear();
    }
    void TearDown() override { SetTemplateManager(previous); }

    WizardResources Resources() const { return designtest::ShippedWizardResources(); }
    // The stored record of a 902-928 MHz design in 500 kHz channels at
    // 50 kbit/s, as Design Properties opens it.
    static void StoredUsBandDesign(DesignSpecification& spec) {
        spec.changeFlags = DesignSpecification::PropertiesEdited;
        spec.bandLower = 902e6;
        spec.bandUpper = 928e6;
        spec.channelWidth = 500e3;
        spec.firstChannel = 902.25e6;
        spec.lastChannel = 927.75e6;
        spec.dataRate = 50e3;
    }
    static void Type(QLineEdit* edit, const char* text) {
        ASSERT_TRUE(edit);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void Click(QWidget* w) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        QCoreApplication::processEvents(); // lay out the page just shown
        // Radio buttons and check boxes answer on their indicator and text,
        // at the left of a box that a layout may have widened.
        const bool indicator = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
        const QPoint at = indicator ? QPoint(6, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
    }
    void Picture(NewDesignWizard& wizard, const std::string& name) {
        QCoreApplication::processEvents();
        if (!picturePrefix.empty())
            wizard.grab().save(
                QString::fromStdString((qwtest::ReviewDir("wizard") / (picturePrefix + name)).string()));
    }
    std::string LastMessage() const {
        const auto& messages = qw::GetHeadlessPresenter().messages;
        return messages.empty() ? std::string() : messages.back().text;
    }

    ELObjTemplateManager templates;
    ELObjTemplateManager* previous = nullptr;
    std::string picturePrefix;
};

} // namespace

TEST_F(WizardWalk, TransmitterFromTheRemoteControlTemplate) {
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    NewDesignWizard wizard(spec, Resources());
    wizard.show();
    picturePrefix = "tx-";

    // The tutorial text first, without Back.
    EXPECT_EQ(wizard.CurrentPageId(), WizardSheet::kTutorialPageId);
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    auto* tutorial = qobject_cast<QTextEdit*>(wizard.Control(1198));
    ASSERT_TRUE(tutorial);
    EXPECT_TRUE(tutorial->toPlainText().contains("New Design Wizard"))
        << tutorial->toPlainText().toStdString();
    Picture(wizard, "1-tutorial.png");
    Click(wizard.NextButton());

    // The design templates.
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kTemplatePage);
    auto* list = qobject_cast<QListWidget*>(wizard.Control(1180));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), "default");
    list->setCurrentRow(1);
    auto* description = qobject_cast<QLabel*>(wizard.Control(1137));
    EXPECT_TRUE(description->text().contains("433.82MHz to 434.02MHz band"));
    Picture(wizard, "2-template.png");
    Click(wizard.NextButton());

    // The band from the template; a refused entry keeps the page.
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kFrequencyPage);
    EXPECT_EQ(wizard.Field(1168)->text().toStdString(), "433.82MHz");
    EXPECT_EQ(wizard.Field(1170)->text().toStdString(), " 200kHz");
    Picture(wizard, "3-frequency.png");
    Type(wizard.Field(1168), "0");
    Click(wizard.NextButton());
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kFrequencyPage);
    EXPECT_EQ(LastMessage(), "Lower Band Edge Freq must be > 0");
    Type(wizard.Field(1168), "433.82M");
    Click(wizard.NextButton());

    // Design type and data rate; Back returns to the band, Next comes back.
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(wizard.Control(1116))->isChecked());
    EXPECT_EQ(wizard.Field(1115)->text().toStdString(), "4.80kbps");
    Picture(wizard, "4-datarate.png");
    Click(wizard.BackButton());
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kFrequencyPage);
    EXPECT_EQ(wizard.Field(1168)->text().toStdString(), "433.82MHz"); // what was stored
    Click(wizard.NextButton());
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_EQ(wizard.Field(1115)->text().toStdString(), "4.80kbps");
    Click(wizard.NextButton());

    // The chip of the template, with its modulation.
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kChipPage);
    auto* chips = qobject_cast<QComboBox*>(wizard.Control(1000));
    EXPECT_EQ(chips->currentText(), "ZR401");
    EXPECT_EQ(qobject_cast<QComboBox*>(wizard.Control(1121))->currentText(), "OOK");
    EXPECT_TRUE(wizard.Field(1139)->isHidden()); // OOK has no depth or deviation
    Picture(wizard, "5-chip.png");
    Click(wizard.NextButton());

    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kLoopFilterPage);
    EXPECT_FALSE(wizard.Control(176)->isEnabled()); // the passive filter is the first
    Picture(wizard, "6-loopfilter.png");
    Click(wizard.NextButton());

    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kVcoPage);
    EXPECT_TRUE(wizard.FinishButton()->isVisible());
    EXPECT_FALSE(wizard.NextButton()->isVisible());
    EXPECT_EQ(wizard.Field(1228)->text().toStdString(), "20.0MHz/V"); // the template's Kv
    Picture(wizard, "7-vco.png");
    Click(wizard.FinishButton());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);

    EXPECT_EQ(spec.templateName, "433.92 MHz OOK remote");
    EXPECT_EQ(spec.chipName, "ZR401");
    EXPECT_EQ(spec.chipCode, 4010);
    EXPECT_TRUE(spec.HasDesignFlag(DesignSpecification::TransmitterOnly));
    EXPECT_TRUE(spec.HasDesignFlag(DesignSpecification::SingleChannel));
    EXPECT_EQ(spec.firstChannel, 433.92e6);
    EXPECT_EQ(spec.dataRate, 4800);
    EXPECT_EQ(spec.modulation, ModulationCode::OOK);
    EXPECT_EQ(spec.loopFilterType, 1);
    EXPECT_EQ(spec.vcoSource, 1);
    EXPECT_EQ(spec.customKv, 20e6);
}

TEST_F(WizardWalk, TransceiverWithoutATemplate) {
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    NewDesignWizard wizard(spec, Resources());
    wizard.show();
    picturePrefix = "trx-";
    Click(wizard.NextButton());
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kTemplatePage);
    Click(wizard.NextButton()); // "default"

    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kFrequencyPage);
    Type(wizard.Field(1168), "868M");
    Type(wizard.Field(1169), "868.6M");
    Type(wizard.Field(1170), "100k");
    Click(wizard.NextButton());

    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kDataRatePage);
    Click(wizard.Control(1117));
    ASSERT_TRUE(qobject_cast<QRadioButton*>(wizard.Control(1117))->isChecked());
    EXPECT_TRUE(wizard.Control(1218)->isVisible()); // External LNA for a transceiver
    auto* maxText = qobject_cast<QLabel*>(wizard.Control(1118));
    EXPECT_TRUE(maxText->text().startsWith("Max data rate for transceiver chips"));
    Type(wizard.Field(1115), "10M"); // faster than any chip
    Click(wizard.NextButton());
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_EQ(LastMessage(), "Data rate of 10Mbps is too high for any available chip");
    Type(wizard.Field(1115), "38.4k");
    Click(wizard.NextButton());

    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kChipPage);
    auto* chips = qobject_cast<QComboBox*>(wizard.Control(1000));
    ASSERT_GE(chips->findText("ZR413"), 0);
    chips->setCurrentText("ZR413");
    auto* modulations = qobject_cast<QComboBox*>(wizard.Control(1121));
    modulations->setCurrentText("FSK");
    EXPECT_EQ(qobject_cast<QLabel*>(wizard.Control(1138))->text(), "Desired Deviation:");
    Type(wizard.Field(1139), "19.2k");
    Click(wizard.Control(1142)); // Recalc
    EXPECT_EQ(qobject_cast<QLabel*>(wizard.Control(1141))->text(),
              "Modulation Index =  1.00"); // 2 x 19.2k / 38.4k
    Picture(wizard, "5-chip.png");
    Click(wizard.NextButton());

    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kLoopFilterPage);
    Click(wizard.Control(175)); // the active filter
    EXPECT_FALSE(wizard.Control(175)->isEnabled());
    EXPECT_TRUE(wizard.Control(185)->isVisible());
    Picture(wizard, "6-loopfilter.png");
    Click(wizard.NextButton());

    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kVcoPage);
    // f1 = 868.05 MHz: RoundUpTwoSignificant(0.04 x 868.05 MHz x 2 / 5 V) =
    // RoundUpTwoSignificant(13.889 MHz/V) = 14 MHz/V.
    EXPECT_EQ(wizard.Field(1228)->text().toStdString(), "14.0MHz/V");
    Click(wizard.BackButton());
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kLoopFilterPage);
    Click(wizard.NextButton());
    Click(wizard.FinishButton());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);

    EXPECT_EQ(spec.templateName, "");
    EXPECT_EQ(spec.chipName, "ZR413");
    EXPECT_FALSE(spec.HasDesignFlag(DesignSpecification::TransmitterOnly));
    EXPECT_EQ(spec.bandLower, 868e6);
    EXPECT_EQ(spec.bandUpper, 868.6e6);
    EXPECT_DOUBLE_EQ(spec.firstChannel, 868.05e6);
    EXPECT_DOUBLE_EQ(spec.lastChannel, 868.55e6);
    EXPECT_EQ(spec.dataRate, 38400);
    EXPECT_EQ(spec.modulation, ModulationCode::FSK);
    EXPECT_EQ(spec.desiredDeviation, 19200);
    EXPECT_EQ(spec.loopFilterType, 2);
    EXPECT_EQ(spec.customKv, 14e6);
}

TEST_F(WizardWalk, DesignPropertiesShowsTheStoredValues) {
    DesignSpecification spec;
    StoredUsBandDesign(spec);
    NewDesignWizard wizard(spec, Resources());
    wizard.show();
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kFrequencyPage);
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    EXPECT_EQ(wizard.Field(1168)->text().toStdString(), " 902MHz");
    EXPECT_EQ(wizard.Field(1170)->text().toStdString(), " 500kHz");
    Type(wizard.Field(1168), "903M");
    Click(wizard.NextButton());
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_EQ(wizard.Field(1115)->text().toStdString(), "50.0kbps");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(wizard.Control(1117))->isChecked()); // TransmitterOnly clear
    // Cancel leaves what the pages stored before it; the caller decides.
    Click(wizard.findChild<QPushButton*>("cancelButton"));
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_EQ(spec.bandLower, 903e6);
    EXPECT_EQ(spec.dataRate, 50e3);
}

TEST_F(WizardWalk, FrequencyWizardDialog) {
    // The transmitter plan of the frequency-plan tests: GFSK at 9600 bit/s
    // from a desired 10 MHz gives the crystal 9.984 MHz (65 x 16 x 9600 Hz).
    SynthChipContext chip;
    std::string error;
    ASSERT_TRUE(
        ReadChipSource("[chip]\nchipName = ZR403\nrefMax = 40e6\npdMax = 20e6\nrCounterBits = 5\nnMin = 23\n"
                       "nMax = 4095\nmodulus = 4096\nhasReceiver = 0\ncapabilityFlags = 0x40000\n"
                       "[modulation]\nname = GFSK\ncode = 4\nmaxRate = 100000\nminRate = 1000\n",
                       chip, error))
        << error;
    FreqPlan plan;
    plan.SetChip(&chip, 4030);
    plan.SetFromSpecification(433.0625e6, 434.7775e6, 1, ModulationCode::GFSK);
    plan.planDataRate = 9600;
    plan.crystal = 10e6;
    FrequencyWizardDialog dialog(plan);
    dialog.show();
    auto line = [&dialog](int id) {
        return qobject_cast<QLineEdit*>(dialog.Control(id))->text().toStdString();
    };
    EXPECT_EQ(line(1141), "9.984MHz");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.grab().save(
        QString::fromStdString((qwtest::ReviewDir("wizard") / "freqwizard-1-solved.png").string()));
    Type(qobject_cast<QLineEdit*>(dialog.Control(1147)), "200k"); // above the chip's range
    Click(dialog.Control(1144));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dialog.Control(1155))->toPlainText(),
              "Data Rate out of range for chip");
    dialog.grab().save(
        QString::fromStdString((qwtest::ReviewDir("wizard") / "freqwizard-2-refused.png").string()));
    // An emptied field refuses Calculate and OK, and says why.
    auto* rate = qobject_cast<ELDblEdit*>(dialog.Control(1147));
    ASSERT_NE(rate, nullptr);
    Type(rate, "");
    Click(dialog.Control(1144));
    ASSERT_NE(rate->InfoTip(), nullptr);
    EXPECT_EQ(rate->InfoTip()->text.toStdString(),
              "A value is needed for \"Data Rate\"\n\nEnter new value or press F2 for previous value");
    Type(rate, "9.6e3"); // exponent form: the unit put in loses its prefix
    EXPECT_EQ(rate->text().toStdString(), "9.6e3bps");
    Click(dialog.Control(1144));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    Click(dialog.Control(1146)); // crystal mode: texts only
    EXPECT_TRUE(dialog.Control(1139)->isVisible());
    EXPECT_FALSE(dialog.Control(1141)->isVisible());
    // The down arrow: GFSK keeps the data-clock product D x R = 65, so the
    // next smaller PD frequency is at R 5 (65 = 5 x 13): 9.984 MHz / 5.
    Click(dialog.findChild<QToolButton*>("pdDown"));
    EXPECT_EQ(line(1142), "1.9968MHz");
    Click(dialog.OkButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(plan.rDivider, 5);
}

// ---------------------------------------------------------------------------
// The pages' numeric fields, driven with keys in an active window: units and
// prefixes typed, F2, Page Up and Page Down, and refusals.

namespace {

class WizardFields : public WizardWalk {
protected:
    // Design Properties of a 902-928 MHz design in 500 kHz channels at
    // 50 kbit/s, starting on the frequency page with the window active.
    void Open() {
        StoredUsBandDesign(spec);
        wizard = std::make_unique<NewDesignWizard>(spec, Resources());
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
        ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kFrequencyPage);
    }
    // Puts the focus in a field with its text selected, as a click or Tab does.
    ELDblEdit* Enter(int id) {
        ELDblEdit* box = wizard->Field(id);
        box->setFocus();
        box->selectAll();
        return box;
    }
    static std::string Text(QLineEdit* box) { return box->text().toStdString(); }
    // Tab to the next control: leaving the field commits its text.
    void Leave(ELDblEdit* box) {
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents(); // a refused field takes the focus back
    }

    DesignSpecification spec;
    std::unique_ptr<NewDesignWizard> wizard;
};

} // namespace

TEST_F(WizardFields, TypedNumbersTakePrefixesAndUnits) {
    Open();
    EXPECT_EQ(Text(wizard->Field(1168)), " 902MHz");
    // {field, keys, the box while typing, the box after leaving it}. The
    // first digit brings the unit with the shown prefix, so a bare number is
    // in MHz here; a prefix letter typed replaces it.
    const struct {
        int id;
        const char* keys;
        const char* typed;
        const char* shown;
    } cases[] = {
        {1168, "0.915G", "0.915GHz", " 915MHz"},
        {1169, "915.2", "915.2MHz", "915.2MHz"},
        {1170, "2.5k", "2.5kHz", "2.50kHz"},
        {1170, "2500", "2500kHz", "2.50MHz"}, // a bare number keeps the shown prefix
        {1170, "2.5k", "2.5kHz", "2.50kHz"},
    };
    for (const auto& c : cases) {
        ELDblEdit* box = Enter(c.id);
        QTest::keyClicks(box, c.keys);
        EXPECT_EQ(Text(box), c.typed) << c.keys;
        Leave(box);
        EXPECT_EQ(Text(box), c.shown) << c.keys;
    }
    EXPECT_TRUE(qw::GetHeadlessPresenter().messages.empty());
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_EQ(spec.bandLower, 915e6);
    EXPECT_EQ(spec.bandUpper, 915.2e6);
    EXPECT_EQ(spec.channelWidth, 2.5e3);
    // 200 kHz / 2.5 kHz = 80 channels, centred half a channel above the
    // lower edge: 915.00125 MHz to 915.00125 MHz + 79 x 2.5 kHz.
    EXPECT_DOUBLE_EQ(spec.firstChannel, 915.00125e6);
    EXPECT_DOUBLE_EQ(spec.lastChannel, 915.19875e6);

    // Return commits too, and then moves on as Next does.
    ELDblEdit* rate = Enter(1115);
    QTest::keyClicks(rate, "19.2");
    EXPECT_EQ(Text(rate), "19.2kbps");
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_EQ(wizard->CurrentPageId(), NewDesignWizard::kChipPage);
    EXPECT_EQ(spec.dataRate, 19.2e3);
}

TEST_F(WizardFields, F2BringsBackTheValueAndPageKeysStepIt) {
    Open();
    ELDblEdit* width = Enter(1170);
    QTest::keyClicks(width, "7");
    EXPECT_EQ(Text(width), "7kHz");
    QTest::keyClick(width, Qt::Key_F2);
    EXPECT_EQ(Text(width), " 500kHz");

    // The parameter steps by its factor 1.1: 500 kHz x 1.1 = 550 kHz, and
    // back down; each step is a value the page has taken.
    QTest::keyClick(width, Qt::Key_PageUp);
    EXPECT_EQ(Text(width), " 550kHz");
    QTest::keyClick(width, Qt::Key_PageUp);
    EXPECT_EQ(Text(width), " 605kHz");
    QTest::keyClick(width, Qt::Key_PageDown);
    EXPECT_EQ(Text(width), " 550kHz");
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_NEAR(spec.channelWidth, 550e3, 550e3 * 1e-7); // the factor is held in single precision

    // A step past the parameter's own limit is refused: the PA gain stays
    // within 30 dB.
    Click(wizard->Control(1217)); // External PA
    ELDblEdit* gain = Enter(1232);
    EXPECT_EQ(Text(gain), "10.0dB");
    QTest::keyClicks(gain, "29");
    Leave(gain);
    EXPECT_EQ(Text(gain), "29.0dB");
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_PageUp); // 31.9 dB
    EXPECT_EQ(Text(gain), "29.0dB");
    ASSERT_NE(gain->InfoTip(), nullptr);
    EXPECT_EQ(gain->InfoTip()->text.toStdString(), "31.9dB is out of range: \"PA Gain\" must be <= 30.0dB\n\n"
                                                   "Enter new value or press F2 for previous value");
}

TEST_F(WizardFields, ARefusedValueKeepsTheOldValueAndSaysWhy) {
    Open();
    auto& messages = qw::GetHeadlessPresenter().messages;
    // The page refuses a band edge of 0 when the field is left: the field
    // keeps the focus with the refused text, the page its value.
    ELDblEdit* lower = Enter(1168);
    QTest::keyClicks(lower, "0");
    Leave(lower);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().text, "Lower Band Edge Freq must be > 0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lower->hasFocus(); }));
    EXPECT_EQ(Text(lower), "0MHz");

    // Next refuses too, and says it once: leaving the field for the button
    // refused the text already.
    wizard->NextButton()->setFocus(); // the focus reaches Next before its click
    QTest::mouseClick(wizard->NextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard->CurrentPageId(), NewDesignWizard::kFrequencyPage);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back().text, "Lower Band Edge Freq must be > 0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lower->hasFocus(); }));

    // Text that is no number is refused by the field itself.
    lower->selectAll();
    QTest::keyClicks(lower, "abc");
    Leave(lower);
    ASSERT_NE(lower->InfoTip(), nullptr);
    EXPECT_EQ(lower->InfoTip()->text.toStdString(),
              "Syntax Error\n\nUnexpected symbols: abc\nEnter new value or press F2 for previous value");
    EXPECT_EQ(messages.size(), 2u);

    // F2 brings back the value the page kept, which Next stores.
    QTest::keyClick(lower, Qt::Key_F2);
    EXPECT_EQ(Text(lower), " 902MHz");
    Click(wizard->NextButton());
    EXPECT_EQ(wizard->CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_EQ(spec.bandLower, 902e6);
}

TEST_F(WizardFields, TheChipPagesFieldFollowsTheModulation) {
    Open();
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kDataRatePage);
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kChipPage);
    auto* chips = qobject_cast<QComboBox*>(wizard->Control(1000));
    ASSERT_GE(chips->findText("ZR411"), 0);
    chips->setCurrentText("ZR411");
    auto* modulations = qobject_cast<QComboBox*>(wizard->Control(1121));
    auto* label = qobject_cast<QLabel*>(wizard->Control(1138));
    auto& messages = qw::GetHeadlessPresenter().messages;

    // ASK: the field shows the depth in percent, which the page keeps at
    // most 100 %.
    modulations->setCurrentText("ASK");
    EXPECT_EQ(label->text(), "Desired Depth:");
    ELDblEdit* field = Enter(1139);
    QTest::keyClicks(field, "101");
    EXPECT_EQ(Text(field), "101%");
    Leave(field);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().text, "Modulation depth must be > 0 and <= 100%");
    QTest::keyClick(field, Qt::Key_F2);
    EXPECT_EQ(Text(field), "10.0%"); // the record's depth, which the page kept
    field->selectAll();
    QTest::keyClicks(field, "80");
    Leave(field);
    EXPECT_EQ(Text(field), "80.0%");

    // FSK: the same field shows the deviation in hertz, and the modulation
    // index follows what is typed: 2 x 12.5 kHz / 50 kbit/s = 0.50.
    modulations->setCurrentText("FSK");
    EXPECT_EQ(label->text(), "Desired Deviation:");
    field = Enter(1139);
    QTest::keyClicks(field, "12.5k");
    EXPECT_EQ(Text(field), "12.5kHz");
    Leave(field);
    EXPECT_EQ(qobject_cast<QLabel*>(wizard->Control(1141))->text().toStdString(), "Modulation Index =  0.50");
    Click(wizard->NextButton());
    EXPECT_NE(wizard->CurrentPageId(), NewDesignWizard::kChipPage);
    EXPECT_EQ(spec.chipName, "ZR411");
    EXPECT_EQ(spec.desiredDepth, 80.0);
    EXPECT_EQ(spec.desiredDeviation, 12.5e3);
    EXPECT_EQ(messages.size(), 1u);
}

// ---------------------------------------------------------------------------
// The wizard as the program builds it, the forms a field takes, the
// modulation's rate range and the pages' help.

namespace {

struct RecordingReporter : LibraryReporter {
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool ShowLibraryError(const std::string& path, const std::string& message) override {
        messages.push_back(path + ": " + message);
        return false;
    }
    void EditLibraryFile(const std::string&, int) override {}
    std::vector<std::string> messages;
};

// The value a field's parameter holds.
double FieldValue(ELDblEdit* box) {
    auto* p = dynamic_cast<ELDouble*>(box->source);
    return p ? p->value : std::nan("");
}

// The wizard with the refusal tip of `box` drawn where it stands on screen
// (a tip is a window of its own, and may reach above the wizard's top).
void PictureWithTip(QWidget& window, ELDblEdit* box, const std::string& name) {
    QCoreApplication::processEvents();
    const QPixmap page = window.grab();
    QRect area(QPoint(0, 0), page.size() / page.devicePixelRatio());
    QPixmap tipPicture;
    QPoint tipAt;
    if (box && box->InfoTip()) {
        QWidget* tip = box->InfoTip();
        QTest::qWaitFor([tip] { return tip->isVisible(); }); // a tip shows after its delay
        tipPicture = tip->grab();
        tipAt = window.mapFromGlobal(tip->mapToGlobal(QPoint(0, 0)));
        area = area.united(QRect(tipAt, tip->size()));
    }
    QPixmap picture(area.size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(-area.topLeft(), page);
    if (!tipPicture.isNull()) painter.drawPixmap(tipAt - area.topLeft(), tipPicture);
    painter.end();
    picture.save(QString::fromStdString((qwtest::ReviewDir("wizard") / name).string()));
}

} // namespace

TEST_F(WizardWalk, TheProgramsWizardOffersTheShippedTemplates) {
    // The res folder as start-up sets it: the wizard finds its templates
    // through it, as File > New builds the wizard. (No chip folder here: the
    // chip library's own complaint is not the wizard's.)
    SetAppFolder(AppFolderRes, (qwtest::StageDir() / "res").string());
    RecordingReporter reporter;
    SetLibraryReporter(&reporter);
    {
        DesignSpecification spec;
        spec.changeFlags = DesignSpecification::NewDesign;
        NewDesignWizard wizard(spec, WizardResources::FromApplication());
        wizard.show();
        Click(wizard.NextButton());
        ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kTemplatePage);
        auto* list = qobject_cast<QListWidget*>(wizard.Control(1180));
        std::vector<std::string> entries;
        for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
        EXPECT_EQ(entries, (std::vector<std::string>{"default", "433.92 MHz OOK remote",
                                                     "868 MHz FSK sensor link", "915 MHz GFSK transceiver"}));
        list->setCurrentRow(2);
        EXPECT_TRUE(qobject_cast<QLabel*>(wizard.Control(1137))->text().contains("868MHz to 868.6MHz band"));
        PictureWithTip(wizard, nullptr, "template-shipped.png");
    }
    for (const std::string& m : reporter.messages) EXPECT_EQ(m.find("wizdefaults"), std::string::npos) << m;
    SetLibraryReporter(nullptr);
    SetAppFolder(AppFolderRes, "");
}

TEST_F(WizardFields, TypedFormsAreTakenOrRefusedWithTheReason) {
    Open();
    const std::string hint = "Enter new value or press F2 for previous value";
    // {field, keys, the box after typing, the value taken (NaN: refused,
    // the old value stays), the tip}. The unit typed out is not doubled; the
    // blank key belongs to the parameter (it changes the sign of some), so
    // "434.02 MHz" reads without it.
    const double kept = std::nan("");
    const struct {
        int id;
        const char* keys;
        const char* typed;
        double value;
        const char* tip;
    } cases[] = {
        {1168, "433.82MHz", "433.82MHz", 433.82e6, nullptr},
        {1169, "434.02 MHz", "434.02MHz", 434.02e6, nullptr},
        {1170, "20kHz", "20kHz", 20e3, nullptr},
        {1170, "200", "200kHz", 200e3, nullptr}, // a bare number in the prefix shown
        {1169, "8.686e8", "8.686e8Hz", 868.6e6, nullptr},
        {1170, "1e5", "1e5Hz", 1e5, nullptr},
        {1168, "433820000Hz", "433820000Hz", 433.82e6, nullptr},
        {1169, "1e300MHz", "1e300MHz", kept,
         "Syntax Error\n\nAn exponent and a prefix together: 1e300M (write 1e3 or 1k, not 1e3k)\n"},
        {1168, "abc", "abc", kept, "Syntax Error\n\nUnexpected symbols: abc\n"},
        {1170, "", "", kept, "A value is needed for \"Channel Width\"\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ELDblEdit* box = Enter(c.id);
        const double before = FieldValue(box);
        if (*c.keys)
            QTest::keyClicks(box, c.keys);
        else
            QTest::keyClick(box, Qt::Key_Delete);
        EXPECT_EQ(Text(box), c.typed);
        Leave(box);
        if (c.tip == nullptr) {
            EXPECT_DOUBLE_EQ(FieldValue(box), c.value);
            EXPECT_EQ(box->InfoTip(), nullptr);
            continue;
        }
        EXPECT_EQ(FieldValue(box), before);
        ASSERT_NE(box->InfoTip(), nullptr);
        EXPECT_EQ(box->InfoTip()->text.toStdString(), c.tip + hint);
        if (!*c.keys) PictureWithTip(*wizard, box, "refusal-empty.png");
        if (c.id == 1169) PictureWithTip(*wizard, box, "refusal-exponent-and-prefix.png");
        // Next refuses while the field holds the refused text, and the tip
        // stays to say why.
        Click(wizard->NextButton());
        EXPECT_EQ(wizard->CurrentPageId(), NewDesignWizard::kFrequencyPage);
        ASSERT_NE(box->InfoTip(), nullptr);
        EXPECT_EQ(box->InfoTip()->text.toStdString(), c.tip + hint);
        QTest::keyClick(box, Qt::Key_F2);
    }
    EXPECT_TRUE(qw::GetHeadlessPresenter().messages.empty());
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_DOUBLE_EQ(spec.bandLower, 433.82e6);
    EXPECT_DOUBLE_EQ(spec.bandUpper, 868.6e6);
    EXPECT_EQ(spec.channelWidth, 1e5);
}

TEST_F(WizardFields, OutOfRangeValuesNameTheFieldAndTheLimit) {
    Open();
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kDataRatePage);
    Click(wizard->Control(1217)); // External PA
    ELDblEdit* gain = Enter(1232);
    QTest::keyClicks(gain, "30.04");
    Leave(gain);
    ASSERT_NE(gain->InfoTip(), nullptr);
    EXPECT_EQ(gain->InfoTip()->text.toStdString(),
              "30.04dB is out of range: \"PA Gain\" must be <= 30.0dB\n\n"
              "Enter new value or press F2 for previous value");
    PictureWithTip(*wizard, gain, "refusal-out-of-range.png");
    QTest::keyClick(gain, Qt::Key_F2);

    // On to the VCO page of a chip with an external VCO: a Kv of 0 names Kv.
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kChipPage);
    qobject_cast<QComboBox*>(wizard->Control(1000))->setCurrentText("ZR411");
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kLoopFilterPage);
    Click(wizard->NextButton());
    ASSERT_EQ(wizard->CurrentPageId(), NewDesignWizard::kVcoPage);
    ELDblEdit* kv = Enter(1228);
    QTest::keyClicks(kv, "0");
    Leave(kv);
    ASSERT_NE(kv->InfoTip(), nullptr);
    EXPECT_EQ(
        kv->InfoTip()->text.toStdString(),
        "0Hz/V is out of range: \"Kv\" must be > 0Hz/V\n\nEnter new value or press F2 for previous value");
    PictureWithTip(*wizard, kv, "refusal-kv.png");
    EXPECT_TRUE(qw::GetHeadlessPresenter().messages.empty());
}

TEST_F(WizardWalk, TheChipPageHoldsTheRateToTheModulationsRange) {
    // A transmitter at 200 kbit/s in 433.05-434.79 MHz: the ZR403 runs FSK
    // that fast, but GOOK only to 100 kbit/s (its chip data).
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::PropertiesEdited;
    spec.designFlags = DesignSpecification::TransmitterOnly;
    spec.bandLower = 433.05e6;
    spec.bandUpper = 434.79e6;
    spec.channelWidth = 25e3;
    spec.firstChannel = 433.0625e6;
    spec.lastChannel = 434.7875e6;
    spec.dataRate = 200e3;
    NewDesignWizard wizard(spec, Resources());
    wizard.show();
    Click(wizard.NextButton());
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kDataRatePage);
    EXPECT_EQ(wizard.Field(1115)->text().toStdString(), " 200kbps");
    Click(wizard.NextButton());
    ASSERT_EQ(wizard.CurrentPageId(), NewDesignWizard::kChipPage);
    auto* chips = qobject_cast<QComboBox*>(wizard.Control(1000));
    ASSERT_GE(chips->findText("ZR403"), 0);
    chips->setCurrentText("ZR403");
    auto* modulations = qobject_cast<QComboBox*>(wizard.Control(1121));
    modulations->setCurrentText("GOOK");
    Click(wizard.NextButton());
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kChipPage);
    EXPECT_EQ(LastMessage(), "Data rate of 200kbps is too high for GOOK with the ZR403 (at most 100kbps)");
    modulations->setCurrentText("FSK");
    Click(wizard.NextButton());
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kLoopFilterPage);
    EXPECT_EQ(spec.chipName, "ZR403");
    EXPECT_EQ(spec.modulation, ModulationCode::FSK);
}

TEST_F(WizardWalk, EveryHelpTopicOfTheWizardsExists) {
    auto& requests = qw::GetHeadlessPresenter().helpRequests;
    requests.clear();
    DesignSpecification spec;
    spec.changeFlags = DesignSpecification::NewDesign;
    NewDesignWizard wizard(spec, Resources());
    wizard.show();
    QPushButton* help = nullptr;
    for (QPushButton* b : wizard.findChildren<QPushButton*>())
        if (b->text() == "Help") help = b;
    ASSERT_NE(help, nullptr);
    // Every page of a new design from the key-fob remote's template.
    std::set<int> pages;
    for (int step = 0; step < 10 && pages.insert(wizard.CurrentPageId()).second; ++step) {
        Click(help);
        if (wizard.CurrentPageId() == NewDesignWizard::kTemplatePage) // the key-fob remote's walk
            qobject_cast<QListWidget*>(wizard.Control(1180))->setCurrentRow(1);
        if (wizard.NextButton()->isHidden()) break;
        Click(wizard.NextButton());
    }
    EXPECT_EQ(pages, (std::set<int>{WizardSheet::kTutorialPageId, NewDesignWizard::kTemplatePage,
                                    NewDesignWizard::kFrequencyPage, NewDesignWizard::kDataRatePage,
                                    NewDesignWizard::kChipPage, NewDesignWizard::kLoopFilterPage,
                                    NewDesignWizard::kVcoPage}));
    // The Frequency Wizard's Help and the VCO selector's.
    FreqPlan plan;
    FrequencyWizardDialog dialog(plan);
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == "Help") Click(b);
    requests.push_back(VCOSelectorGuide::kHelpId);
    ASSERT_EQ(requests.size(), pages.size() + 2);
    for (int id : requests) {
        const fs::path topic = qw::ResolveHelpTopic(qwtest::StageDir() / "help", id);
        EXPECT_EQ(topic.filename().string(), std::to_string(id) + ".html") << id;
    }
}
