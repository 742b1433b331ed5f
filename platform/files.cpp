#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qw {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw FileError("Cannot open " + path.string() + ": " + std::strerror(errno), path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (bytes.size() + n > maxBytes) {
            std::fclose(f);
            throw FileError(path.string() + " is too large", path);
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw FileError("Cannot read " + path.string(), path);
    return bytes;
}

std::string ReadFileText(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

FileReplacement::FileReplacement(std::filesystem::path path) : path_(std::move(path)) {
    const std::filesystem::path dir =
        path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    std::string tmpl = (dir / ("." + path_.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0)
        throw FileError("Cannot create a file in " + dir.string() + ": " + std::strerror(errno), path_);
    temporary_ = name.data();
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) std::remove(temporary_.c_str());
}

void FileReplacement::Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t w = ::write(fd_, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw FileError("Cannot save " + path_.string() + ": " + std::strerror(errno), path_);
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
}

void FileReplacement::Commit() {
    bool ok = true;
    int savedErrno = 0;
    // The descriptor reaches the file's data also when another writer filled
    // it by its name.
    if (::fsync(fd_) != 0) ok = false, savedErrno = errno;
    // Keep the permissions an existing file had; new files get the usual 0644 less umask.
    struct stat st {};
    if (ok && ::stat(path_.c_str(), &st) == 0)
        ::fchmod(fd_, st.st_mode & 07777);
    else if (ok) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    if (::close(fd_) != 0 && ok) ok = false, savedErrno = errno;
    fd_ = -1;
    if (ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) ok = false, savedErrno = errno;
    if (!ok) throw FileError("Cannot save " + path_.string() + ": " + std::strerror(savedErrno), path_);
    committed_ = true;
}

void WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size) {
    FileReplacement replacement(path);
    replacement.Write(data, size);
    replacement.Commit();
}

} // namespace qw
