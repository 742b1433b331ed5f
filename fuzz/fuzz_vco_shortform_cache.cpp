// Bytes as the short-form cache (".sfm") beside a VCO library: the summaries
// it yields must store and read back to the same bytes.

#include "fuzz_round_trip.h"
#include "fuzz_support.h"
#include "pll/vco_library.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
    static const fs::path folder = [] {
        fs::path f = fuzz::ScratchFolder() / "vco";
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A library without models, so that a cache that does not read costs a
    // short compile; the cache is written after it and so counts as current.
    static const char kLibrary[] = "// no models\n";
    fuzz::WriteBytes(Folder() / "Fuzz.lib", reinterpret_cast<const std::uint8_t*>(kLibrary),
                     sizeof kLibrary - 1);
    fuzz::WriteBytes(Folder() / "Fuzz.sfm", data, size);
    VCOLibraryFolder folder(Folder());
    for (VCOShortform& s : folder.ReadShortforms("Fuzz")) {
        FUZZ_CHECK(s.libraryTitle == "Fuzz");
        fuzz::CheckRoundTrip(s);
    }
    return 0;
}
