#pragma once
// A copy of the shipped VCO libraries in a folder of the test's own: the
// selector writes its short-form caches beside the libraries.

#include "../elements/elements_test_support.h"
#include "../support/test_paths.h"
#include "pll/vco_library.h"

#include <filesystem>

namespace plltest {

struct ShippedVcoFolder {
    ShippedVcoFolder() {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(qwtest::SourceDir() / "data" / "vco"))
            fs::copy_file(entry.path(), fs::path(temp.Path()) / entry.path().filename());
    }
    qwtest::TempFolder temp;
    VCOLibraryFolder folder{temp.Path()};
};

} // namespace plltest
