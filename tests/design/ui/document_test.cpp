// The design document end to end: a new design of every chip from its
// typical design record builds its parameter list, task pages and seven
// worksheets, runs Recalc All with nothing in the log, and draws every
// worksheet; the worksheets' frames are bound to the model objects' live
// results. Task mode, the task links and the document's commands are driven
// as the workbook view would drive them.

#include "design/design_document.h"
#include "design/design_file.h"
#include "design/design_models.h"
#include "design/design_ui.h"
#include "design/worksheet_layouts.h"
#include "drawing/design_schematic.h"
#include "drawing/font_manager.h"
#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/schematic_component.h"
#include "drawing/schematic_frame.h"
#include "drawing/schematic_library.h"
#include "drawing/worksheet.h"
#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/object_templates.h"
#include "framework/param_list.h"
#include "framework/recalc_services.h"
#include "framework/rich_edit_doc.h"
#include "link/power_consumption.h"
#include "link/spectrum_analyser.h"
#include "link/sync_word.h"
#include "new_design_fixture.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/rich_text.h"
#include "platform/ui_services.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "pll/crystal_object.h"
#include "pll/freq_domain.h"
#include "pll/frequency_object.h"
#include "pll/loop_filter_manager.h"
#include "pll/time_domain.h"
#include "pll/vco_library.h"
#include "pll/vco_object.h"
#include "support/review_sheet.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace designtest;

const char* const kChips[] = {"ZR401",   "ZR402",   "ZR403", "ZR404", "ZR411", "ZR411_1", "ZR412",
                              "ZR412-N", "ZR412-V", "ZR413", "ZR414", "ZR415", "ZR421"};

using designtest::NewDesign;
using designtest::ProgramData;
using designtest::TakeMessages;

// The document's review pictures: a lighter resolution than the others'.
constexpr int kPpi = 100;

bool DrawSheet(CYADoc& sheet, const fs::path& png) {
    return qwtest::RenderPage(sheet, png, kPpi);
}

// The measurement text as the text frame shows it, one line per entry.
std::vector<std::string> TextLines(const YAFormattedTextResult& r) {
    std::vector<std::string> lines;
    for (const YATextLine& l : r.lines) lines.push_back(l.text);
    return lines;
}

// Waits until the analyser's worker has averaged every frame asked for.
bool AveragingDone(ELOSpectrumAnalyser& a) {
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard<std::mutex> guard(a.worker.lock);
            if (a.worker.framesDone >= a.worker.tracesRequested) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class EveryChip : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryChip, ANewDesignComputesAndDrawsEveryWorksheet) {
    ProgramData program;
    TakeMessages();
    const std::string chip = GetParam();
    NewDesign d(chip);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
    EXPECT_NE(d.doc.Context().ChipAuxData(), nullptr);
    EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
    EXPECT_EQ(d.doc.Context().Spec().chipName, chip);
    // Recalc All cleared the design's change bits.
    EXPECT_EQ(d.doc.Context().Spec().changeFlags &
                  (DesignSpecification::NewDesign | DesignSpecification::RecalcAll),
              0);

    // The tabs in the order the workbook added them.
    std::vector<std::string> sheets;
    for (const QuenwickDoc::WorkSheetInfo& w : d.doc.worksheets) sheets.push_back(w.name);
    EXPECT_EQ(sheets, (std::vector<std::string>{"Report", "Tasks", "Task Notes", "Schematic", "Link", "PLL",
                                                "Tx Spec", "Packet", "Sync", "Pwr Cons"}));

    // Every plot is bound to its result; the loop gain and phase noise carry
    // data once Recalc All has run.
    for (PlotDocContext* p : d.Frames<PlotDocContext>("PLL")) {
        SCOPED_TRACE(p->resultName);
        ASSERT_NE(p->plot, nullptr);
        EXPECT_FALSE(p->plot->HasPendingNames());
        EXPECT_NE(p->plot->traces.head, nullptr);
    }
    // The analyser's frames: every plot bound by name, the spectrum carrying
    // the frame that Recalc All added, the measurement text and the set-up
    // diagram of a conducted measurement.
    ELOSpectrumAnalyser& analyser = *d.doc.Models().spectrumAnalyser;
    EXPECT_EQ(d.doc.Context().SpectrumAnalyser(), &analyser);
    for (PlotDocContext* p : d.Frames<PlotDocContext>("Tx Spec")) {
        SCOPED_TRACE(p->resultName);
        ASSERT_NE(p->plot, nullptr);
        EXPECT_FALSE(p->plot->HasPendingNames());
        if (p->resultName == "SPEC_ANALYSER.Spectrum") {
            EXPECT_NE(p->plot->traces.head, nullptr);
        }
    }
    ASSERT_NE(analyser.spectrumResult, nullptr);
    EXPECT_TRUE(analyser.spectrumResult->HasData());
    const auto texts = d.Frames<PlotFormattedText>("Tx Spec");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->result, analyser.textResults);
    EXPECT_TRUE(analyser.textResults->HasData());
    ASSERT_NE(d.doc.configDiagram, nullptr);
    EXPECT_EQ(d.doc.configDiagram->BoundResult(), analyser.configDiagResult);
    EXPECT_EQ(d.doc.configDiagram->cellName, "SA_CondPower");
    for (const char* sheet : {"Link", "Packet", "Sync", "Pwr Cons"}) {
        for (PlotFormattedText* t : d.Frames<PlotFormattedText>(sheet)) {
            SCOPED_TRACE(t->resultName);
            EXPECT_NE(t->result, nullptr);
        }
        for (PlotSchematic* s : d.Frames<PlotSchematic>(sheet)) {
            SCOPED_TRACE(s->resultName);
            EXPECT_NE(s->BoundResult(), nullptr);
            EXPECT_FALSE(s->cellName.empty());
        }
    }
    for (const std::string& name : StandardWorksheetNames()) {
        CYADoc* sheet = d.Sheet(name);
        ASSERT_NE(sheet, nullptr) << name;
        EXPECT_TRUE(DrawSheet(*sheet, {})) << name;
    }
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(DesignDocument, EveryChip, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(DesignDocument, ReviewPicturesOfATransmitterAndATransceiver) {
    ProgramData program;
    const fs::path dir = qwtest::ReviewDir("document");
    // The transmitter drives a separate VCO; the transceiver's VCO is on the
    // chip, with its tank inductor drawn at the chip.
    // The transmitter: the user shows the short-range spectrum mask and
    // measures the occupied bandwidth. The transceiver: the preset test of
    // adjacent-channel power in its 25 kHz channels, with its mask.
    const struct {
        const char* chip;
        const char* preset; // null: set by hand
        const char* mask;
        int measurement;
    } kDesigns[] = {{"ZR402", nullptr, "Short-range spectrum mask", 3},
                    {"ZR412", "Adjacent channel power 25 kHz", "Adjacent channel 25 kHz", 5}};
    for (const auto& design : kDesigns) {
        const char* chip = design.chip;
        SCOPED_TRACE(chip);
        NewDesign d(chip);
        ASSERT_TRUE(d.ok);
        // The design schematic placed the chip and its parts.
        EXPECT_NE(d.doc.designSchematic->placedCells & QorSchematic::kChipCell, 0);
        // The worker averages the frames of the new settings; its progress
        // message refreshes the frames.
        ELOSpectrumAnalyser& a = *d.doc.Models().spectrumAnalyser;
        if (design.preset) {
            ASSERT_TRUE(a.presetTest.SelectText(design.preset, 1));
            a.UpdateFromView(ELOSpectrumAnalyser::kPresetTest);
            EXPECT_EQ(a.presetTest.text, design.preset);
        } else {
            ASSERT_TRUE(a.displayMask.SelectText(design.mask, 1));
            a.UpdateFromView(ELOSpectrumAnalyser::kDisplayMask);
            a.measurement.SelectId(design.measurement);
            a.UpdateFromView(ELOSpectrumAnalyser::kMeasurement);
        }
        EXPECT_EQ(a.displayMask.text, design.mask);
        EXPECT_EQ(a.maskNone, 0);
        EXPECT_EQ(a.measurement.GetSelectedId(), design.measurement);
        ASSERT_TRUE(AveragingDone(a));
        a.OnWorkbookEvent(ELOSpectrumAnalyser::kProgressEvent);
        EXPECT_EQ(a.maskCompanion->valid, 1);
        EXPECT_EQ(a.measuredValid, 1) << a.measuredHint;
        const std::vector<std::string> lines = TextLines(*a.textResults);
        ASSERT_FALSE(lines.empty());
        if (design.preset) {
            EXPECT_EQ(lines[0], design.preset);
        }
        for (const std::string& name : StandardWorksheetNames()) {
            std::string file = std::string(chip) + "_" + name + ".png";
            std::replace(file.begin(), file.end(), ' ', '_');
            EXPECT_TRUE(DrawSheet(*d.Sheet(name), dir / file)) << file;
        }
    }
    TakeMessages();
}

// The text of a component's value label as the design schematic draws it:
// nothing when its cell is not drawn, the cell lacks it or it is hidden.
std::optional<std::string> DrawnLabel(const QorSchematic& sheet, int cellBit, const YASubSchematic* cell,
                                      const std::string& key) {
    if (!cell || !sheet.IsCellShown(cellBit)) return std::nullopt;
    for (DrawObject* o = cell->children.head; o; o = o->next) {
        const auto* c = dynamic_cast<const SchematicComponent*>(o);
        if (!c || c->GetLinkKey() != key) continue;
        if (c->IsHidden() || !c->value.visible) return std::nullopt;
        return c->value.text;
    }
    return std::nullopt;
}

TEST(DesignDocument, TheSchematicLabelsFollowTheVcoAndTheCrystal) {
    ProgramData program;
    using Label = std::optional<std::string>;

    // An on-chip VCO with a tank inductor: the inductor is drawn at the chip
    // with the fitted value; no separate VCO is drawn.
    {
        NewDesign d("ZR412");
        ASSERT_TRUE(d.ok);
        const QorSchematic& sheet = *d.doc.designSchematic;
        ELO_VCO& vco = *d.doc.Models().vco;
        ELOCrystalOsc& crystal = *d.doc.Models().crystal;
        auto lext = [&] { return DrawnLabel(sheet, QorSchematic::kChipCell, sheet.chip.get(), "Lext"); };
        auto crystalLabel = [&] {
            return DrawnLabel(sheet, QorSchematic::kCrystalCell, sheet.crystal.get(), "Crystal");
        };
        ASSERT_EQ(vco.lextType & 0xFF, 1);
        EXPECT_EQ(lext(), Label(vco.lext.GetText()));
        EXPECT_NE(vco.lext.GetText().find("nH"), std::string::npos) << vco.lext.GetText();
        // The crystal the frequency plan chose near the typical design's 10 MHz.
        EXPECT_EQ(crystal.frequency.value, d.doc.Context().Plan().crystal);
        EXPECT_NEAR(crystal.frequency.value, 10e6, 0.5e6);
        EXPECT_EQ(crystalLabel(), Label(crystal.frequency.GetText()));
        EXPECT_EQ(DrawnLabel(sheet, QorSchematic::kVcoCell, sheet.vco.get(), "VCO"), Label());
        EXPECT_EQ(sheet.reloadedCells & (QorSchematic::kChipCell | QorSchematic::kCrystalCell), 0);

        // An inductor the user enters that still serves the channels, then
        // Recalc All: the label shows the entered value.
        ASSERT_EQ(vco.lext.EnterValue(22e-9, 1, 1), 1);
        EXPECT_EQ(lext(), Label("22.0nH"));
        d.doc.RecalcAllCommand();
        EXPECT_EQ(vco.lext.value, 22e-9);
        EXPECT_EQ(lext(), Label("22.0nH"));

        // The chip option without the inductor: the part goes from the
        // schematic. A crystal near 20 MHz: its label follows.
        QuenwickDoc::Services().runDesignWizard = [](DesignSpecification& pending) {
            pending.designFlags |= DesignSpecification::ChipOptionFlag;
            pending.firstChannel = 868.0125e6;
            pending.lastChannel = 868.5875e6;
            pending.crystalFrequency = pending.optionPdFrequency = 20e6;
            return true;
        };
        ASSERT_TRUE(d.doc.EditDesignProperties());
        EXPECT_EQ(vco.lextType & 0xFF, 0);
        EXPECT_EQ(lext(), Label());
        EXPECT_EQ(crystal.frequency.value, d.doc.Context().Plan().crystal);
        EXPECT_NEAR(crystal.frequency.value, 20e6, 0.5e6);
        EXPECT_EQ(crystalLabel(), Label(crystal.frequency.GetText()));

        // The design changes to a separate library VCO: its cell appears with
        // the VCO's name and input capacitance (6 pF in its record).
        std::shared_ptr<VCOContext> record = LibraryVco("HRF-V868");
        ASSERT_NE(record, nullptr);
        QuenwickDoc::Services().runDesignWizard = [record](DesignSpecification& pending) {
            pending.designFlags |= DesignSpecification::ExternalVco;
            pending.vcoSource = 0;
            pending.vcoModelName = "HRF-V868";
            pending.libraryVco = std::make_unique<VCOContext>(*record);
            return true;
        };
        ASSERT_TRUE(d.doc.EditDesignProperties());
        ASSERT_TRUE(vco.IsExternal());
        EXPECT_EQ(DrawnLabel(sheet, QorSchematic::kVcoCell, sheet.vco.get(), "VCO"), Label("HRF-V868"));
        EXPECT_EQ(DrawnLabel(sheet, QorSchematic::kVcoCell, sheet.vco.get(), "Ct"), Label("6.00pF"));
        EXPECT_EQ(lext(), Label());
        TakeMessages();
    }

    // A separate custom VCO: its cell is drawn with the tuning gain (a
    // custom VCO's name says nothing) and the input capacitance; the chip has
    // no inductor to draw.
    {
        NewDesign d("ZR411");
        ASSERT_TRUE(d.ok);
        const QorSchematic& sheet = *d.doc.designSchematic;
        ELO_VCO& vco = *d.doc.Models().vco;
        auto vcoLabel = [&](const char* key) {
            return DrawnLabel(sheet, QorSchematic::kVcoCell, sheet.vco.get(), key);
        };
        ASSERT_TRUE(vco.IsExternal());
        EXPECT_EQ(vco.name.GetText(), "Custom");
        // The typical design's custom VCO: 20 MHz/V.
        EXPECT_EQ(vcoLabel("VCO"), Label("20.0MHz/V"));
        EXPECT_EQ(vcoLabel("Ct"), Label(vco.inputCap.GetText()));
        EXPECT_EQ(DrawnLabel(sheet, QorSchematic::kChipCell, sheet.chip.get(), "Lext"), Label());
        EXPECT_EQ(sheet.reloadedCells & QorSchematic::kVcoCell, 0);

        // Kv and the input capacitance edited in the list, then a manual
        // recalculation (Recalc All would take the design's VCO record again).
        ASSERT_EQ(vco.kv.EnterValue(25e6, 1, 1), 1);
        ASSERT_EQ(vco.inputCap.EnterValue(15e-12, 1, 1), 1);
        d.doc.OnManualRecalc();
        EXPECT_EQ(vco.kv.value, 25e6);
        EXPECT_EQ(vcoLabel("VCO"), Label("25.0MHz/V"));
        EXPECT_EQ(vcoLabel("Ct"), Label("15.0pF"));

        // The design takes a library VCO instead: the label names it and
        // shows the library's input capacitance (8 pF in its record).
        std::shared_ptr<VCOContext> record = LibraryVco("HRF-V433");
        ASSERT_NE(record, nullptr);
        QuenwickDoc::Services().runDesignWizard = [record](DesignSpecification& pending) {
            pending.vcoSource = 0;
            pending.vcoModelName = "HRF-V433";
            pending.libraryVco = std::make_unique<VCOContext>(*record);
            return true;
        };
        ASSERT_TRUE(d.doc.EditDesignProperties());
        EXPECT_EQ(vco.name.GetText(), "HRF-V433");
        EXPECT_EQ(vcoLabel("VCO"), Label("HRF-V433"));
        EXPECT_EQ(vcoLabel("Ct"), Label("8.00pF"));
        TakeMessages();
    }
}

} // namespace

namespace {

// The design context's dialogs, answered by the test.
struct CountingUi : DesignUi {
    bool RunFrequencyWizard(QorDesignContext&) override {
        ++wizardRuns;
        return false;
    }
    bool EditOptions(std::int32_t& bits) override {
        ++optionRuns;
        bits ^= 0x1;
        return true;
    }
    int wizardRuns = 0;
    int optionRuns = 0;
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The loop filter's labels as drawn with the fitted values (a passive filter
// with "2.073kOhm" for R1 and "4.233kOhm" for R2, another with "182.3 Ohm"
// and "372.3 Ohm", and the op-amp filter): no two of them cover each other.
TEST(DesignDocument, TheLoopFilterLabelsDoNotOverlap) {
    ProgramData program;
    const struct {
        const char* chip;
        int filterType; // 0: the typical design's
        const char* cell;
    } kDesigns[] = {{"ZR412", 0, "CPP_3C"}, {"ZR411", 0, "CPP_3C"}, {"ZR411", 2, "Amplified_P2C"}};
    for (const auto& design : kDesigns) {
        SCOPED_TRACE(design.cell);
        NewDesign d(design.chip, true, design.filterType);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.doc.Context().Spec().GetLoopFilterTypeName(), design.cell);
        ASSERT_TRUE(DrawSheet(*d.Sheet("Schematic"), {}));
        const QorSchematic& sheet = *d.doc.designSchematic;
        ASSERT_TRUE(sheet.IsCellShown(QorSchematic::kLoopFilterCell));
        struct Label {
            std::string name;
            qw::Rect box;
        };
        std::vector<Label> labels;
        for (DrawObject* o = sheet.loopFilter->children.head; o; o = o->next) {
            auto* c = dynamic_cast<SchematicComponent*>(o);
            if (!c || c->IsHidden()) continue;
            for (const ComponentText* t : {&c->designator, &c->value})
                if (t->visible && t->boxValid && !t->text.empty()) labels.push_back({t->text, t->box});
        }
        EXPECT_GE(labels.size(), 10u);
        auto overlap = [](const qw::Rect& a, const qw::Rect& b) {
            auto span = [](int p, int q) { return std::pair(std::min(p, q), std::max(p, q)); };
            const auto [ax0, ax1] = span(a.left, a.right);
            const auto [ay0, ay1] = span(a.top, a.bottom);
            const auto [bx0, bx1] = span(b.left, b.right);
            const auto [by0, by1] = span(b.top, b.bottom);
            return ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
        };
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(overlap(labels[i].box, labels[j].box))
                    << labels[i].name << " / " << labels[j].name;
    }
    TakeMessages();
}

TEST(DesignDocument, EveryPlotsWhatsThisOpensItsOwnTopic) {
    ProgramData program;
    NewDesign d("ZR421"); // a transceiver: the sync sheet's plots too
    ASSERT_TRUE(d.ok);
    std::set<int> ids;
    for (YAWorkbookSheet* s = d.doc.sheets.head; s; s = s->next)
        if (auto* sheet = dynamic_cast<CYADoc*>(s))
            for (DrawObject* o = sheet->objects.head; o; o = o->next)
                if (auto* frame = dynamic_cast<PlotDocContext*>(o); frame && frame->plot)
                    ids.insert(frame->plot->helpId);
    // The plots of the PLL, transmitter-spectrum and sync sheets.
    EXPECT_EQ(ids, (std::set<int>{20706, 20709, 20710, 20717, 20718, 20719, 20720, 20721}));
    for (int id : ids) {
        const fs::path topic = qw::ResolveHelpTopic(qwtest::StageDir() / "help", id);
        EXPECT_EQ(topic.filename().string(), std::to_string(id) + ".html") << id;
    }
}

TEST(DesignDocument, TaskModeShowsTheSheetsOfTheTaskAndRemembersTheLastOne) {
    ProgramData program;
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    QuenwickDoc& doc = d.doc;
    DesignTabBar& tabs = doc.Tabs();
    // A new design starts in task mode with the task list alone.
    EXPECT_EQ(doc.taskMode, 1);
    EXPECT_EQ(doc.VisibleTabs(), std::vector<std::string>{"Tasks"});
    EXPECT_EQ(tabs.CurrentTabName(), "Tasks");
    EXPECT_FALSE(doc.tasksSheet->text.Text().empty());

    // A task with notes and a chosen view shows its sheets, the chosen one first.
    doc.OnDocMessage(32769, 0, "Design the loop filter");
    EXPECT_EQ(doc.currentTask, "Design the loop filter");
    EXPECT_EQ(Sorted(doc.VisibleTabs()), Sorted({"Tasks", "Task Notes", "PLL", "Schematic"}));
    EXPECT_EQ(tabs.CurrentTabName(), "PLL");
    EXPECT_FALSE(doc.taskNotesSheet->text.Text().empty());

    // The user looks at the schematic; leaving task mode shows every sheet
    // but the task pages, and coming back returns to the schematic.
    ASSERT_TRUE(tabs.SelectTabByName("Schematic"));
    doc.OnTaskMode();
    EXPECT_EQ(doc.taskMode, 0);
    EXPECT_EQ(doc.VisibleTabs(), (std::vector<std::string>{"Report", "Schematic", "Link", "PLL", "Tx Spec",
                                                           "Packet", "Sync", "Pwr Cons"}));
    ASSERT_TRUE(tabs.SelectTabByName("Sync"));
    doc.OnTaskMode();
    EXPECT_EQ(tabs.CurrentTabName(), "Schematic");
    // Outside task mode again, the sheet shown last there comes back.
    doc.OnTaskMode();
    EXPECT_EQ(tabs.CurrentTabName(), "Sync");
    doc.OnTaskMode();

    // A task entered for the first time without a chosen view opens on its notes.
    doc.OnDocMessage(32769, 0, "Check the lock time");
    EXPECT_EQ(tabs.CurrentTabName(), "Task Notes");
    // A task without notes and without a chosen view shows its view and the
    // task list, which comes first.
    doc.OnDocMessage(32769, 0, "Review the schematic");
    EXPECT_EQ(Sorted(doc.VisibleTabs()), Sorted({"Tasks", "Schematic"}));
    EXPECT_EQ(tabs.CurrentTabName(), "Tasks");
    // Each task visited has its state, newest first, and the normal view its own.
    ASSERT_NE(doc.FindTaskState("Design the loop filter"), nullptr);
    EXPECT_EQ(doc.FindTaskState("Design the loop filter")->lastSheet, "Schematic");
    EXPECT_NE(doc.FindTaskState("_a"), nullptr);
    EXPECT_EQ(doc.taskStates.front().task, "Review the schematic");
}

TEST(DesignDocument, ATransmitterDesignNeverShowsTheReceiverSheets) {
    ProgramData program;
    NewDesign d("ZR402");
    ASSERT_TRUE(d.ok);
    QuenwickDoc& doc = d.doc;
    ASSERT_TRUE(doc.Context().Spec().HasDesignFlag(DesignSpecification::TransmitterOnly));
    for (const char* sheet : {"Link", "Packet", "Sync"}) {
        ASSERT_NE(doc.FindSheetInfo(sheet), nullptr);
        EXPECT_EQ(doc.FindSheetInfo(sheet)->receiverOnly, 1) << sheet;
    }
    for (const char* sheet : {"Schematic", "PLL", "Tx Spec", "Pwr Cons"})
        EXPECT_EQ(doc.FindSheetInfo(sheet)->receiverOnly, 0);
    doc.OnTaskMode();
    EXPECT_EQ(doc.VisibleTabs(),
              (std::vector<std::string>{"Report", "Schematic", "PLL", "Tx Spec", "Pwr Cons"}));
    doc.OnTaskMode();
    // A receiver task reached anyway shows no receiver sheet.
    doc.OnDocMessage(32769, 0, "Choose the packet and sync word");
    EXPECT_EQ(Sorted(doc.VisibleTabs()), Sorted({"Tasks", "Task Notes"}));
    // The transmitter's task page is the one loaded.
    std::string text = qw::Utf32ToUtf8(doc.tasksSheet->text.Text());
    EXPECT_NE(text.find("transmitter design"), std::string::npos) << text;
}

TEST(DesignDocument, TaskLinksOpenTheFrequencyWorksheetAndHelpAndNothingElse) {
    ProgramData program;
    CountingUi ui;
    QuenwickDoc::Services().designUi = &ui;
    std::vector<std::string> help;
    QuenwickDoc::Services().showHelpKeyword = [&help](const std::string& k) { help.push_back(k); };
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    const std::vector<std::string> before = d.doc.VisibleTabs();
    const struct {
        const char* link;
        int wizardRuns;
        std::vector<std::string> help;
    } cases[] = {
        {"FREQWORKSHEET", 1, {}},
        {"HELP_TASK_MODE", 1, {"TASK_MODE"}},
        {"HELP_", 1, {"TASK_MODE", ""}},
        {"freqworksheet", 1, {"TASK_MODE", ""}}, // names are exact
        {"No such task", 1, {"TASK_MODE", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        d.doc.OnDocMessage(32769, 0, c.link);
        EXPECT_EQ(ui.wizardRuns, c.wizardRuns);
        EXPECT_EQ(help, c.help);
        EXPECT_EQ(d.doc.VisibleTabs(), before);
        EXPECT_TRUE(d.doc.currentTask.empty());
    }
    // Other messages are not task links.
    d.doc.OnDocMessage(32770, 0, "Design the loop filter");
    EXPECT_TRUE(d.doc.currentTask.empty());
}

TEST(DesignDocument, TheDesignCommands) {
    ProgramData program;
    CountingUi ui;
    QuenwickDoc::Services().designUi = &ui;
    std::vector<std::string> opened;
    QuenwickDoc::Services().openWebAddress = [&opened](const std::string& a) {
        opened.push_back(a);
        return true;
    };
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    QuenwickDoc& doc = d.doc;

    // Task Mode toggles and shows its check mark.
    qw::CmdUI taskItem(QuenwickDoc::kTaskMode);
    ASSERT_TRUE(doc.OnUpdateCommand(taskItem));
    EXPECT_TRUE(taskItem.checked);
    EXPECT_TRUE(doc.OnCommand(QuenwickDoc::kTaskMode));
    doc.OnUpdateCommand(taskItem);
    EXPECT_FALSE(taskItem.checked);

    // Program: enabled exactly when a programming program was found, never
    // for chip code 4040.
    const struct {
        int chipCode;
        bool found;
        bool enabled;
    } program_cases[] = {{4120, false, false}, {4120, true, true}, {4040, true, false}};
    const int code = doc.Context().Current().chipCode;
    for (const auto& c : program_cases) {
        doc.Context().Current().chipCode = c.chipCode;
        doc.Context().programFound = c.found;
        qw::CmdUI item(QuenwickDoc::kProgram);
        doc.OnUpdateCommand(item);
        EXPECT_EQ(item.enabled, c.enabled) << c.chipCode << " " << c.found;
    }
    doc.Context().Current().chipCode = code;

    // The web links: the chip's own page from its record, then the fixed pages.
    for (qw::CommandId id : {QuenwickDoc::kChipWebPage, QuenwickDoc::kMakerProductPage,
                             QuenwickDoc::kMakerWebSite, QuenwickDoc::kSupportForums})
        EXPECT_TRUE(doc.OnCommand(id));
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], "www.marrowind.example/zr412");
    // A chip record without a page opens nothing.
    doc.Context().Current().chipRecord->productLink.clear();
    doc.OnCommand(QuenwickDoc::kChipWebPage);
    EXPECT_EQ(opened.size(), 4u);

    // Frequency Worksheet and Options reach the design context's dialogs.
    doc.OnCommand(QuenwickDoc::kFrequencyWorksheet);
    EXPECT_EQ(ui.wizardRuns, 1);
    const std::int32_t bits = doc.Context().Options().optionBits;
    doc.OnCommand(QuenwickDoc::kOptions);
    EXPECT_EQ(ui.optionRuns, 1);
    EXPECT_EQ(doc.Context().Options().optionBits, bits ^ 0x1);
}

TEST(DesignDocument, DesignPropertiesTakesOverOnFinishAndKeepsTheDesignOnCancel) {
    ProgramData program;
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    QuenwickDoc& doc = d.doc;
    const std::uint32_t clear = DesignSpecification::NewDesign | DesignSpecification::PropertiesEdited |
                                DesignSpecification::RecalcAll;

    // Cancel: the design record stays, the three change bits are clear.
    QuenwickDoc::Services().runDesignWizard = [](DesignSpecification& pending) {
        EXPECT_NE(pending.changeFlags & DesignSpecification::PropertiesEdited, 0u);
        pending.dataRate = 4800;
        return false;
    };
    doc.Context().Current().changeFlags |= DesignSpecification::NewDesign;
    EXPECT_FALSE(doc.EditDesignProperties());
    EXPECT_EQ(doc.Context().Spec().dataRate, 9600);
    EXPECT_EQ(doc.Context().Spec().changeFlags & clear, 0u);
    EXPECT_EQ(doc.Context().Pending(), nullptr);

    // Finish: the edited specification becomes current and is recalculated.
    QuenwickDoc::Services().runDesignWizard = [](DesignSpecification& pending) {
        pending.dataRate = 4800;
        return true;
    };
    d.log.lines.clear();
    EXPECT_TRUE(doc.EditDesignProperties());
    EXPECT_EQ(doc.Context().Spec().dataRate, 4800);
    EXPECT_EQ(doc.Context().Spec().changeFlags & clear, 0u);
    EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
    TakeMessages();
}

TEST(DesignDocument, TheParameterListHasItsFourGroupsAndPlacesTheVco) {
    ProgramData program;
    for (const char* chip : {"ZR412", "ZR411"}) {
        SCOPED_TRACE(chip);
        NewDesign d(chip);
        ASSERT_TRUE(d.ok);
        const char* captions[] = {"Design Settings", "Single Frequency Simulations", "Transient Simulation",
                                  "Worksheets"};
        for (int i = 0; i < 4; ++i) {
            EdListRow* row = d.list.FindRow(d.doc.groupRowIds[i]);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->caption, captions[i]);
            EXPECT_NE(row->style & QuenwickDoc::kGroupRowFlag, 0u);
            EXPECT_EQ(row->parent, nullptr);
        }
        // The single-frequency group holds the channel frequency's rows, the
        // analyser's and the loop analysis's, in that order.
        std::vector<int> group;
        for (EdListRow* r = d.list.FindRow(d.doc.groupRowIds[1])->children.head; r; r = r->next)
            group.push_back(r->id);
        auto at = [&group](ELObject* o) {
            const int first = o->blockLink ? o->blockLink->FirstRowIndex() : 0;
            return std::find(group.begin(), group.end(), first) - group.begin();
        };
        const DesignModels& m = d.doc.Models();
        EXPECT_LT(at(m.frequency.get()), at(m.spectrumAnalyser.get()));
        EXPECT_LT(at(m.spectrumAnalyser.get()), at(m.freqDomain.get()));
        EXPECT_LT(at(m.freqDomain.get()), static_cast<std::ptrdiff_t>(group.size()));
        // A chip without a VCO of its own drives an external one, whose rows
        // form a block of their own; an on-chip VCO's rows sit in the PLL's.
        const bool external = d.doc.Models().vco->IsExternal();
        EXPECT_EQ(external, std::string(chip) == "ZR411");
        EXPECT_EQ(d.doc.vcoRowsOwnBlock, external);
        EXPECT_EQ((d.doc.Models().vco->flags & 0x80) != 0, external);
        TakeMessages();
    }
}

// The window's side of the document, as far as the analyser's progress
// message needs it: posts land in a queue that the test delivers.
struct QueueView : YAWorkbookViewLink {
    qw::View* AddSheetTab(const std::string&, YAWorkbookSheet*) override { return nullptr; }
    qw::View* AddRichEditTabView(const std::string&, YARichEditDoc*, bool) override { return nullptr; }
    int RemoveTabForView(qw::View*) override { return 0; }
    bool PostToWindow(const qw::PostedMessage& m) override { return queue.PostMessage(m); }
    void ShowViewWindow(bool) override {}
    qw::MemoryMessageQueue queue;
};

TEST(DesignDocument, TheAnalyserAveragesInTheBackgroundAndItsProgressReachesTheWindow) {
    ProgramData program;
    QueueView view;
    NewDesign d("ZR412");
    ASSERT_TRUE(d.ok);
    ELOSpectrumAnalyser& a = *d.doc.Models().spectrumAnalyser;
    // Recalc All started the averaging; the loop analysis gave the analyser
    // the synthesiser's phase noise for the continuous signal.
    EXPECT_TRUE(a.worker.Started());
    EXPECT_EQ(a.signalMode.GetSelectedId(), 1);
    ASSERT_GT(a.noiseDensity.Size(), 0);
    YAResult* noise = a.CreateResult(ELOSpectrumAnalyser::kPLLNoise, nullptr);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(a.FillResult(noise, 0), 1);
    EXPECT_TRUE(noise->HasData());
    ASSERT_TRUE(AveragingDone(a));

    // With a window: an edit asks for a recalculation through the queue, the
    // run restarts the averaging, and the worker's progress comes back as
    // the analyser's message, which refreshes the spectrum.
    d.doc.RegisterWorkbookView(&view);
    a.numTraces.SetValue(64, 0);
    a.UpdateFromView(ELOSpectrumAnalyser::kNumTraces);
    bool refreshed = false;
    for (int i = 0; i < 2000 && !refreshed; ++i) {
        qw::PostedMessage m;
        if (!view.queue.Take(m)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (m.message == qw::WM_APP_ANALYSER) {
            EXPECT_EQ(m.wParam, a.registrationIndex);
            EXPECT_EQ(m.lParam, ELOSpectrumAnalyser::kProgressEvent);
            std::lock_guard<std::mutex> guard(a.worker.lock);
            refreshed = a.worker.framesDone == 64;
        }
        d.doc.HandleViewMessage(m);
    }
    EXPECT_TRUE(refreshed);
    {
        std::lock_guard<std::mutex> guard(a.worker.lock);
        EXPECT_EQ(a.worker.tracesRequested, 64);
    }
    EXPECT_TRUE(a.spectrumResult->HasData());

    // Closing while the worker averages a long run stops and joins it.
    a.numTraces.SetValue(32768, 0);
    a.UpdateFromView(ELOSpectrumAnalyser::kNumTraces);
    for (qw::PostedMessage m; view.queue.Take(m);) d.doc.HandleViewMessage(m);
    EXPECT_TRUE(a.worker.Started());
    d.doc.RegisterWorkbookView(nullptr);
    TakeMessages();
}

TEST(DesignDocument, ADocumentWhoseAnalyserNeverRanStartsNoThread) {
    ProgramData program;
    auto doc = std::make_unique<QuenwickDoc>((qwtest::StageDir() / "res").string());
    ASSERT_NE(doc->Models().spectrumAnalyser, nullptr);
    EXPECT_FALSE(doc->Models().spectrumAnalyser->worker.Started());
    // Its presets come from the document's own library folder.
    EXPECT_GT(doc->Models().spectrumAnalyser->measurementLibrary.count, 0);
    doc.reset();
    TakeMessages();
}

} // namespace

// Every number and choice of a design's model objects (and of the loop filter
// and the VCO's noise, which sit outside the tree), by path.
void CollectValues(const std::string& path, const YASymbol& node, std::map<std::string, std::string>& out) {
    for (const YASymbol* c = node.FirstChild(); c; c = node.NextChild(c)) {
        const std::string key = path + "." + c->GetName();
        if (const auto* d = dynamic_cast<const ELDouble*>(c)) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", d->value);
            out[key] = text;
        } else if (const auto* m = dynamic_cast<const ELModel*>(c)) {
            out[key] = m->text;
        }
        CollectValues(key, *c, out);
    }
}

std::map<std::string, std::string> DesignValues(QuenwickDoc& doc) {
    std::map<std::string, std::string> values;
    DesignModels& m = doc.Models();
    for (ELObject* o : m.InOrder()) CollectValues(o->GetName(), *o, values);
    if (ELO_LoopFilter* filter = CurrentLoopFilter(m.loopFilters.get()))
        CollectValues("LoopFilter:" + filter->GetName(), *filter, values);
    if (m.vco) CollectValues("VcoNoise", m.vco->noise, values);
    return values;
}

// A design printed from the command line has no parameter list; its numbers
// must be those of the same design shown with its list, and Recalc All must
// finish without an error either way.
TEST(DesignDocument, ADesignWithoutItsParameterListComputesTheSameValues) {
    ProgramData program;
    TakeMessages();
    for (const char* chip : kChips) {
        SCOPED_TRACE(chip);
        NewDesign shown(chip, true);
        NewDesign headless(chip, false);
        ASSERT_TRUE(shown.ok);
        ASSERT_TRUE(headless.ok);
        ASSERT_EQ(headless.doc.ListModel(), nullptr);
        for (NewDesign* d : {&shown, &headless}) {
            d->log.lines.clear();
            d->doc.RecalcAllCommand();
            EXPECT_EQ(ErrorLines(d->log.lines), std::vector<std::string>());
        }
        EXPECT_EQ(headless.log.lines, shown.log.lines);
        const auto expected = DesignValues(shown.doc);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_EQ(DesignValues(headless.doc), expected);
        // Saved, the two are the same design file.
        std::vector<std::uint8_t> shownBytes, headlessBytes;
        std::string error;
        ASSERT_TRUE(SaveDesignBytes(shown.doc.Context(), shownBytes, error)) << error;
        ASSERT_TRUE(SaveDesignBytes(headless.doc.Context(), headlessBytes, error)) << error;
        EXPECT_TRUE(headlessBytes == shownBytes);
    }
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}
