// Writes designs of several chips, as a new design leaves them, for the
// design-file fuzz target's corpus.
//
//   make_design_seeds <source folder> <stage folder> <corpus folder>

#include "design/design_file_fixture.h"
#include "link/spectrum_analyser.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_design_seeds <source folder> <stage folder> <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path source = argv[1], stage = argv[2], corpus = argv[3];
    std::filesystem::create_directories(corpus);
    designfile::InstallTemplates(stage);
    int written = 0;
    for (const char* chip : {"ZR401", "ZR403", "ZR411", "ZR412", "ZR413", "ZR414", "ZR421"}) {
        designfile::DesignRig rig(stage);
        std::string error;
        std::vector<std::uint8_t> bytes;
        if (!rig.NewDesign(*designfile::FindChip(chip), source, error) ||
            !SaveDesignBytes(rig.context, bytes, error)) {
            std::fprintf(stderr, "%s: %s\n", chip, error.c_str());
            continue;
        }
        auto write = [&](const std::string& name) {
            std::ofstream(corpus / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            ++written;
        };
        write(std::string(chip) + ".qor");
        // The analyser with a preset test and its mask applied: the record
        // whose loading applies them again.
        ELOSpectrumAnalyser* analyser = rig.models->spectrumAnalyser.get();
        if (analyser && analyser->presetTest.SelectText("Adjacent channel power 25 kHz", 1)) {
            analyser->ApplyPreset();
            if (SaveDesignBytes(rig.context, bytes, error)) write(std::string(chip) + "_preset.qor");
        }
    }
    std::printf("%d design seeds\n", written);
    return written > 0 ? 0 : 1;
}
