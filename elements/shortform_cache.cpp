/*
 * Chooses and writes the places for a library's short-form cache. The first choice is beside the
 * library; the fallback is a per-user folder, under a name made of the library's stem and a hash
 * of its absolute path. The user folder can be overridden for the whole process; a mutex guards
 * that override, while the environment is read afresh on each call.
 */
#include "elements/shortform_cache.h"

#include "platform/files.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace qw {

namespace fs = std::filesystem;

namespace {

std::mutex folderMutex;
fs::path& OverrideFolder() {
    static fs::path folder;
    return folder;
}

// FNV-1a over the library's path, so that libraries of the same name in
// different folders keep separate caches.
std::string PathTag(const fs::path& library) {
    std::error_code ec;
    fs::path absolute = fs::absolute(library, ec);
    // When the path cannot be made absolute, the hash is taken over the path as given, after
    // normalising.
    const std::string text = (ec ? library : absolute).lexically_normal().string();
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string tag;
    // Eight hex digits taken from the low 32 bits of the hash, lowest digit first: a library
    // chips.lib becomes chips-<tag>.sfm.
    for (int i = 0; i < 8; ++i) tag += digits[(h >> (4 * i)) & 0xF];
    return tag;
}

} // namespace

fs::path ShortformCacheFolder() {
    {
        std::lock_guard<std::mutex> lock(folderMutex);
        // An empty override falls through to the environment variables, and then to the temporary
        // folder.
        if (!OverrideFolder().empty()) return OverrideFolder();
    }
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "quenwick";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "quenwick";
    return fs::temp_directory_path() / "quenwick-cache";
}

void SetShortformCacheFolder(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(folderMutex);
    OverrideFolder() = folder;
}

fs::path CacheBesideLibrary(const fs::path& library) {
    fs::path cache = library;
    cache.replace_extension(".sfm");
    return cache;
}

fs::path CacheInUserFolder(const fs::path& library) {
    return ShortformCacheFolder() / (library.stem().string() + "-" + PathTag(library) + ".sfm");
}

bool IsCacheCurrent(const fs::path& cache, const fs::path& library) {
    std::error_code ec;
    if (!fs::is_regular_file(cache, ec)) return false;
    auto cacheTime = fs::last_write_time(cache, ec);
    if (ec) return false;
    auto libraryTime = fs::last_write_time(library, ec);
    if (ec) return true; // no library to compare with: the cache is all there is
    return !(libraryTime > cacheTime);
}

fs::path WriteShortformCache(const fs::path& library, const std::vector<std::uint8_t>& bytes) {
    fs::path beside = CacheBesideLibrary(library);
    try {
        WriteFileAtomically(beside, bytes.data(), bytes.size());
        return beside;
    } catch (const FileError&) {
    }
    // Reached only after the write beside the library threw FileError; any other exception leaves
    // the function.
    fs::path user = CacheInUserFolder(library);
    try {
        std::error_code ec;
        // Errors from creating the folder are not checked here; the write that follows decides the
        // outcome.
        fs::create_directories(user.parent_path(), ec);
        WriteFileAtomically(user, bytes.data(), bytes.size());
        return user;
    } catch (const FileError&) {
    }
    return {};
}

} // namespace qw
