#include "platform/files.h"

#include <algorithm>
#include <cctype>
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

namespace {

namespace fs = std::filesystem;

// Links followed before a chain counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;

// The folder a file is made in, as the user would look for it.
std::string FolderOf(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    const fs::path full = fs::absolute(dir, ec);
    return (ec ? dir : full.lexically_normal()).string();
}

// Why writing `file` failed with the system's error number `error`, in words.
// `inFolder` is set when the failure came from making a new file in its folder.
std::string WriteFailureReason(int error, const fs::path& file, bool inFolder) {
    switch (error) {
    case ENOENT:
        return "the folder " + FolderOf(file) + " does not exist";
    case ENOTDIR:
        return "a part of the path " + FolderOf(file) + " is not a folder";
    case EACCES:
    case EPERM:
        return inFolder ? "the folder " + FolderOf(file) + " may not be written"
                        : "the file may not be written";
    case EROFS:
        return "the folder " + FolderOf(file) + " is on a read-only file system";
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EISDIR:
        return "a folder of that name stands in its place";
    case ELOOP:
        return "its symbolic links lead round in a circle or through too many links";
    case ENAMETOOLONG:
        return "the name is too long";
    default: {
        std::string text = std::strerror(error);
        if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

bool InGroup(gid_t group) {
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether this user may write a file of this mode and owner. The mode
// decides, also for the superuser, whom the system would let through: a
// file with no write bit at all is read-only to every user.
bool MayWrite(const struct stat& st) {
    const uid_t user = ::geteuid();
    if (user == 0) return (st.st_mode & 0222) != 0;
    if (st.st_uid == user) return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

int MakeTemporary(const fs::path& dir, const std::string& name, fs::path& made) {
    std::string pattern = (dir / name).string() + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd >= 0) made = buffer.data();
    return fd;
}

// The whole content of an open file, from its start; the error number when
// it cannot be read.
int ReadAll(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Makes `bytes` the whole content of an open file and flushes it to disk;
// the error number when that fails.
int PutAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

// Flushes a folder's entries (a rename in it) to disk. A file system that
// cannot do that has already made the rename as safe as it can.
void SyncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileError::FileError(std::filesystem::path path, std::string reason, bool fileKept)
    : std::runtime_error(path.filename().string() + " could not be written: " + reason + "." +
                         (fileKept ? " The file that was there is unchanged." : "")),
      path(std::move(path)), reason(std::move(reason)), fileKept(fileKept) {}

std::string FileError::Sentence(const std::string& what) const {
    // An error made from a bare message carries its own words.
    const std::string why = reason.empty() ? std::string(this->what()) : reason + ".";
    return what + ": " + why + (fileKept ? " The file that was there is unchanged." : "");
}

fs::path WriteTarget(const fs::path& path) {
    fs::path at = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::error_code ec;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    throw FileError(path, WriteFailureReason(ELOOP, path, false), false);
}

bool IsSameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FileReplacement::FileReplacement(fs::path path) : path_(std::move(path)), target_(WriteTarget(path_)) {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        existed_ = true;
        if (!S_ISREG(st.st_mode)) throw FileError(path_, "it is not an ordinary file", true);
        if (!MayWrite(st))
            throw ReadOnlyFileError(path_,
                                    target_ == path_
                                        ? std::string("the file is read-only")
                                        : "the file it links to, " + target_.string() + ", is read-only",
                                    true);
    } else if (errno != ENOENT) {
        Fail(errno);
    }
    const fs::path dir = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    fd_ = MakeTemporary(dir, "." + target_.filename().string(), temporary_);
    if (fd_ >= 0) return;
    const int error = errno;
    // A folder that takes no new file still lets a file that may be written
    // change in place: the content waits in the temporary folder.
    if (!existed_ || (error != EACCES && error != EPERM)) Fail(error);
    const int probe = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (probe < 0) Fail(errno);
    ::close(probe);
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path(ec);
    if (ec) Fail(error);
    fd_ = MakeTemporary(scratch, "quenwick-" + target_.filename().string(), temporary_);
    if (fd_ < 0) Fail(error);
    inPlace_ = true;
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !(committed_ && !inPlace_)) ::unlink(temporary_.c_str());
}

void FileReplacement::Fail(int error) const {
    const bool inFolder = !existed_ || error == ENOENT || error == ENOTDIR || error == EROFS;
    throw FileError(path_, WriteFailureReason(error, target_, inFolder), existed_);
}

void FileReplacement::Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t w = ::write(fd_, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
}

void FileReplacement::Commit() {
    if (inPlace_) {
        CommitInPlace();
    } else {
        CommitByRename();
    }
    committed_ = true;
}

void FileReplacement::CommitByRename() {
    // The descriptor reaches the file's data also when another writer filled
    // it by its name.
    if (::fsync(fd_) != 0) Fail(errno);
    // The replacement takes the place of the file it replaces in every way
    // the system lets this user keep: owner and group, then the permissions
    // (a change of owner may clear some of them). A new file gets 0666 less
    // the umask, as any file this user makes.
    struct stat st {};
    if (existed_ && ::stat(target_.c_str(), &st) == 0) {
        struct stat own {};
        if (::fstat(fd_, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid) &&
            ::fchown(fd_, st.st_uid, st.st_gid) != 0 && errno != EPERM)
            Fail(errno);
        if (::fchmod(fd_, st.st_mode & 07777) != 0) Fail(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd_, 0666 & ~mask) != 0) Fail(errno);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
    SyncFolder(target_.has_parent_path() ? target_.parent_path() : fs::path("."));
}

void FileReplacement::CommitInPlace() {
    std::string fresh;
    if (const int error = ReadAll(fd_, fresh)) Fail(error);
    const int out = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (out < 0) Fail(errno);
    std::string old;
    int error = ReadAll(out, old);
    if (!error) {
        error = PutAll(out, fresh);
        // What was written of the new content goes: the old is put back.
        if (error) PutAll(out, old);
    }
    ::close(out);
    if (error) Fail(error);
}

void WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size) {
    FileReplacement replacement(path);
    replacement.Write(data, size);
    replacement.Commit();
}

} // namespace qw
