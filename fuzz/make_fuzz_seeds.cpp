// Writes the seeds of the fuzz targets whose inputs the build does not ship
// as files of their own: chip and VCO records in their archive form, chip
// libraries enciphered with the test key, and the short-form caches.
//
//   make_fuzz_seeds <source folder> <corpus folder>
//
// The chip records come from the readable chip sources, the VCO records and
// caches from the VCO libraries, all under the source folder's data/.

#include "elements/chip_library.h"
#include "elements/chip_library_writer.h"
#include "fuzz_support.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "pll/chip_library_codec.h"
#include "pll/chip_record.h"
#include "pll/chip_source.h"
#include "pll/chip_table.h"
#include "pll/vco_library.h"
#include "pll/vco_record.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Creates the target folder if needed and writes one seed. With withMode set, the single mode byte
// comes before the bytes, so library seeds start with 0, 1 or 2 (enciphered library, plain
// payloads, cache). Record seeds carry no prefix.
void Put(const fs::path& folder, const std::string& name, std::uint8_t mode, bool withMode,
         const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(folder);
    std::vector<std::uint8_t> out;
    if (withMode) out.push_back(mode);
    out.insert(out.end(), bytes.begin(), bytes.end());
    fuzz::WriteBytes(folder / name, out.data(), out.size());
}

// Lists only the folder's direct entries whose extension matches, dot included as path::extension
// returns it (e.g. ".chip"). The list is sorted so the seed order does not depend on directory
// iteration order, and neither do the chips that fill the one- and two-chip libraries. A missing
// folder throws filesystem_error, which main catches.
std::vector<fs::path> Files(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Exits with 2 on a wrong argument count, 1 on any failed load, build or thrown exception, and 0
// when every seed was written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <source folder> <corpus folder>\n");
        return 2;
    }
    const fs::path data = fs::path(argv[1]) / "data";
    const fs::path corpus = argv[2];
    try {
        ZelChipType::InitChipTable();
        std::vector<std::string> names;
        std::vector<std::vector<std::uint8_t>> payloads;
        // Each chip source gives one record seed named after its file stem. Its chip name and
        // serialised bytes are also kept, paired by index in names and payloads, for the libraries
        // built below.
        for (const fs::path& source : Files(data / "chips", ".chip")) {
            SynthChipContext chip;
            std::string error;
            if (!LoadChipSource(source, chip, error)) {
                std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
                return 1;
            }
            qw::Archive ar;
            chip.Serialize(ar);
            Put(corpus / "fuzz_chip_record", source.stem().string(), 0, false, ar.Bytes());
            names.push_back(chip.chipName);
            payloads.push_back(ar.Bytes());
        }

        // Libraries of one, two and all chips, as files and as payloads.
        for (std::size_t n : {std::size_t(1), std::size_t(2), payloads.size()}) {
            // A fresh writer for each size, all enciphered with the same test key that the
            // reader's public half below belongs to.
            ChipLibraryWriter writer(fuzz::TestEncipherKey());
            std::string error;
            // The first n names in sorted file order; with five chip sources the sizes are 1, 2
            // and 5.
            const std::vector<std::string> listed(names.begin(), names.begin() + static_cast<long>(n));
            // The directory is set first, then the chips in the same order as listed. ok
            // short-circuits the loop, so the first failure's text stays in error for the report.
            bool ok = writer.SetDirectory(listed, error);
            for (std::size_t i = 0; ok && i < n; ++i) ok = writer.AddChip(payloads[i], error);
            if (!ok) {
                std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
                return 1;
            }
            const std::string suffix = std::to_string(n);
            Put(corpus / "fuzz_chip_library", "library-" + suffix, 0, true, writer.Bytes());
            qw::Archive directory;
            directory.WriteStringList(listed);
            std::vector<std::uint8_t> plain = directory.Bytes();
            // The plain seed is the directory's string list followed by at most two chips, each
            // prefixed by the four bytes "CHP|". This keeps even the all-chips seed small.
            for (std::size_t i = 0; i < n && i < 2; ++i) {
                const std::string separator = "CHP|";
                plain.insert(plain.end(), separator.begin(), separator.end());
                plain.insert(plain.end(), payloads[i].begin(), payloads[i].end());
            }
            Put(corpus / "fuzz_chip_library", "payloads-" + suffix, 1, true, plain);

            // Its short-form cache, built by the reader.
            const fs::path scratch = fuzz::ScratchFolder() / ("chips-" + suffix);
            fs::create_directories(scratch);
            // The file names Seed.lib and Seed.sfm go with the baseName "Seed" given to the
            // reader, which works in its own scratch folder per size.
            const std::vector<std::uint8_t> file = writer.Bytes();
            fuzz::WriteBytes(scratch / "Seed.lib", file.data(), file.size());
            // The reader gets only the public half of the key the writer enciphered with.
            EncChipLibManager library(PublicHalf(fuzz::TestEncipherKey()), &SynthChipCodec());
            library.baseName = "Seed";
            library.chipFolder = scratch;
            if (!library.RebuildShortformCache()) {
                std::fprintf(stderr, "make_fuzz_seeds: the chip short-form cache was not built\n");
                return 1;
            }
            // The cache is read back with a cap of 64 << 20 bytes (64 MiB).
            Put(corpus / "fuzz_chip_library", "cache-" + suffix, 2, true,
                qw::ReadFileBytes(scratch / "Seed.sfm", 64u << 20));
        }

        // VCO records and caches from the VCO libraries.
        const fs::path vcoFolder = fuzz::ScratchFolder() / "vco";
        fs::create_directories(vcoFolder);
        // Each VCO library is copied into the scratch folder before it is opened, so the cache
        // CompileLibrary writes is read from there and the source data is left as it was.
        for (const fs::path& source : Files(data / "vco", ".lib")) {
            const fs::path copy = vcoFolder / source.filename();
            fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
            VCOLibManager library;
            library.Open(copy.string());
            // Records are read only while the library reports itself indexed. A model that fails
            // to read is skipped, not fatal, and the seed keeps its index in the name, e.g.
            // "name-3" even when model 2 was skipped.
            for (int i = 0; library.indexed && i < library.count; ++i) {
                VCOContext record;
                const std::string& name = library.names[static_cast<std::size_t>(i)];
                if (!VCOLibManager::ReadModel(name, library, record)) continue;
                qw::Archive ar;
                record.Serialize(ar);
                Put(corpus / "fuzz_vco_record", source.stem().string() + "-" + std::to_string(i), 0, false,
                    ar.Bytes());
            }
            // Compiles the library just copied, by its stem, into the same scratch folder; its
            // .sfm becomes that library's cache seed.
            VCOLibraryFolder folder(vcoFolder);
            const std::string title = source.stem().string();
            if (!folder.CompileLibrary(title)) {
                std::fprintf(stderr, "make_fuzz_seeds: the cache of %s was not written\n", title.c_str());
                return 1;
            }
            Put(corpus / "fuzz_vco_shortform_cache", title, 0, false,
                qw::ReadFileBytes(vcoFolder / (title + ".sfm"), 64u << 20));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
