#pragma once
// Shared pieces of the fuzz targets that read files from disk: a scratch
// folder of the process, a silent library reporter and the chip library's
// test key.

#include "elements/chip_key.h"
#include "elements/library_reporter.h"
#include "elements/shortform_cache.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fuzz {

// A key pair made for the tests and the fuzz targets only (two 64-bit primes,
// e = 65537); the program's libraries are enciphered with a key of their own.
inline const char* const kTestChipKey = "[ChipLibrary]\n"
                                        "Modulus=ce69b1bef3c9b78c12cfb06d72dec059\n"
                                        "Exponent=65537\n"
                                        "Mask=5a5ac3c3\n"
                                        "PrivateExponent=aba17bf4501a51d6b56cac560977c1\n";

inline const ChipEncipherKey& TestEncipherKey() {
    static const ChipEncipherKey key = [] {
        ChipEncipherKey k;
        std::string error;
        if (!ParseChipEncipherKey(kTestChipKey, k, error)) std::abort();
        return k;
    }();
    return key;
}

// Messages of the readers are expected on damaged input; they are dropped.
class SilentReporter : public LibraryReporter {
public:
    void ShowMessage(const std::string&) override {}
    bool ShowLibraryError(const std::string&, const std::string&) override { return false; }
    void EditLibraryFile(const std::string&, int) override {}
};

// A folder of this process, made on first use, in memory where the system
// has such a folder (caches are written with a flush to disk, which would
// otherwise set the pace); the user's cache folder is moved into it so that
// no target writes outside. The fuzzer ends without running exit handlers, so
// the folders of processes that have ended are removed here instead.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        const std::string prefix = "qw-fuzz-";
        for (const auto& entry : fs::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string pid = name.substr(prefix.size());
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            if (!fs::exists(fs::path("/proc") / pid, ec)) fs::remove_all(entry.path(), ec);
        }
        const fs::path made = base / (prefix + std::to_string(getpid()));
        fs::remove_all(made, ec);
        fs::create_directories(made / "cache");
        qw::SetShortformCacheFolder(made / "cache");
        static SilentReporter reporter;
        SetLibraryReporter(&reporter);
        return made;
    }();
    return folder;
}

inline void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void PutWord(std::vector<std::uint8_t>& out, std::uint32_t w) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
}

} // namespace fuzz
