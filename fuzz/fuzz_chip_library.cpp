// The enciphered chip library and its short-form cache. The first byte of the
// input chooses what the rest is:
//   0: the library file itself (framing, directory and record lookup);
//   1: deciphered payloads, the directory first, separated by "CHP|"; they are
//      enciphered with the test key and framed, so that the reader gets past
//      the decipher to the directory and the chip records, and builds and
//      reads back the short-form cache;
//   2: the short-form cache (".sfm") beside a library without chips.

#include "elements/chip_library.h"
#include "elements/chip_library_writer.h"
#include "fuzz_check.h"
#include "fuzz_support.h"
#include "pll/chip_library_codec.h"
#include "pll/chip_record.h"
#include "pll/chip_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
    static const fs::path folder = [] {
        fs::path f = fuzz::ScratchFolder() / "chips";
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

void ReadLibrary(bool listChips) {
    EncChipLibManager library(PublicHalf(fuzz::TestEncipherKey()), &SynthChipCodec());
    library.baseName = "Fuzz";
    library.chipFolder = Folder();
    library.loaded = library.LoadDirectory();
    // A long directory is cut short: every record lookup reads and deciphers
    // again, which sets the pace of this target.
    const std::size_t names = std::min<std::size_t>(library.chipNames.size(), 3);
    for (std::size_t i = 0; i < names; ++i) {
        SynthChipContext chip;
        library.LoadChipRecord(library.chipNames[i], chip);
    }
    if (listChips && library.chipNames.size() <= 3) {
        std::error_code ec;
        fs::remove(Folder() / "Fuzz.sfm", ec);
        std::vector<std::string> listed;
        library.ListChips(listed);
        FUZZ_CHECK(listed.size() <= library.chipNames.size());
    }
}

// Splits `text` at every "CHP|".
std::vector<std::vector<std::uint8_t>> Split(std::string_view text) {
    std::vector<std::vector<std::uint8_t>> parts;
    for (;;) {
        const std::size_t at = text.find("CHP|");
        const std::string_view part = text.substr(0, at);
        parts.emplace_back(part.begin(), part.end());
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 4);
    }
}

bool FrameLibrary(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& file) {
    const auto parts = Split(std::string_view(reinterpret_cast<const char*>(data), size));
    if (parts.size() > 4) return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::vector<std::uint8_t> enciphered;
        std::string error;
        if (!EncipherPayload(parts[i], fuzz::TestEncipherKey(), enciphered, error)) return false;
        fuzz::PutWord(file, EncChipLibManager::kMagic);
        fuzz::PutWord(file, static_cast<std::uint32_t>(i));
        fuzz::PutWord(file, static_cast<std::uint32_t>(enciphered.size()));
        if (i > 0) file.insert(file.end(), EncChipLibManager::kChipHeaderBytes, 0);
        file.insert(file.end(), enciphered.begin(), enciphered.end());
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZelChipType::InitChipTable();
    Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        fuzz::WriteBytes(Folder() / "Fuzz.lib", data, size);
        ReadLibrary(false);
    } else if (mode == 1) {
        // Enciphering is slow; a payload the reader would refuse for its
        // length is not worth the time.
        if (size > 3 * EncChipLibManager::kMaxPayload) return 0;
        std::vector<std::uint8_t> file;
        if (!FrameLibrary(data, size, file)) return 0;
        fuzz::WriteBytes(Folder() / "Fuzz.lib", file.data(), file.size());
        ReadLibrary(true);
    } else {
        // An empty directory: a cache that does not read is not rebuilt.
        static const std::vector<std::uint8_t> emptyLibrary = [] {
            std::vector<std::uint8_t> plain(4, 0), file;
            FrameLibrary(plain.data(), plain.size(), file);
            return file;
        }();
        fuzz::WriteBytes(Folder() / "Fuzz.lib", emptyLibrary.data(), emptyLibrary.size());
        fuzz::WriteBytes(Folder() / "Fuzz.sfm", data, size);
        EncChipLibManager library(PublicHalf(fuzz::TestEncipherKey()), &SynthChipCodec());
        library.baseName = "Fuzz";
        library.chipFolder = Folder();
        std::vector<std::string> listed;
        library.ListChips(listed);
    }
    return 0;
}
