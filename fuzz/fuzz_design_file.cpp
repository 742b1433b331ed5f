// Bytes through the whole opening of a design: the header, the design's own
// records and every model object's record, into a document whose model
// objects all exist, as the program opens a ".qor" file. A design that opens
// must save, open again and save to the same bytes.
//
// The templates and the chips' aux data come from the stage tree beside the
// fuzz folder (build-fuzz/stage), or from QW_STAGE_DIR.

#include "design/design_file_fixture.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::filesystem::path g_stage;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    if (const char* dir = std::getenv("QW_STAGE_DIR"); dir && *dir)
        g_stage = dir;
    else
        g_stage = std::filesystem::absolute((*argv)[0]).parent_path().parent_path() / "stage";
    designfile::InstallTemplates(g_stage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> first;
    {
        designfile::DesignRig rig(g_stage);
        std::string error;
        if (!LoadDesignBytes(std::vector<std::uint8_t>(data, data + size), "fuzz.qor", rig.context, error)) {
            FUZZ_CHECK(!error.empty());
            return 0;
        }
        FUZZ_CHECK(SaveDesignBytes(rig.context, first, error));
    }
    designfile::DesignRig again(g_stage);
    std::string error;
    FUZZ_CHECK(LoadDesignBytes(first, "stored.qor", again.context, error));
    std::vector<std::uint8_t> second;
    FUZZ_CHECK(SaveDesignBytes(again.context, second, error));
    FUZZ_CHECK(second == first);
    return 0;
}
