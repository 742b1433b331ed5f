#pragma once
// Where a test finds the source tree (authored data) and the build's stage tree
// (generated libraries, review pictures). The build compiles both paths in; an
// environment variable of the same name overrides them.

#include "qw_test_paths_config.h"

#include <cstdlib>
#include <filesystem>

namespace qwtest {

inline std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("QW_SOURCE_DIR"); dir && *dir) return dir;
    return QW_TEST_SOURCE_DIR;
}

inline std::filesystem::path StageDir() {
    if (const char* dir = std::getenv("QW_STAGE_DIR"); dir && *dir) return dir;
    return QW_TEST_STAGE_DIR;
}

// build/review/<topic>/, created on demand: pictures written there are for people.
inline std::filesystem::path ReviewDir(const char* topic) {
    std::filesystem::path dir = StageDir().parent_path() / "review" / topic;
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace qwtest
