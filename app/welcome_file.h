#pragma once
// The welcome pages file "wel.dat", little-endian:
//   u32 magic 0xA57F3CA5, i32 page count,
//   then page records to the end of the file:
//   u32 magic, i32 page number (0-based), i32 body length, body bytes.
// Each body is a page's RTF document, scrambled byte by byte with a running
// key that starts anew for every page (scrambling and unscrambling are the
// same operation).
//
// The reader holds the whole file (it is small); counts and lengths it reads
// are checked against what the file holds, so a damaged file gives no page.

#include "platform/archive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::uint32_t kWelcomeMagic = 0xA57F3CA5;
// A page count above this marks a damaged file.
inline constexpr std::int32_t kMaxWelcomePages = 1000;
// A larger file is not read.
inline constexpr std::uintmax_t kMaxWelcomeFileBytes = 32u << 20;

// Applies the running key to a page body in place.
void ScrambleWelcomeBody(std::vector<std::uint8_t>& body);

// The bytes of a welcome file holding the pages in order (page i has number i).
std::vector<std::uint8_t> WriteWelcomeFile(const std::vector<std::string>& pages);

class AdFile {
public:
    // Reads the file; the reader is valid when it opens and its first 8 bytes
    // hold the magic and a page count of 1 to kMaxWelcomePages.
    explicit AdFile(const std::filesystem::path& path);
    // The same over bytes already in memory.
    explicit AdFile(std::vector<std::uint8_t> bytes);

    bool IsValid() const { return valid_; }
    int PageCount() const { return count_; }

    // A loading archive over the unscrambled body of page k modulo the page
    // count; none when the reader is not valid, no record has that number or
    // the records before it are damaged.
    std::unique_ptr<qw::Archive> GetWelcomePage(int k) const;

private:
    void Check();
    std::vector<std::uint8_t> bytes_;
    bool valid_ = false;
    int count_ = 0;
};
