// Every shipped design template, with every chip the new-design wizard offers
// for it as a transmitter and as a transceiver, makes a design that computes:
// the wizard runs as File > New runs it (the template, each page's defaults,
// the design type and the chip chosen, Finish), and the new design's first
// Recalc All ends without an error in the log or a message box, with a
// transient that reaches its channel.

#include "design/ui/wizard.h"
#include "new_design_fixture.h"
#include "pll/pll_report.h"
#include "pll/time_domain.h"
#include "shipped_wizard_resources.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace designtest;

void Click(QWidget* w) {
    QCoreApplication::processEvents();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// One run of the wizard: design template `row` of the list, the design type,
// then `chip` (empty: the page's own choice); every other value is the page's
// default. Returns whether the wizard finished; `offered` receives the chips
// the chip page listed.
bool RunWizard(DesignSpecification& spec, int row, bool transceiver, const std::string& chip,
               std::vector<std::string>* offered = nullptr) {
    NewDesignWizard wizard(spec, ShippedWizardResources());
    wizard.confirm = [](const std::string&) { return true; };
    wizard.show();
    Click(wizard.NextButton());
    if (wizard.CurrentPageId() != NewDesignWizard::kTemplatePage) return false;
    auto* list = qobject_cast<QListWidget*>(wizard.Control(1180));
    if (!list || row >= list->count()) return false;
    list->setCurrentRow(row);
    Click(wizard.NextButton());
    Click(wizard.NextButton()); // the template's band
    if (wizard.CurrentPageId() != NewDesignWizard::kDataRatePage) return false;
    auto* type = qobject_cast<QRadioButton*>(wizard.Control(transceiver ? 1117 : 1116));
    if (!type->isEnabled()) return false;
    type->setChecked(true);
    Click(wizard.NextButton());
    if (wizard.CurrentPageId() != NewDesignWizard::kChipPage) return false;
    auto* chips = qobject_cast<QComboBox*>(wizard.Control(1000));
    if (offered)
        for (int i = 0; i < chips->count(); ++i) offered->push_back(chips->itemText(i).toStdString());
    if (!chip.empty()) chips->setCurrentText(QString::fromStdString(chip));
    if (chips->currentText().isEmpty()) return false;
    // Next through the remaining pages with their defaults, then Finish.
    for (int pages = 0; pages < 5 && !wizard.FinishButton()->isVisible(); ++pages) Click(wizard.NextButton());
    if (!wizard.FinishButton()->isVisible() || !wizard.FinishButton()->isEnabled()) return false;
    Click(wizard.FinishButton());
    return wizard.result() == QDialog::Accepted;
}

TEST(TemplateDesigns, EveryTemplateWithEveryOfferedChipComputes) {
    ProgramData program;
    TakeMessages();
    // The template list, read from the wizard itself.
    std::vector<std::string> names;
    {
        DesignSpecification spec;
        spec.changeFlags = DesignSpecification::NewDesign;
        NewDesignWizard wizard(spec, ShippedWizardResources());
        wizard.show();
        Click(wizard.NextButton());
        auto* list = qobject_cast<QListWidget*>(wizard.Control(1180));
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    }
    ASSERT_GE(names.size(), 4u); // "default" and the shipped templates

    for (int row = 1; row < static_cast<int>(names.size()); ++row) {
        int designs = 0;
        for (const bool transceiver : {false, true}) {
            std::vector<std::string> offered;
            {
                DesignSpecification probe;
                probe.changeFlags = DesignSpecification::NewDesign;
                RunWizard(probe, row, transceiver, "", &offered);
            }
            for (const std::string& chip : offered) {
                SCOPED_TRACE(names[row] + (transceiver ? ", transceiver, " : ", transmitter, ") + chip);
                TakeMessages();
                NewDesign d([&]() -> std::unique_ptr<DesignSpecification> {
                    auto spec = std::make_unique<DesignSpecification>();
                    spec->changeFlags |= DesignSpecification::NewDesign;
                    if (!RunWizard(*spec, row, transceiver, chip)) return nullptr;
                    return spec;
                });
                ASSERT_TRUE(d.ok);
                QuenwickDoc& doc = d.doc;
                const RecordingLog& log = d.log;
                ++designs;
                EXPECT_EQ(doc.Context().Spec().templateName, names[row]);
                EXPECT_EQ(doc.Context().Spec().chipName, chip);
                EXPECT_EQ(TakeMessages(), std::vector<std::string>());
                EXPECT_EQ(ErrorLines(log.lines), std::vector<std::string>());
                // The transient ran and the loop locked: its plot has a run to
                // show, and the report a lock time.
                ELOTimeDomain* time = doc.Context().TimeDomain();
                ASSERT_NE(time, nullptr);
                if (time->transientSim.GetSelectedId() != 0 && !time->Disabled()) {
                    EXPECT_FALSE(time->Traces().time.empty());
                    const PLLReport* report = static_cast<const DesignContext&>(doc.Context()).Report();
                    ASSERT_NE(report, nullptr);
                    EXPECT_EQ(report->stats.frequencyLock1.valid, 1) << report->stats.lockTimeNote;
                }
            }
        }
        // Each template offers chips of at least one design type.
        EXPECT_GT(designs, 0) << names[row];
    }
}

} // namespace
