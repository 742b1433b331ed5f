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

// The new content of `path`, written under a temporary name beside it and put
// in its place only by Commit: until then, and when anything fails, `path`
// keeps every byte (or stays absent). A replacement that is not committed
// removes its temporary file.
class FileReplacement {
public:
    // Creates the empty temporary file. Throws FileError when the folder takes
    // no new file.
    explicit FileReplacement(std::filesystem::path path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the new content goes; another writer may fill it by this name.
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    // Appends to the temporary file. Throws FileError.
    void Write(const void* data, std::size_t size);
    // Flushes the temporary file to disk, gives it the permissions of the file
    // it replaces (a new file gets 0666 less the umask) and renames it over
    // `path`. Throws FileError, and `path` is then untouched.
    void Commit();

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so that a failed save leaves the old file untouched. Throws FileError.
void WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);
inline void WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
    WriteFileAtomically(path, text.data(), text.size());
}

} // namespace qw
