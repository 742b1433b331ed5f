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

void WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw FileError("Cannot create a file in " + dir.string() + ": " + std::strerror(errno), path);
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    int savedErrno = errno;
    if (ok && ::fsync(fd) != 0) ok = false, savedErrno = errno;
    // Keep the permissions an existing file had; new files get the usual 0644 less umask.
    struct stat st {};
    if (ok && ::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else if (ok) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::close(fd) != 0 && ok) ok = false, savedErrno = errno;
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false, savedErrno = errno;
    if (!ok) {
        std::remove(name.data());
        throw FileError("Cannot save " + path.string() + ": " + std::strerror(savedErrno), path);
    }
}

} // namespace qw
