#pragma once
// A new design as File > New makes it, set up as its views would set it up
// but without them: the program's data loaded once (templates, schematic
// libraries, fonts), the chip's typical design record, a parameter list and a
// log that records every line.

#include "design/design_document.h"
#include "drawing/font_manager.h"
#include "drawing/schematic_library.h"
#include "drawing/worksheet.h"
#include "elements/object_templates.h"
#include "framework/param_list.h"
#include "framework/recalc_services.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "pll/design_spec.h"
#include "pll/vco_library.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace designtest {

namespace fs = std::filesystem;

inline std::unique_ptr<SynthChipContext> ChipRecord(const std::string& chip) {
    auto record = std::make_unique<SynthChipContext>();
    std::string error;
    EXPECT_TRUE(LoadChipSource(qwtest::SourceDir() / "data" / "chips" / (chip + ".chip"), *record, error))
        << error;
    return record;
}

// A VCO of the shipped libraries, or null.
inline std::shared_ptr<VCOContext> LibraryVco(const std::string& model) {
    VCOLibManager library;
    if (library.Open((qwtest::SourceDir() / "data" / "vco" / "HalvardRF.lib").string()) != 1) return nullptr;
    auto record = std::make_shared<VCOContext>();
    if (VCOLibManager::ReadModel(model, library, *record) != 1) return nullptr;
    return record;
}

// Makes the design record drive the library VCO `record`, the model `model`
// of the shipped libraries, as the wizard's VCO page does.
inline void UseLibraryVco(DesignSpecification& spec, const std::string& model, const VCOContext& record) {
    spec.designFlags |= DesignSpecification::ExternalVco;
    spec.vcoSource = 0;
    spec.vcoModelName = model;
    spec.vcoLibraryName = "HalvardRF";
    spec.libraryVco = std::make_unique<VCOContext>(record);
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

inline std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (const auto& m : qw::GetHeadlessPresenter().messages) texts.push_back(m.text);
    qw::GetHeadlessPresenter().messages.clear();
    return texts;
}

// What the program sets up once at start: the built templates, the
// schematic libraries and the fonts.
struct ProgramData {
    ProgramData() {
        const std::filesystem::path res = qwtest::StageDir() / "res";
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
    // `loopFilterType`: the filter the user chose instead of the typical one.
    explicit NewDesign(const std::string& chip, bool withList = true, int loopFilterType = 0)
        : NewDesign(
              [chip, loopFilterType] {
                  auto spec = TypicalSpecification(chip, ChipRecord(chip));
                  if (spec && loopFilterType) spec->loopFilterType = loopFilterType;
                  return spec;
              },
              withList) {}
    // A new design of the record `specification` hands over (as the wizard's
    // Finish does); null refuses the new design.
    explicit NewDesign(std::function<std::unique_ptr<DesignSpecification>()> specification,
                       bool withList = true)
        : doc((qwtest::StageDir() / "res").string()) {
        QuenwickDoc::Services().newSpecification = std::move(specification);
        ok = doc.OnNewDocument();
        if (withList) doc.listModel = &list;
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

// The whole log, to show with a failure, when it says the run stopped at an
// error; nothing otherwise: warnings (a low modulation index for the
// receiver's sensitivity, say) are the design's.
inline std::vector<std::string> ErrorLines(const std::vector<std::string>& lines) {
    const bool terminated = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Processing Terminated") != std::string::npos;
    });
    return terminated ? lines : std::vector<std::string>();
}

} // namespace designtest
