#pragma once
// Designs as the document makes them, for the design-file tests, the
// design-file fuzz target's seeds and the opening benchmark: a document with
// its design context and every model object registered on it, the program's
// templates from the stage tree, and a specification for each of the 13 chips
// at a band it is made for, made current and recalculated.
//
// Takes the source and stage folders as arguments so that programs without
// the test framework can use it.

#include "design/design_context.h"
#include "design/design_file.h"
#include "design/design_models.h"
#include "elements/app_folders.h"
#include "elements/el_object.h"
#include "elements/object_templates.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "pll/modulation_codes.h"
#include "support/fake_design_context.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace designfile {

struct ChipBand {
    const char* chip;
    double lower, upper; // Hz; 25 kHz channels
    double crystal;      // Hz
    int modulation;      // a code the chip lists
};

// The 433 MHz and 868 MHz short-range bands and the 915 MHz band, each inside
// the chip's own range; the modulations vary so that the hand-off and the
// records see ASK, FSK, GFSK and GOOK designs.
inline const ChipBand kChips[] = {
    {"ZR401", 433.05e6, 434.79e6, 10e6, ModulationCode::FSK},
    {"ZR402", 868.0e6, 868.6e6, 10e6, ModulationCode::ASK},
    {"ZR403", 433.05e6, 434.79e6, 10e6, ModulationCode::FSK},
    {"ZR404", 902.0e6, 928.0e6, 10e6, ModulationCode::FSK},
    {"ZR411", 433.05e6, 434.79e6, 10e6, ModulationCode::FSK},
    {"ZR411_1", 868.0e6, 868.6e6, 10e6, ModulationCode::ASK},
    {"ZR412", 433.05e6, 434.79e6, 10e6, ModulationCode::GFSK},
    {"ZR412-N", 868.0e6, 868.6e6, 10e6, ModulationCode::FSK},
    {"ZR412-V", 902.0e6, 928.0e6, 10e6, ModulationCode::FSK},
    {"ZR413", 433.05e6, 434.79e6, 10e6, ModulationCode::FSK},
    {"ZR414", 868.0e6, 868.6e6, 26e6, ModulationCode::FSK},
    {"ZR415", 433.05e6, 434.79e6, 10e6, ModulationCode::FSK},
    {"ZR421", 868.0e6, 868.6e6, 10e6, ModulationCode::FSK},
};

inline const ChipBand* FindChip(const std::string& name) {
    for (const ChipBand& c : kChips)
        if (name == c.chip) return &c;
    return nullptr;
}

// The program's templates, read once from the stage tree and installed as the
// application's template manager.
// The resource folder is set only while the templates are read: the design
// context is given the aux-data library's full path.
inline bool InstallTemplates(const std::filesystem::path& stageDir) {
    static ELObjTemplateManager templates;
    static bool loaded = false;
    ZelChipType::InitChipTable();
    if (!loaded) {
        const std::string before = GetAppFolder(AppFolderRes);
        SetAppFolder(AppFolderRes, (stageDir / "res").string());
        loaded = templates.LoadFile() == 1;
        SetAppFolder(AppFolderRes, before);
    }
    SetTemplateManager(&templates);
    return loaded;
}

// A specification for the chip, as the new-design wizard leaves it: chip and
// its record, band and channels, crystal, data rate and modulation.
inline std::unique_ptr<DesignSpecification>
MakeSpec(const ChipBand& c, const std::filesystem::path& sourceDir, std::string& error) {
    auto spec = std::make_unique<DesignSpecification>();
    spec->SetChipName(c.chip);
    spec->chipRecord = std::make_unique<SynthChipContext>();
    if (!LoadChipSource(sourceDir / "data" / "chips" / (std::string(c.chip) + ".chip"), *spec->chipRecord,
                        error))
        return nullptr;
    const double width = 25e3;
    const int n = static_cast<int>(std::floor((c.upper - c.lower) / width + 0.5));
    spec->templateName = "";
    spec->bandLower = c.lower;
    spec->bandUpper = c.upper;
    spec->channelWidth = spec->channelSpacing = width;
    spec->firstChannel = c.lower + width / 2;
    spec->lastChannel = (n - 1) * width + spec->firstChannel;
    spec->modulation = c.modulation;
    spec->modulationFamily = DesignSpecification::FamilyOf(c.modulation, 0);
    spec->dataRate = 9600;
    spec->changeFlags = DesignSpecification::NewDesign;
    spec->designFlags |= DesignSpecification::CrystalSpecified;
    if (spec->IsTransmitterChip()) spec->designFlags |= DesignSpecification::TransmitterOnly;
    spec->crystalFrequency = c.crystal;
    spec->optionPdFrequency = c.crystal;
    spec->vcoMultiplier = spec->chipCode == ChipCode::ZR412_V ? 2 : 1;
    spec->fracModulus = std::max(1, static_cast<int>(spec->chipRecord->modulus.value));
    spec->loopFilterType = spec->chipCode == ChipCode::ZR414 ? 3 : 1;
    if (!spec->chipRecord->integratedVCO) {
        // A chip without a VCO of its own: a custom external VCO covering
        // the band with margin, 10 MHz/V, at the band's centre at 2.5 V (the
        // middle of the pump's 0 to 5 V).
        spec->designFlags |= DesignSpecification::ExternalVco;
        spec->vcoSource = 1;
        VCOContext& vco = *spec->customVco;
        vco.tuningLaw = VCOContext::KvLaw;
        vco.Fmin.SetValue(c.lower * 0.95);
        vco.Fmax.SetValue(c.upper * 1.05);
        vco.Kv.SetValue(10e6);
        vco.F0.SetValue((c.lower + c.upper) / 2 * spec->vcoMultiplier);
        vco.V0.SetValue(2.5);
        spec->customKv = 10e6;
    }
    return spec;
}

// The log of the rig's recalculations: every message and line of the last run.
struct RigLog : qw::LogSink {
    void ClearLog() override { lines.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back("message " + std::to_string(id) + detail);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    void ShowLog() override {}
    std::vector<std::string> lines;
};

// One open design: the document, its context and its model objects.
struct DesignRig {
    // `analyserThreaded` false: the analyser adds frames only when asked
    // (worker.RunFrames), on the calling thread.
    explicit DesignRig(const std::filesystem::path& stageDir, bool analyserThreaded = true)
        : context(&doc.owner, (stageDir / "res" / "auxData.ldr").string()) {
        DesignModelServices services;
        services.libraryFolder = (stageDir / "res").string();
        services.analyserThreaded = analyserThreaded;
        models = CreateDesignModels(&doc.owner, context, nullptr, nullptr, services);
        // The readings between the objects, as the document fills them: without
        // them the loop analysis has no loop and Recalc All stops at its check.
        WireDesignModels(*models, context, {});
        context.LinkModelObjects();
        doc.manager.logView = &log;
    }
    ~DesignRig() {
        doc.manager.logView = nullptr;
        models.reset();
    }
    DesignRig(const DesignRig&) = delete;
    DesignRig& operator=(const DesignRig&) = delete;

    // A new design of the chip, made current, its parameter states settled as
    // the document settles them, and recalculated; false with the reason when
    // the chip's source or its plan fails, or the recalculation leaves an error.
    bool NewDesign(const ChipBand& chip, const std::filesystem::path& sourceDir, std::string& error) {
        auto spec = MakeSpec(chip, sourceDir, error);
        if (!spec) return false;
        context.SetPending(std::move(spec));
        if (context.ApplySpecification(1) != 1) {
            error = "the design record was not made current";
            return false;
        }
        models->SettleParameterStates();
        context.RequestRecalcAll();
        error = Errors();
        return error.empty();
    }

    // What the last recalculation left wrong: a run that stopped, objects in
    // the error set, or a full run still pending; empty for a working design.
    std::string Errors() const {
        std::string what;
        const bool stopped = std::any_of(log.lines.begin(), log.lines.end(), [](const std::string& l) {
            return l.find("Processing Terminated") != std::string::npos;
        });
        if (stopped || !doc.manager.ErrorSources().empty() || doc.manager.fullRunPending) {
            what = "the recalculation left errors:";
            for (const std::string& l : log.lines) what += "\n" + l;
        }
        return what;
    }

    qwtest::FakeDesignDocument doc;
    RigLog log;
    QorDesignContext context;
    std::unique_ptr<DesignModels> models;
};

} // namespace designfile
