// Opening a saved design as the program opens a ".qor" file, for the design
// of each chip: one iteration makes a design document, reads the file into
// it, builds its parameter groups, task pages and worksheets and runs Recalc
// All (the loop analysis, the transient simulation, the link models and the
// spectrum analyser's re-plan with the first frame it adds itself, its
// averaging thread started), then closes the document, which stops and joins
// that thread. The designs are the chips' typical new designs, saved once.
// An iteration in which the transient simulation or the analyser's first
// frame did not happen is reported as an error, so every figure includes
// them (the chip with the integrated loop filter has no transient run).
//
// Reads the chips' sources from the source tree and the templates, libraries
// and aux data from the stage tree (QW_SOURCE_DIR and QW_STAGE_DIR override them).

#include "design/design_document.h"
#include "design/design_file.h"
#include "design/design_file_fixture.h"
#include "drawing/font_manager.h"
#include "drawing/schematic_library.h"
#include "framework/param_list.h"
#include "framework/recalc_services.h"
#include "link/spectrum_analyser.h"
#include "pll/chip_record.h"
#include "pll/time_domain.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace {

namespace fs = std::filesystem;

fs::path Dir(const char* variable, const char* built) {
    const char* dir = std::getenv(variable);
    return dir && *dir ? fs::path(dir) : fs::path(built);
}

const fs::path& SourceDir() {
    static const fs::path dir = Dir("QW_SOURCE_DIR", QW_BENCH_SOURCE_DIR);
    return dir;
}
const fs::path& StageDir() {
    static const fs::path dir = Dir("QW_STAGE_DIR", QW_BENCH_STAGE_DIR);
    return dir;
}

// The run's log, to say why a run stopped.
struct KeptLog : qw::LogSink {
    void ClearLog() override { lines.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back(std::to_string(id) + ":" + detail);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    void ShowLog() override {}
    std::vector<std::string> lines;
};

// What the program sets up once at start: templates, schematic libraries,
// fonts and the document's design-file services.
void SetUpProgram() {
    static bool done = false;
    if (done) return;
    done = true;
    designfile::InstallTemplates(StageDir());
    static YAFontManager fonts;
    YAFontManager::SetInstance(&fonts);
    static YASchematicLib circuits((StageDir() / "res" / "schdat.lib").string());
    static YASchematicLib chips((StageDir() / "res" / "schChipDat.lib").string());
    YASchematicLib::SetApplicationLibraries(&circuits, &chips);
    QuenwickDoc::Services().saveDesignFile = SaveDesignFile;
    QuenwickDoc::Services().loadDesignFile = LoadDesignFile;
}

std::string ResFolder() {
    return (StageDir() / "res").string();
}

// The chip's typical new design, saved once; empty with `error` set when it
// could not be made.
std::string SavedDesign(const std::string& chip, std::string& error) {
    static std::map<std::string, std::string> saved;
    auto it = saved.find(chip);
    if (it != saved.end()) return it->second;
    SetUpProgram();
    const fs::path source = SourceDir() / "data" / "chips" / (chip + ".chip");
    QuenwickDoc::Services().newSpecification = [chip, source]() -> std::unique_ptr<DesignSpecification> {
        auto record = std::make_unique<SynthChipContext>();
        std::string why;
        if (!LoadChipSource(source, *record, why)) return nullptr;
        return TypicalSpecification(chip, std::move(record));
    };
    // The parameter list the window gives every document.
    EdListModel list;
    QuenwickDoc doc(ResFolder());
    doc.listModel = &list;
    if (!doc.OnNewDocument()) {
        error = "no new design of " + chip;
        return {};
    }
    doc.RebuildAfterLoad();
    const fs::path path = fs::temp_directory_path() / ("qw_bench_" + chip + ".qor");
    if (!SaveDesignFile(path.string(), doc.Context(), error)) return {};
    return saved[chip] = path.string();
}

const char* const kChips[] = {"ZR401",   "ZR402",   "ZR403", "ZR404", "ZR411", "ZR411_1", "ZR412",
                              "ZR412-N", "ZR412-V", "ZR413", "ZR414", "ZR415", "ZR421"};

void BM_OpenAndRecalcAll(benchmark::State& state) {
    const std::string chip = kChips[state.range(0)];
    std::string error;
    const std::string path = SavedDesign(chip, error);
    state.SetLabel(chip);
    if (path.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        EdListModel list;
        KeptLog log;
        QuenwickDoc doc(ResFolder());
        doc.listModel = &list;
        doc.RegisterLogView(&log);
        if (!doc.OnOpenDocument(path)) {
            state.SkipWithError("the saved design did not open");
            break;
        }
        doc.RebuildAfterLoad(); // the worksheets and Recalc All
        DesignModels& m = doc.Models();
        // A transient run publishes more than the ten points of the
        // placeholder curve; the chip with the integrated filter has none.
        const std::size_t points = m.timeDomain ? m.timeDomain->Traces().time.size() : 0;
        int frames = 0;
        if (ELOSpectrumAnalyser* a = m.spectrumAnalyser.get()) {
            std::lock_guard<std::mutex> guard(a->worker.lock);
            frames = a->worker.framesDone;
        }
        if ((points <= 10 && chip != "ZR414") || frames < 1) {
            const std::string why =
                "Recalc All ran without the transient simulation or the analyser's first frame (" +
                std::to_string(points) + " transient points, " + std::to_string(frames) + " frames)" +
                (log.lines.empty() ? std::string() : "; log: " + log.lines[0]);
            state.SkipWithError(why.c_str());
            break;
        }
        state.counters["transient_points"] = static_cast<double>(points);
    }
}

} // namespace

BENCHMARK(BM_OpenAndRecalcAll)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);
