// The crystal of a new design made through the wizard, as File > New makes
// it: the plan keeps the crystal inside the chip's reference window, the
// crystal object and the programming hand-off carry that crystal, and a
// crystal the user gave outside the window is named in the log with the
// window as the reason.

#include "design/programming_handoff.h"
#include "design/ui/wizard.h"
#include "framework/message_texts.h"
#include "new_design_fixture.h"
#include "pll/crystal_object.h"
#include "shipped_wizard_resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace designtest;

void Click(QWidget* w) {
    ASSERT_TRUE(w);
    QCoreApplication::processEvents();
    const bool indicator = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, indicator ? QPoint(6, w->height() / 2) : w->rect().center());
}

void Type(QLineEdit* edit, const char* text) {
    ASSERT_TRUE(edit);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// 914-916 MHz in 100 kHz channels, a 9.6 kbit/s transceiver on the ZR412-V
// with RCFSK, "default" template; `crystal` typed into the crystal field when
// given, else no crystal specified. True when Finish was taken.
bool RunWizard(DesignSpecification& spec, const char* crystal) {
    NewDesignWizard wizard(spec, ShippedWizardResources());
    wizard.confirm = [](const std::string&) { return true; };
    wizard.show();
    Click(wizard.NextButton());
    if (wizard.CurrentPageId() != NewDesignWizard::kTemplatePage) return false;
    Click(wizard.NextButton());
    if (wizard.CurrentPageId() != NewDesignWizard::kFrequencyPage) return false;
    Type(wizard.Field(1168), "914M");
    Type(wizard.Field(1169), "916M");
    Type(wizard.Field(1170), "100k");
    if (crystal) {
        Click(wizard.Control(1211));
        Type(wizard.Field(1210), crystal);
    }
    Click(wizard.NextButton());
    if (wizard.CurrentPageId() != NewDesignWizard::kDataRatePage) return false;
    Click(wizard.Control(1117));
    Type(wizard.Field(1115), "9.6k");
    Click(wizard.NextButton());
    if (wizard.CurrentPageId() != NewDesignWizard::kChipPage) return false;
    auto* chips = qobject_cast<QComboBox*>(wizard.Control(1000));
    chips->setCurrentText("ZR412-V");
    qobject_cast<QComboBox*>(wizard.Control(1121))->setCurrentText("RCFSK");
    if (chips->currentText() != "ZR412-V") return false;
    for (int pages = 0; pages < 5 && !wizard.FinishButton()->isVisible(); ++pages) Click(wizard.NextButton());
    Click(wizard.FinishButton());
    return wizard.result() == QDialog::Accepted;
}

std::string HandoffValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

TEST(NewDesignCrystal, StaysInsideTheChipsReferenceWindow) {
    ProgramData program;
    TakeMessages();
    const struct {
        const char* typed; // the crystal field, or none specified
        bool warned;
    } cases[] = {{nullptr, false}, {"2M", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "no crystal");
        NewDesign d([&]() -> std::unique_ptr<DesignSpecification> {
            auto spec = std::make_unique<DesignSpecification>();
            spec->changeFlags |= DesignSpecification::NewDesign;
            if (!RunWizard(*spec, c.typed)) return nullptr;
            return spec;
        });
        ASSERT_TRUE(d.ok);
        QorDesignContext& context = d.doc.Context();
        ASSERT_EQ(context.Spec().chipName, "ZR412-V");
        const FreqPlan& plan = context.Plan();
        // The chip record's window: 3.5-30 MHz, PD frequency at most 20 MHz.
        ASSERT_EQ(plan.planValid, 1) << plan.errorText;
        EXPECT_GE(plan.crystal, 3.5e6);
        EXPECT_LE(plan.crystal, 30e6);
        EXPECT_LE(plan.pdFrequency, 20e6);
        EXPECT_DOUBLE_EQ(plan.pdFrequency, plan.crystal * (plan.refDoubler ? 2 : 1) / plan.rDivider);
        EXPECT_DOUBLE_EQ(context.CrystalOsc()->frequency.value, plan.crystal);

        std::string text, error;
        ASSERT_TRUE(handoff::BuildHandoffText("/designs/link.qor", context, text, error)) << error;
        // The hand-off gives the crystal in MHz with six decimals ("%f").
        EXPECT_NEAR(std::stod(HandoffValue(text, "CrystalFreq")), plan.crystal / 1e6, 5e-7) << text;

        // A crystal outside the window is said once, with the window as the reason.
        int warnings = 0;
        for (const std::string& line : d.log.lines)
            if (line.rfind("message " + std::to_string(msg::kCrystalNotUsed) + ":", 0) == 0) {
                ++warnings;
                EXPECT_NE(line.find("because the ZR412-V takes a reference from 3.5MHz to 30MHz"),
                          std::string::npos)
                    << line;
            }
        EXPECT_EQ(warnings, c.warned ? 1 : 0);
        EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
        EXPECT_EQ(TakeMessages(), std::vector<std::string>());
    }
}

} // namespace
