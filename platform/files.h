#pragma once
// Whole-file reading and safe saving.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// A file that could not be read or written. `reason` says why in words a user
// reads, as the end of a sentence without its full stop ("the folder /x/y does
// not exist"); `fileKept` is set when a file was there and keeps every byte.
// what() is a whole sentence.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::filesystem::path path)
        : std::runtime_error(message), path(std::move(path)) {}
    FileError(std::filesystem::path path, std::string reason, bool fileKept);
    std::filesystem::path path;
    std::string reason;
    bool fileKept = false;

    // The sentence a caller shows: `what` ("design.qor could not be saved"),
    // the reason, and whether the earlier file is unchanged.
    std::string Sentence(const std::string& what) const;
};

// The file may not be written (its mode gives this user no write bit, also
// when the user is the superuser): nothing was written. The user may choose
// another name.
class ReadOnlyFileError : public FileError {
public:
    using FileError::FileError;
};

// Reads a whole file; throws FileError when it cannot be opened or read, or is
// larger than `maxBytes`.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path,
                                        std::uintmax_t maxBytes = std::uintmax_t(1) << 31);
std::string ReadFileText(const std::filesystem::path& path);

// The file that writing to `path` changes: `path`, or the end of the chain of
// symbolic links that starts there (a link's relative target is taken from
// the link's folder). The end need not exist. Throws FileError when the chain
// is longer than the system allows or loops.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// True when `a` and `b` name one file (the same device and inode, also through
// symbolic links or as two hard links); false when either does not exist.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The new content of `path`, prepared aside and put in its place only by
// Commit: until then, and when anything fails, the file keeps every byte (or
// stays absent), and nothing of the replacement is left behind.
//
// A symbolic link stays a link: the file at the end of its chain is replaced
// (and created when the link dangles), keeping its permissions and, where the
// system allows, its owner and group. A file this user may not write is
// refused (ReadOnlyFileError). A file that may be written in a folder that
// takes no new file is written in place once the whole content is ready; the
// old content is put back when that write fails part-way.
class FileReplacement {
public:
    // Prepares the empty temporary file. Throws ReadOnlyFileError for a file
    // that may not be written, FileError when the file cannot be written at
    // all (a missing folder, a folder in its place, ...).
    explicit FileReplacement(std::filesystem::path path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where the new content goes; another writer may fill it by this name.
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    // The file that Commit changes (the end of a chain of links).
    const std::filesystem::path& Target() const { return target_; }
    // Appends to the temporary file. Throws FileError.
    void Write(const void* data, std::size_t size);
    // Flushes the new content to disk and puts it in the target's place.
    // Throws FileError, and the target is then as it was.
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;
    void CommitByRename();
    void CommitInPlace();

    std::filesystem::path path_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool existed_ = false;
    bool inPlace_ = false;
    bool committed_ = false;
};

// Writes `data` as the new content of `path` through a FileReplacement: a
// failed write leaves the old file untouched. Throws FileError.
void WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);
inline void WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
    WriteFileAtomically(path, text.data(), text.size());
}

} // namespace qw
