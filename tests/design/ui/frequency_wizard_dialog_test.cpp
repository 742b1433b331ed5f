// The Frequency Wizard driven as a user would: on a design that plans through
// its divider record it solves against that record and OK hands the record's
// reference to the crystal; when a new design cannot be planned it opens on
// the design's own data rate and crystal, and Cancel leaves the design with
// that crystal rather than none.

#include "../design_file_fixture.h"
#include "design/ui/design_window_ui.h"
#include "design/ui/frequency_wizard_dialog.h"
#include "platform/ui_services.h"
#include "pll/crystal_object.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the Frequency Wizard once it is shown modally.
void WhenShown(std::function<void(FrequencyWizardDialog&)> act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<FrequencyWizardDialog*>(w); dialog && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        }
        ADD_FAILURE() << "the Frequency Wizard did not open";
    });
}

QString Text(FrequencyWizardDialog& d, int id) {
    if (auto* edit = qobject_cast<QLineEdit*>(d.Control(id))) return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(d.Control(id))) return text->toPlainText();
    return {};
}

void Type(FrequencyWizardDialog& d, int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(d.Control(id));
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void Click(FrequencyWizardDialog& d, int id) {
    QTest::mouseClick(d.Control(id), Qt::LeftButton);
}

std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (const auto& m : qw::GetHeadlessPresenter().messages) texts.push_back(m.text);
    qw::GetHeadlessPresenter().messages.clear();
    return texts;
}

struct WizardRig {
    WizardRig() {
        EXPECT_TRUE(templatesInstalled);
        InstallFrequencyWizard(ui);
        rig.context.SetUi(&ui);
        TakeMessages();
    }
    ~WizardRig() { SetTemplateManager(nullptr); }
    // The design's objects bind their templates as they are made: the
    // templates come first.
    bool templatesInstalled = designfile::InstallTemplates(qwtest::StageDir());
    DesignWindowUi ui;
    designfile::DesignRig rig{qwtest::StageDir()};
};

TEST(FrequencyWizardDialog, ADividerRecordDesignSolvesAgainstItsRecord) {
    WizardRig w;
    std::string error;
    ASSERT_TRUE(w.rig.NewDesign(*designfile::FindChip("ZR414"), qwtest::SourceDir(), error)) << error;
    QorDesignContext& context = w.rig.context;
    ASSERT_TRUE(context.Spec().HasDesignFlag(DesignSpecification::DividerRecordPath));
    // The crystal the design shows is not the chip's reference yet.
    context.CrystalOsc()->frequency.SetValue(25e6, 1);

    bool shown = false;
    WhenShown([&](FrequencyWizardDialog& d) {
        shown = true;
        // Opening solves at once: usable, nothing in red, OK offered.
        EXPECT_TRUE(d.OkButton()->isEnabled()) << Text(d, 1155).toStdString();
        EXPECT_FALSE(d.Rules().messageIsError) << d.Rules().messageText;
        // The chip takes exactly 26 MHz: data-rate mode proposes it.
        EXPECT_DOUBLE_EQ(d.Rules().actualCrystal, 26e6);
        EXPECT_DOUBLE_EQ(d.Rules().pd, 26e6);
        // A rate off the record's 100 bit/s grid snaps to it.
        Type(d, 1147, "38.42k");
        Click(d, 1144);
        EXPECT_TRUE(d.OkButton()->isEnabled());
        // The arrows have no other PD frequency to offer.
        d.Step(+1);
        EXPECT_EQ(d.Rules().messageText, "No larger compatible PD Frequency available\r\n");
        EXPECT_FALSE(d.Rules().messageIsError);
        // Crystal mode refuses a crystal the chip cannot take, in red.
        Click(d, 1146);
        Type(d, 1140, "20M");
        Click(d, 1144);
        EXPECT_TRUE(d.Rules().messageIsError);
        EXPECT_EQ(Text(d, 1155).toStdString(), "Reference Frequency out of range for chip");
        EXPECT_FALSE(d.OkButton()->isEnabled());
        Type(d, 1140, "26M");
        Click(d, 1144);
        EXPECT_TRUE(d.OkButton()->isEnabled());
        EXPECT_DOUBLE_EQ(d.Rules().actualRate, 38400.0);
        Click(d, 1);
    });
    EXPECT_EQ(context.RunFrequencyWizard(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(context.Spec().dataRate, 38400.0);
    EXPECT_DOUBLE_EQ(context.CrystalOsc()->frequency.value, 26e6);
    EXPECT_DOUBLE_EQ(context.Divider().reference, 26e6);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());

    // Cancel leaves the design and its record as they were.
    WhenShown([&](FrequencyWizardDialog& d) {
        Type(d, 1147, "100k");
        Click(d, 1144);
        Click(d, 2);
    });
    context.RunFrequencyWizard();
    EXPECT_EQ(context.Spec().dataRate, 38400.0);
    EXPECT_DOUBLE_EQ(context.Divider().reference, 26e6);
}

TEST(FrequencyWizardDialog, TheFallbackOpensOnTheDesignsRateAndCrystal) {
    WizardRig w;
    std::string error;
    // 150 bit/s is below what the chip's FSK offers: no plan is found.
    auto spec = designfile::MakeSpec(*designfile::FindChip("ZR411"), qwtest::SourceDir(), error);
    ASSERT_TRUE(spec) << error;
    spec->dataRate = 150;
    spec->crystalFrequency = 12e6;
    w.rig.context.SetPending(std::move(spec));

    bool shown = false;
    WhenShown([&](FrequencyWizardDialog& d) {
        shown = true;
        EXPECT_DOUBLE_EQ(d.Rules().desiredRate, 150.0);
        EXPECT_DOUBLE_EQ(d.Rules().desiredCrystal, 12e6);
        EXPECT_TRUE(d.Rules().messageIsError);
        EXPECT_EQ(Text(d, 1155).toStdString(), "Data Rate out of range for chip");
        EXPECT_FALSE(d.OkButton()->isEnabled());
        Click(d, 2);
    });
    ASSERT_EQ(w.rig.context.ApplySpecification(1), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(TakeMessages(),
              (std::vector<std::string>{QorDesignContext::kNoPlan, QorDesignContext::kError801}));
    // The design keeps its own rate and crystal, marked unusable with the reason.
    const FreqPlan& plan = w.rig.context.Plan();
    EXPECT_EQ(plan.planValid, 0);
    EXPECT_EQ(plan.errorText, "Data Rate out of range for chip");
    EXPECT_DOUBLE_EQ(plan.crystal, 12e6);
    EXPECT_DOUBLE_EQ(plan.planDataRate, 150.0);
    EXPECT_GT(plan.pdFrequency, 0.0);
}

} // namespace
