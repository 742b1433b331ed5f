// Opening a saved design and recalculating everything, as the program does
// when a ".qor" file is opened, for the design of each chip (the lightest is
// a transmitter, the heaviest a transceiver with the receiver models).
//
// Reads the chips' sources from the source tree and the templates and aux
// data from the stage tree (QW_SOURCE_DIR and QW_STAGE_DIR override them).

#include "design/design_file_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>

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

// The saved design of the chip, written once; empty with `error` set when it
// could not be made.
std::string SavedDesign(const designfile::ChipBand& chip, std::string& error) {
    static std::map<std::string, std::string> saved;
    auto it = saved.find(chip.chip);
    if (it != saved.end()) return it->second;
    designfile::InstallTemplates(StageDir());
    const fs::path path = fs::temp_directory_path() / ("qw_bench_" + std::string(chip.chip) + ".qor");
    designfile::DesignRig rig(StageDir());
    if (!rig.NewDesign(chip, SourceDir(), error) || !SaveDesignFile(path.string(), rig.context, error))
        return {};
    return saved[chip.chip] = path.string();
}

void BM_OpenAndRecalcAll(benchmark::State& state) {
    const designfile::ChipBand& chip = designfile::kChips[state.range(0)];
    std::string error;
    const std::string path = SavedDesign(chip, error);
    state.SetLabel(chip.chip);
    if (path.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        designfile::DesignRig rig(StageDir());
        if (!LoadDesignFile(path, rig.context, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        rig.context.RequestRecalcAll();
        benchmark::DoNotOptimize(rig.context.Plan().pdFrequency);
    }
}

} // namespace

BENCHMARK(BM_OpenAndRecalcAll)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);
