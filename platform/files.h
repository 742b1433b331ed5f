#pragma once
// Whole-file reading and safe saving.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::filesystem::path path)
        : std::runtime_error(message), path(std::move(path)) {}
    std::filesystem::path path;
};

// Reads a whole file; throws FileError when it cannot be opened or read, or is
// larger than `maxBytes`.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path,
                                        std::uintmax_t maxBytes = std::uintmax_t(1) << 31);
std::string ReadFileText(const std::filesystem::path& path);

// Writes a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so that a failed save leaves the old file untouched. Throws FileError.
void WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);
inline void WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
    WriteFileAtomically(path, text.data(), text.size());
}

} // namespace qw
