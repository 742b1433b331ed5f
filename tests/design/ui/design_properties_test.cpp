// Design Properties worked through the real wizard dialog, with clicks and
// keys as a user sends them, on designs the wizard made: a change is a change
// to save, Cancel and a run that changes nothing leave the design exactly as
// it was, the log says what a change moved, and a new loop filter keeps the
// loop the user set.

#include "design/design_file.h"
#include "design/design_models.h"
#include "design/design_ui.h"
#include "design/ui/wizard.h"
#include "elements/param_cells.h"
#include "framework/interp_table.h"
#include "framework/message_texts.h"
#include "link/wizard_data.h"
#include "new_design_fixture.h"
#include "pll/crystal_object.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "pll/pll_object.h"
#include "pll/vco_object.h"
#include "shipped_wizard_resources.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace {

using namespace designtest;

std::vector<std::uint8_t> DesignBytes(QuenwickDoc& doc) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SaveDesignBytes(doc.Context(), bytes, error)) << error;
    return bytes;
}

void Click(QWidget* w, QPoint at = {}) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    QCoreApplication::processEvents(); // lay out the page just shown
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

// The field's text selected and typed over.
void Type(QWidget* field, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_TRUE(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A closed combo box stepped with the arrow keys to `text`.
void Choose(QWidget* w, const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(w);
    ASSERT_TRUE(combo);
    combo->setFocus();
    const int target = combo->findText(QString::fromStdString(text));
    ASSERT_GE(target, 0) << text;
    for (int i = 0; i < 40 && combo->currentIndex() != target; ++i)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentText().toStdString(), text);
}

// What File > New asks of the wizard.
struct Request {
    const char* chip;
    const char* lower;
    const char* upper;
    const char* width;
    const char* rate;
    const char* modulation = "FSK";
    bool transmitter = false;
    const char* crystal = nullptr;  // specified; null: the plan chooses it
    const char* vcoModel = nullptr; // a model of the VCO library below instead of a custom VCO
    const char* vcoLibrary = "OrrinDevices";
};

std::unique_ptr<DesignSpecification> MadeByWizard(const Request& r) {
    auto spec = std::make_unique<DesignSpecification>();
    spec->changeFlags = DesignSpecification::NewDesign;
    NewDesignWizard wizard(*spec, ShippedWizardResources());
    wizard.show();
    Click(wizard.NextButton()); // the tutorial
    Click(wizard.NextButton()); // the "default" template
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kFrequencyPage);
    Type(wizard.Field(1168), r.lower);
    Type(wizard.Field(1169), r.upper);
    Type(wizard.Field(1170), r.width);
    if (r.crystal) {
        Click(wizard.Control(1211), QPoint(6, 6));
        Type(wizard.Field(1210), r.crystal);
    }
    Click(wizard.NextButton());
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kDataRatePage);
    Click(wizard.Control(r.transmitter ? 1116 : 1117), QPoint(6, 6));
    Type(wizard.Field(1115), r.rate);
    Click(wizard.NextButton());
    EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kChipPage);
    Choose(wizard.Control(1000), r.chip);
    Choose(wizard.Control(1121), r.modulation);
    Click(wizard.NextButton());

    Click(wizard.NextButton());
    if (r.vcoModel) {
        EXPECT_EQ(wizard.CurrentPageId(), NewDesignWizard::kVcoPage);
        Click(wizard.Control(1226), QPoint(6, 6)); // From Library
        Choose(wizard.Control(1225), r.vcoLibrary);
        Choose(wizard.Control(1222), r.vcoModel);
    }
    Click(wizard.FinishButton());
    EXPECT_EQ(wizard.result(), QDialog::Accepted) << r.chip;
    return spec;
}

// Design Properties as the user works it: `act` on each page the wizard
// shows (by page id), Next to the last page, then Finish or Cancel.
void InstallPropertiesRun(std::function<void(NewDesignWizard&, int page)> act, bool cancel = false) {
    QuenwickDoc::Services().runDesignWizard = [act, cancel](DesignSpecification& pending) {
        NewDesignWizard wizard(pending, ShippedWizardResources());
        wizard.show();
        for (int pages = 0; pages < 8; ++pages) {
            QCoreApplication::processEvents();
            if (act) act(wizard, wizard.CurrentPageId());
            if (wizard.FinishButton()->isVisible()) break;
            Click(wizard.NextButton());
        }
        Click(cancel ? wizard.findChild<QPushButton*>("cancelButton") : wizard.FinishButton());
        return wizard.result() == QDialog::Accepted;
    };
}

// A design as the user has it after saving: made by the wizard, unmodified.
struct SavedDesign : NewDesign {
    explicit SavedDesign(const Request& r) : NewDesign([r] { return MadeByWizard(r); }) {
        doc.SetModifiedFlag(false);
        TakeMessages();
    }
    std::vector<std::string> MovedLines() const {
        std::vector<std::string> out;
        const std::string tag = "message " + std::to_string(msg::kValuesMoved) + ": ";
        for (const std::string& l : log.lines)
            if (l.rfind(tag, 0) == 0) out.push_back(l.substr(tag.size()));
        return out;
    }
};

const Request kZR413at868{"ZR413", "868M", "868.6M", "100k", "9.6k"};

class DesignProperties : public ::testing::Test {
protected:
    ~DesignProperties() override { QuenwickDoc::Services() = {}; }
    ProgramData program;
};

TEST_F(DesignProperties, AChangeIsMarkedForSavingAndSaysWhatItMoved) {
    struct Case {
        const char* name;
        Request design;
        std::function<void(NewDesignWizard&, int)> act;
        std::function<void(const DesignSpecification&)> check;
        std::vector<std::string> moved; // the log's line, when the change moved values
    };
    const Case cases[] = {
        {"channel width",
         kZR413at868,
         [](NewDesignWizard& w, int page) {
             if (page == NewDesignWizard::kFrequencyPage) Type(w.Field(1170), "50k");
         },
         [](const DesignSpecification& s) { EXPECT_EQ(s.channelWidth, 50e3); },
         // 868 MHz + 50 kHz / 2, and 12 channels of 50 kHz: 868.025 + 11 x 0.05 MHz
         // (before: 868 MHz + 100 kHz / 2 and 868.05 + 5 x 0.1 MHz).
         {"Channel Width 100kHz -> 50kHz moved Min Freq 868.05MHz -> 868.025MHz, Max Freq 868.55MHz -> "
          "868.575MHz"}},
        {"modulation",
         kZR413at868,
         [](NewDesignWizard& w, int page) {
             if (page == NewDesignWizard::kChipPage) Choose(w.Control(1121), "GFSK");
         },
         [](const DesignSpecification& s) { EXPECT_EQ(s.GetModulationName(), "GFSK"); },
         {}},
        {"loop filter type",
         kZR413at868,
         [](NewDesignWizard& w, int page) {
             if (page == NewDesignWizard::kLoopFilterPage) Click(w.Control(175)); // the active filter
         },
         [](const DesignSpecification& s) { EXPECT_EQ(s.loopFilterType, 2); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedDesign d(c.design);
        ASSERT_TRUE(d.ok);
        const std::vector<std::uint8_t> before = DesignBytes(d.doc);

        // Cancel, with the change made on its page: nothing changes.
        InstallPropertiesRun(c.act, true);
        EXPECT_FALSE(d.doc.EditDesignProperties());
        EXPECT_FALSE(d.doc.IsModified());
        EXPECT_TRUE(DesignBytes(d.doc) == before);

        // Finish: the change is one to save.
        InstallPropertiesRun(c.act);
        d.log.lines.clear();
        ASSERT_TRUE(d.doc.EditDesignProperties());
        c.check(d.doc.Context().Spec());
        EXPECT_TRUE(d.doc.IsModified());
        EXPECT_TRUE(DesignBytes(d.doc) != before);
        if (!c.moved.empty()) EXPECT_EQ(d.MovedLines(), c.moved) << ::testing::PrintToString(d.log.lines);
        EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
        TakeMessages();
    }
}

// The Frequency Worksheet ended with OK on a plan around another crystal.
struct WorksheetPlan : DesignUi {
    bool RunFrequencyWizard(QorDesignContext& context) override {
        FreqPlan& plan = context.MutablePlan();
        if (!plan.SolveDataRateMode(plan.planDataRate, crystal)) return false;
        plan.StepPDFrequency(3, crystal);
        return true;
    }
    bool EditOptions(std::int32_t&) override { return false; }
    double crystal = 0.0;
};

TEST_F(DesignProperties, NothingChangedLeavesTheDesignAsItWas) {
    struct Case {
        Request design;
        double worksheetCrystal = 0.0; // the Frequency Worksheet's, 0: the plan's own
    };
    const Case cases[] = {
        {{"ZR401", "433.05M", "434.79M", "25k", "9.6k", "FSK", true}},
        // The plan chooses the crystal for the rate (18.80064 MHz).
        {{"ZR413", "433.05M", "434.79M", "25k", "19.2k"}},
        {{"ZR413", "433.05M", "434.79M", "25k", "19.2k"}, 20e6},
        {{"ZR421", "868M", "868.6M", "100k", "38.4k"}},
        {{"ZR415", "868M", "868.6M", "100k", "38.4k", "FSK", false, "20M"}},
        {{"ZR411", "433.05M", "434.79M", "25k", "4.8k", "GFSK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design.chip) + " at " + c.design.rate +
                     (c.worksheetCrystal ? " planned in the worksheet" : ""));
        SavedDesign d(c.design);
        ASSERT_TRUE(d.ok);
        WorksheetPlan worksheet;
        if (c.worksheetCrystal) {
            worksheet.crystal = c.worksheetCrystal;
            d.doc.Context().SetUi(&worksheet);
            d.doc.OnCommand(QuenwickDoc::kFrequencyWorksheet);
            d.doc.SetModifiedFlag(false);
            EXPECT_NE(d.doc.Models().crystal->frequency.value, d.doc.Context().Spec().optionPdFrequency);
        }
        const std::vector<std::uint8_t> before = DesignBytes(d.doc);
        const double crystal = d.doc.Models().crystal->frequency.value;

        InstallPropertiesRun(nullptr);
        d.log.lines.clear();
        ASSERT_TRUE(d.doc.EditDesignProperties());
        EXPECT_EQ(d.doc.Models().crystal->frequency.value, crystal);
        EXPECT_TRUE(DesignBytes(d.doc) == before);
        EXPECT_FALSE(d.doc.IsModified());
        EXPECT_EQ(d.MovedLines(), std::vector<std::string>());
        d.doc.Context().SetUi(nullptr);
        TakeMessages();
    }
}

TEST_F(DesignProperties, ANewLoopFilterTypeKeepsTheLoopTheUserSet) {
    struct Case {
        const char* name;
        std::function<void(ELO_LoopFilter&)> set; // what the user set in the list
        std::function<void(ELO_LoopFilter&)> check;
    };
    auto users = [](const ELDouble& p, double value) {
        EXPECT_EQ(p.value, value) << p.GetLabel();
        EXPECT_TRUE(p.Has(ELDouble::UserValue)) << p.GetLabel();
    };
    const Case cases[] = {
        {"bandwidth and margin",
         [](ELO_LoopFilter& f) {
             ASSERT_EQ(f.loopBandwidth.EnterValue(40e3, 1, 1), 1);
             ASSERT_EQ(f.phaseMargin.EnterValue(60, 1, 1), 1);
         },
         [&](ELO_LoopFilter& f) {
             users(f.loopBandwidth, 40e3);
             EXPECT_TRUE(f.loopBandwidth.Has(ELDouble::Unlinked));
             users(f.phaseMargin, 60);
             // The program's last pole: ten times the bandwidth.
             EXPECT_EQ(f.lastPole.value, 400e3);
             EXPECT_FALSE(f.lastPole.Has(ELDouble::UserValue));
         }},
        {"zero and pole",
         [](ELO_LoopFilter& f) {
             // The user's choice of the mode, as the list leaves it (without a
             // view a step would recalculate before the choice is marked).
             ASSERT_EQ(f.specify.SelectId(ELO_LoopFilter::kModeZeroPole), 1);
             f.specify.flags |= ELModel::UserChoice | ELModel::Unlinked;
             f.UpdateLinkStates(false);
             ASSERT_EQ(f.zeroLoc.EnterValue(5e3, 1, 1), 1);
             ASSERT_EQ(f.poleLoc.EnterValue(60e3, 1, 1), 1);
             ASSERT_EQ(f.lastPole.EnterValue(300e3, 1, 1), 1);
         },
         [&](ELO_LoopFilter& f) {
             EXPECT_EQ(f.Mode(), ELO_LoopFilter::kModeZeroPole);
             EXPECT_TRUE(f.specify.Has(ELModel::UserChoice));
             users(f.zeroLoc, 5e3);
             users(f.poleLoc, 60e3);
             users(f.lastPole, 300e3);
         }},
        {"component values", [](ELO_LoopFilter& f) { f.OnBuild(); },
         [](ELO_LoopFilter& f) {
             // The parts were the passive filter's: the active one designs its own.
             EXPECT_EQ(f.Mode(), ELO_LoopFilter::kModeBandwidth);
             EXPECT_FALSE(f.specify.Has(ELModel::UserChoice));
             EXPECT_NE(
                 f.specify.GetInfoText(1).find("The parts of the CPP_3C filter do not carry over to the "
                                               "AMP_P2C filter"),
                 std::string::npos)
                 << f.specify.GetInfoText(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedDesign d(kZR413at868);
        ASSERT_TRUE(d.ok);
        c.set(*CurrentLoopFilter(d.doc.Models().loopFilters.get()));
        d.doc.OnManualRecalc();

        InstallPropertiesRun([](NewDesignWizard& w, int page) {
            if (page == NewDesignWizard::kLoopFilterPage) Click(w.Control(175)); // the active filter
        });
        d.log.lines.clear();
        ASSERT_TRUE(d.doc.EditDesignProperties());
        ELO_LoopFilter& filter = *CurrentLoopFilter(d.doc.Models().loopFilters.get());
        ASSERT_EQ(filter.GetTypeName(), "AMP_P2C");
        c.check(filter);
        EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
        TakeMessages();
    }
}

// The value cell of a parameter's row takes a text as the user types or
// picks it there.
void TypeInList(ELVariable& p, const std::string& text) {
    auto* cell = p.row ? dynamic_cast<ELStringSubItem*>(p.row->GetSubItem(1)) : nullptr;
    ASSERT_TRUE(cell) << p.name;
    EXPECT_TRUE(cell->CommitText(text)) << p.name << " " << text;
    cell->EndEdit();
}

// The design's VCO: its law, band and values, and which of them the user set.
std::vector<std::string> VcoState(ELO_VCO& vco) {
    auto user = [](bool on) { return on ? " (the user's)" : ""; };
    std::vector<std::string> out{"law " + vco.tuningLaw.text + user(vco.tuningLaw.Has(ELModel::UserChoice)),
                                 "band " + vco.tuningBand.text};
    for (ELDouble* p : {&vco.kv, &vco.fV0, &vco.v0, &vco.v1, &vco.f1, &vco.v2, &vco.f2, &vco.inputCap}) {
        std::ostringstream line;
        line << std::setprecision(17) << p->name << " " << p->value << user(p->Has(ELDouble::UserValue));
        out.push_back(line.str());
    }
    if (const YAInterpolatingTable* t = vco.TuningTable(); t && t->pointCount > 0) {
        std::ostringstream line;
        line << std::setprecision(17) << "table " << t->pointCount << " points " << t->xs[0] << " V "
             << t->ys[0] << " Hz to " << t->xs[t->pointCount - 1] << " V " << t->ys[t->pointCount - 1]
             << " Hz";
        out.push_back(line.str());
    }
    return out;
}

const Request kZR401at433{"ZR401", "433.05M", "434.79M", "25k", "9.6k", "FSK", true};

// A VCO set in the list under each tuning law: Design Properties with
// nothing changed keeps it all and leaves the design as saved, and so does a
// change of the loop filter type (which is a change to save). The VCO page
// shows the Kv the design uses.
TEST_F(DesignProperties, TheVcoKeepsItsLawAndValuesUnderEachLaw) {
    struct Case {
        const char* name;
        Request design;
        std::function<void(ELO_VCO&)> set; // in the list
        const char* law;
    };
    auto near = [](const ELDouble& p, double offset) { return p.FormatTypedNumber(p.value + offset); };
    const Case cases[] = {
        {"ZR413, Kv and f(V0) typed", kZR413at868,
         [](ELO_VCO& v) {
             TypeInList(v.kv, "15M");
             TypeInList(v.v0, "1.2");
         },
         "Kv and f(V0)"},
        // The law chosen, its points carried over from the other law: the case
        // of a design saved and changed in nothing.
        {"ZR413, Two Points chosen", kZR413at868, [](ELO_VCO& v) { TypeInList(v.tuningLaw, "Two Points"); },
         "Two Points"},
        {"ZR401, Two Points with F2 typed", kZR401at433,
         [&](ELO_VCO& v) {
             TypeInList(v.tuningLaw, "Two Points");
             TypeInList(v.f2, near(v.f2, 20e6));
         },
         "Two Points"},
        {"ZR401, Kv about Centre", kZR401at433,
         [](ELO_VCO& v) {
             TypeInList(v.tuningLaw, "Kv about Centre");
             TypeInList(v.kv, "12M");
         },
         "Kv about Centre"},
        {"ZR413, a library VCO's tuning table",
         {"ZR413", "868M", "868.6M", "100k", "9.6k", "FSK", false, nullptr, "OD-880B"},
         [](ELO_VCO& v) { TypeInList(v.inputCap, "6p"); },
         "Tuning Table"},
        {"ZR401, a library VCO under Two Points",
         {"ZR401", "433.05M", "434.79M", "25k", "9.6k", "FSK", true, nullptr, "HRF-V433", "HalvardRF"},
         [](ELO_VCO& v) { TypeInList(v.tuningLaw, "Two Points"); },
         "Two Points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedDesign d(c.design);
        ASSERT_TRUE(d.ok);
        ELO_VCO& vco = *d.doc.Models().vco;
        c.set(vco);
        d.doc.OnManualRecalc();
        ASSERT_EQ(vco.tuningLaw.text, c.law);
        d.doc.SetModifiedFlag(false);
        const std::vector<std::string> held = VcoState(vco);
        const std::vector<std::uint8_t> before = DesignBytes(d.doc);
        const bool custom = d.doc.Context().Spec().vcoSource == 1;

        for (const bool newFilter : {false, true}) {
            SCOPED_TRACE(newFilter ? "a new loop filter type" : "nothing changed");
            double kvShown = 0.0;
            bool customShown = false;
            InstallPropertiesRun([&](NewDesignWizard& w, int page) {
                if (page == NewDesignWizard::kLoopFilterPage && newFilter) Click(w.Control(175));
                if (page != NewDesignWizard::kVcoPage) return;
                auto* kv = dynamic_cast<ELDouble*>(w.Field(1228)->source);
                ASSERT_TRUE(kv);
                kvShown = kv->value;
                customShown = static_cast<QRadioButton*>(w.Control(1227))->isChecked();
            });
            d.log.lines.clear();
            const double kvInUse = vco.kv.value;
            ASSERT_TRUE(d.doc.EditDesignProperties());
            EXPECT_EQ(customShown, custom);
            // The Kv of the list (typed, or set by the law from its points).
            if (custom) EXPECT_EQ(kvShown, kvInUse);
            EXPECT_EQ(VcoState(vco), held);
            EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
            if (newFilter) {
                EXPECT_TRUE(d.doc.IsModified());
            } else {
                EXPECT_FALSE(d.doc.IsModified());
                EXPECT_TRUE(DesignBytes(d.doc) == before);
            }
        }
        TakeMessages();
    }
}

TEST_F(DesignProperties, AKvTypedOnTheVcoPageKeepsTheVcoWhereItWas) {
    // A custom VCO under Two Points: 20 MHz/V typed on the page makes it a
    // "Kv and f(V0)" VCO with that Kv around the centre it had.
    SavedDesign d(kZR413at868);
    ASSERT_TRUE(d.ok);
    ELO_VCO& vco = *d.doc.Models().vco;
    TypeInList(vco.tuningLaw, "Two Points");
    TypeInList(vco.inputCap, "6p");
    d.doc.OnManualRecalc();
    const double centre = vco.fV0.value, v0 = vco.v0.value;
    InstallPropertiesRun([](NewDesignWizard& w, int page) {
        if (page == NewDesignWizard::kVcoPage) Type(w.Field(1228), "20M");
    });
    d.log.lines.clear();
    ASSERT_TRUE(d.doc.EditDesignProperties());
    EXPECT_EQ(vco.tuningLaw.text, "Kv and f(V0)");
    EXPECT_EQ(vco.kv.value, 20e6);
    EXPECT_EQ(vco.fV0.value, centre);
    EXPECT_EQ(vco.v0.value, v0);
    EXPECT_EQ(vco.inputCap.value, 6e-12);
    // The law's points: f(V0) + Kv (V - V0) at 0 V and 5 V.
    EXPECT_DOUBLE_EQ(vco.f1.value, centre - 20e6 * v0);
    EXPECT_DOUBLE_EQ(vco.f2.value, centre + 20e6 * (5 - v0));
    EXPECT_EQ(d.doc.Context().Spec().customKv, 20e6);
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
    TakeMessages();
}

TEST_F(DesignProperties, ABandBeyondTheVcoSaysSo) {
    SavedDesign d(kZR401at433);
    ASSERT_TRUE(d.ok);
    InstallPropertiesRun([](NewDesignWizard& w, int page) {
        if (page != NewDesignWizard::kFrequencyPage) return;
        Type(w.Field(1168), "314M");
        Type(w.Field(1169), "316M");
    });
    d.log.lines.clear();
    ASSERT_TRUE(d.doc.EditDesignProperties());
    // The custom VCO the wizard made for 433.0625-434.7625 MHz: Kv rounded up
    // from 2 x 4 % of 433.0625 MHz over the pump's 2.7 V (12.8 -> 13 MHz/V),
    // 433.9125 MHz at 1.5 V, the middle of the pump's 0.3-2.7 V. Over that
    // range it tunes 433.9125 -/+ 13 x 1.2 MHz; the new channels are 25 kHz
    // wide from 314 MHz: 314.0125 MHz to 314.0125 + 79 x 0.025 MHz.
    const std::string tag = "message " + std::to_string(msg::kVcoOutOfReach) + ": ";
    std::vector<std::string> reach;
    for (const std::string& l : d.log.lines)
        if (l.rfind(tag, 0) == 0) reach.push_back(l.substr(tag.size()));
    EXPECT_EQ(reach,
              std::vector<std::string>{
                  "Lower Band Edge 433.05MHz -> 314MHz, Upper Band Edge 434.79MHz -> 316MHz: the VCO tunes "
                  "418.3125MHz to 449.5125MHz over 0.3 V to 2.7 V, the channels 314.0125MHz to "
                  "315.9875MHz"})
        << ::testing::PrintToString(d.log.lines);
    // Beside the values the change moved.
    EXPECT_EQ(d.MovedLines().size(), 1u);
    TakeMessages();
}

// The list's cursor frames a value cell, a caption, or nothing: never the
// empty value column of a group's row ("Design Settings").
TEST_F(DesignProperties, TheListCursorStaysOffTheGroupRows) {
    SavedDesign d(kZR413at868);
    ASSERT_TRUE(d.ok);
    EdListModel& list = d.list;
    auto framesAnEmptyCell = [&list] {
        return list.cursorValid && list.currentColumn != 0 && list.GetCurrentSubItem() == nullptr;
    };
    auto show = [&list](EdListRow* row) {
        for (EdListRow* r = row ? row->parent : nullptr; r; r = r->parent) r->SetExpanded(true);
        list.UpdateRows();
        return list.IndexOfShownRow(row);
    };
    // On a value of the loop filter, whose rows a new filter type replaces.
    ELO_LoopFilter* filter = CurrentLoopFilter(d.doc.Models().loopFilters.get());
    ASSERT_TRUE(filter);
    const int index = show(filter->loopBandwidth.row);
    ASSERT_GE(index, 0);
    list.MoveCursor(1, index);
    ASSERT_TRUE(list.cursorValid);
    InstallPropertiesRun([](NewDesignWizard& w, int page) {
        if (page == NewDesignWizard::kLoopFilterPage) Click(w.Control(175)); // the active filter
    });
    ASSERT_TRUE(d.doc.EditDesignProperties());
    EXPECT_FALSE(framesAnEmptyCell()) << list.currentRow;

    // Up from the group's first value, then Down through the whole list.
    list.MoveCursor(1, 1);
    ASSERT_TRUE(list.cursorValid);
    list.OnKeyDown(qw::vk::Up, false);
    EXPECT_EQ(list.currentRow, 1);
    for (int i = 0; i < list.shownRowCount; ++i) {
        list.OnKeyDown(qw::vk::Down, false);
        ASSERT_FALSE(framesAnEmptyCell())
            << list.shownRows[static_cast<std::size_t>(list.currentRow)]->caption;
    }
    TakeMessages();
}

} // namespace
