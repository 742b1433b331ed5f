#pragma once
// Where the short-form caches (".sfm") of the chip and VCO libraries live.
// A cache sits beside its library when that folder is writable; otherwise (a
// read-only install or a shared folder without write access) it goes to the
// user's cache folder, under a name that also encodes the library's path. A
// cache is written to a temporary file and renamed over the old one, so an
// interrupted rebuild never leaves a broken cache behind.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qw {

// The user's cache folder for these caches: $XDG_CACHE_HOME/quenwick, else
// $HOME/.cache/quenwick. SetShortformCacheFolder overrides it (an empty path
// restores the default).
std::filesystem::path ShortformCacheFolder();
void SetShortformCacheFolder(const std::filesystem::path& folder);

// The two places a library's cache may be, in the order they are tried.
std::filesystem::path CacheBesideLibrary(const std::filesystem::path& library);
std::filesystem::path CacheInUserFolder(const std::filesystem::path& library);

// Whether `cache` exists and the library was not written after it (a cache
// with the library's own time stamp is current).
bool IsCacheCurrent(const std::filesystem::path& cache, const std::filesystem::path& library);

// Writes a cache beside the library, or, when that fails, in the user's cache
// folder. Returns the path written, or an empty path when neither worked.
std::filesystem::path WriteShortformCache(const std::filesystem::path& library,
                                          const std::vector<std::uint8_t>& bytes);

} // namespace qw
