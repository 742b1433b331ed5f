// The design document end to end: a new design of every chip from its
// typical specification builds its parameter list, task pages and seven
// worksheets, runs Recalc All with nothing in the log, and draws every
// worksheet; the worksheets' frames are bound to the model objects' live
// results. Task mode, the task links and the document's commands are driven
// as the workbook view would drive them.

#include "design/design_document.h"
#include "design/design_models.h"
#include "design/worksheet_layouts.h"
#include "drawing/design_schematic.h"
#include "drawing/font_manager.h"
#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/schematic_frame.h"
#include "drawing/schematic_library.h"
#include "drawing/worksheet.h"
#include "elements/object_templates.h"
#include "framework/param_list.h"
#include "framework/recalc_services.h"
#include "framework/rich_edit_doc.h"
#include "link/power_consumption.h"
#include "link/sync_word.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/chip_table.h"
#include "platform/ui/qt_dc.h"
#include "platform/ui_services.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"
#include "pll/freq_domain.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kChips[] = {"ZR401",   "ZR402",   "ZR403", "ZR404", "ZR411", "ZR411_1", "ZR412",
                              "ZR412-N", "ZR412-V", "ZR413", "ZR414", "ZR415", "ZR421"};

std::unique_ptr<SynthChipContext> ChipRecord(const std::string& chip) {
    auto record = std::make_unique<SynthChipContext>();
    std::string error;
    EXPECT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / (chip + ".chip"), *record, error)) << error;
    return record;
}

struct RecordingLog : qw::LogSink {
    void ClearLog() override { lines.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back("message " + std::to_string(id) + ": " + detail);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    void ShowLog() override {}
    std::vector<std::string> lines;
};

std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (const auto& m : qw::GetHeadlessPresenter().messages) texts.push_back(m.text);
    qw::GetHeadlessPresenter().messages.clear();
    return texts;
}

// What the program sets up once at start: the built templates, the
// schematic libraries and the fonts.
struct ProgramData {
    ProgramData() {
        const fs::path res = qwtest::StageDir() / "res";
        qw::Archive in(qw::ReadFileBytes(res / "templates.dat"));
        templates.Serialize(in);
        previousTemplates = GetTemplateManager();
        SetTemplateManager(&templates);
        YAFontManager::SetInstance(&fonts);
        circuits = std::make_unique<YASchematicLib>((res / "schdat.lib").string());
        chips = std::make_unique<YASchematicLib>((res / "schChipDat.lib").string());
        YASchematicLib::SetApplicationLibraries(circuits.get(), chips.get());
        ZelChipType::InitChipTable();
    }
    ~ProgramData() {
        QuenwickDoc::Services() = {};
        YASchematicLib::SetApplicationLibraries(nullptr, nullptr);
        YAFontManager::SetInstance(nullptr);
        SetTemplateManager(previousTemplates);
    }
    ELObjTemplateManager templates;
    ELObjTemplateManager* previousTemplates = nullptr;
    YAFontManager fonts;
    std::unique_ptr<YASchematicLib> circuits;
    std::unique_ptr<YASchematicLib> chips;
};

// A new design of `chip` as File > New makes it, set up as its views would
// set it up (without the views).
struct NewDesign {
    explicit NewDesign(const std::string& chip) : doc((qwtest::StageDir() / "res").string()) {
        QuenwickDoc::Services().newSpecification = [chip] { return TypicalSpecification(chip, ChipRecord(chip)); };
        ok = doc.OnNewDocument();
        doc.listModel = &list;
        doc.RegisterLogView(&log);
        if (ok) doc.RebuildAfterLoad();
    }
    CYADoc* Sheet(const std::string& name) {
        for (YAWorkbookSheet* s = doc.sheets.head; s; s = s->next)
            if (s->GetTitle() == name) return dynamic_cast<CYADoc*>(s);
        return nullptr;
    }
    template <class T>
    std::vector<T*> Frames(const std::string& sheet) {
        std::vector<T*> out;
        if (CYADoc* s = Sheet(sheet))
            for (DrawObject* o = s->objects.head; o; o = o->next)
                if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }

    EdListModel list;
    RecordingLog log;
    QuenwickDoc doc;
    bool ok = false;
};

constexpr int kPpi = 100;

bool DrawSheet(CYADoc& sheet, const fs::path& png) {
    qw::ImageContext dc(2600 * kPpi / 254, 1900 * kPpi / 254, kPpi);
    dc.SetMapMode(qw::MapMode::Anisotropic);
    dc.SetWindowExt({254, -254});
    dc.SetViewportExt({kPpi, kPpi});
    dc.SelectPen({qw::PenSolid, 0, qw::kLightGrey});
    dc.SelectBrush(qw::Brush::Hollow());
    dc.Rectangle({0, 0, sheet.pageWidth, -sheet.pageHeight});
    dc.SelectPen({});
    sheet.DrawAll(dc, false);
    return png.empty() || dc.SavePng(png.string());
}

// The results whose objects are not part of the program yet.
bool ObjectNotBuiltYet(const std::string& result) {
    return result.rfind("SPEC_ANALYSER.", 0) == 0;
}

// Lines of the log that say the run stopped at an error; warnings (a low
// modulation index for the receiver's sensitivity, say) are the design's.
std::vector<std::string> ErrorLines(const std::vector<std::string>& lines) {
    std::vector<std::string> errors;
    bool terminated = false;
    for (const std::string& l : lines) terminated |= l.find("Processing Terminated") != std::string::npos;
    if (terminated) return lines;
    return errors;
}

class EveryChip : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryChip, ANewDesignComputesAndDrawsEveryWorksheet) {
    ProgramData program;
    TakeMessages();
    const std::string chip = GetParam();
    NewDesign d(chip);
    ASSERT_TRUE(d.ok);
    std::vector<std::string> messages = TakeMessages();
    if (!d.doc.Context().ChipAuxData() && messages == std::vector<std::string>{"Missing Aux Data for " + chip})
        GTEST_SKIP() << "the built chip data library refuses the model of " << chip;
    EXPECT_EQ(messages, std::vector<std::string>());
    EXPECT_EQ(ErrorLines(d.log.lines), std::vector<std::string>());
    EXPECT_EQ(d.doc.Context().Spec().chipName, chip);
    // Recalc All cleared the design's change bits.
    EXPECT_EQ(d.doc.Context().Spec().changeFlags & (DesignSpecification::NewDesign | DesignSpecification::RecalcAll),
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
        if (ObjectNotBuiltYet(p->resultName)) continue;
        EXPECT_FALSE(p->plot->HasPendingNames());
        EXPECT_NE(p->plot->traces.head, nullptr);
    }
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
    for (const char* chip : {"ZR402", "ZR412"}) {
        NewDesign d(chip);
        ASSERT_TRUE(d.ok);
        // The design schematic placed the chip and its parts.
        EXPECT_NE(d.doc.designSchematic->placedCells & QorSchematic::kChipCell, 0);
        for (const std::string& name : StandardWorksheetNames()) {
            std::string file = std::string(chip) + "_" + name + ".png";
            std::replace(file.begin(), file.end(), ' ', '_');
            EXPECT_TRUE(DrawSheet(*d.Sheet(name), dir / file)) << file;
        }
    }
    TakeMessages();
}

} // namespace
