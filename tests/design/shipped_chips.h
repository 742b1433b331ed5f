#pragma once
// The chips of the shipped library, read from their sources (the library the
// build makes holds exactly these records), in file-name order; read once.

#include "design/wizard_pages.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace designtest {

inline const WizardChipCatalogue& ShippedChips() {
    static const WizardChipCatalogue catalogue = [] {
        namespace fs = std::filesystem;
        WizardChipCatalogue c;
        ZelChipType::InitChipTable();
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(qwtest::SourceDir() / "data" / "chips"))
            if (entry.path().extension() == ".chip") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            SynthChipContext chip;
            std::string error;
            EXPECT_TRUE(LoadChipSource(file, chip, error)) << error;
            c.chips.push_back(std::move(chip));
        }
        return c;
    }();
    return catalogue;
}

} // namespace designtest
