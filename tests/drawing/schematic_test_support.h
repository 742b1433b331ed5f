#pragma once
// Where the tests find the schematic libraries that the build puts into the
// stage tree (res/schdat.lib and res/schChipDat.lib).

#include "qw_test_paths_config.h"

#include <cstdlib>
#include <filesystem>

namespace drawtest {

inline std::filesystem::path StageDir() {
    const char* stage = std::getenv("QW_STAGE_DIR");
    if (stage && *stage) return stage;
#ifdef QW_TEST_STAGE_DIR
    return QW_TEST_STAGE_DIR;
#else
    return std::filesystem::current_path() / "stage";
#endif
}

inline std::filesystem::path CircuitLibraryPath() {
    return StageDir() / "res" / "schdat.lib";
}

inline std::filesystem::path ChipLibraryPath() {
    return StageDir() / "res" / "schChipDat.lib";
}

} // namespace drawtest
