/*
 * Builds and reads the welcome pages file: WriteWelcomeFile lays out the header and each page
 * record with PutU32 and scrambles each body, while AdFile keeps the file's bytes, checks the
 * header once in Check and, in GetWelcomePage, walks the records from offset 8 to find a page by
 * number and unscrambles a copy of its body. Because the key restarts at kKeyStart for every body,
 * one ScrambleWelcomeBody call both scrambles and unscrambles.
 */
#include "app/welcome_file.h"

#include "platform/files.h"

#include <exception>

namespace {

// The running key: k <- k * 69621 mod (2^31 - 1), and each byte is combined
// with bits 7..14 of the new k. The constants are the program's own.
constexpr std::uint64_t kKeyStart = 0x2D5A3C1;
constexpr std::uint64_t kKeyMultiplier = 69621;
constexpr std::uint64_t kKeyModulus = 2147483647;

// Little-endian; the caller must ensure bytes at..at+3 exist.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

void ScrambleWelcomeBody(std::vector<std::uint8_t>& body) {
    std::uint64_t key = kKeyStart;
    for (std::uint8_t& byte : body) {
        // key stays below 2^31, so its product with the multiplier fits in 64 bits.
        key = key * kKeyMultiplier % kKeyModulus;
        byte ^= static_cast<std::uint8_t>(key >> 7);
    }
}

std::vector<std::uint8_t> WriteWelcomeFile(const std::vector<std::string>& pages) {
    std::vector<std::uint8_t> out;
    PutU32(out, kWelcomeMagic);
    // An empty list, or more than kMaxWelcomePages pages, gives a file that Check rejects.
    PutU32(out, static_cast<std::uint32_t>(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::vector<std::uint8_t> body(pages[i].begin(), pages[i].end());
        ScrambleWelcomeBody(body);
        PutU32(out, kWelcomeMagic);
        PutU32(out, static_cast<std::uint32_t>(i));
        PutU32(out, static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

AdFile::AdFile(const std::filesystem::path& path) {
    try {
        bytes_ = qw::ReadFileBytes(path, kMaxWelcomeFileBytes);
    } catch (const std::exception&) {
        // A failed read leaves no bytes, so Check marks the reader invalid instead of throwing.
        bytes_.clear();
    }
    Check();
}

AdFile::AdFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    Check();
}

void AdFile::Check() {
    valid_ = false;
    count_ = 0;
    if (bytes_.size() < 8 || ReadU32(bytes_, 0) != kWelcomeMagic) return;
    // Read as signed, so a count with the top bit set is negative and fails the range check.
    auto count = static_cast<std::int32_t>(ReadU32(bytes_, 4));
    if (count < 1 || count > kMaxWelcomePages) return;
    count_ = count;
    valid_ = true;
}

std::unique_ptr<qw::Archive> AdFile::GetWelcomePage(int k) const {
    if (!valid_) return nullptr;
    // Wraps k into 0..count-1: with 3 pages, k = -1 gives -1 % 3 = -1, then 2; k = 4 gives 1.
    k %= count_;
    if (k < 0) k += count_;
    std::size_t at = 8;
    // Each record's length is checked before skipping it, so `at` never passes the end and the
    // subtraction cannot wrap.
    while (bytes_.size() - at >= 12) {
        if (ReadU32(bytes_, at) != kWelcomeMagic) return nullptr;
        auto number = static_cast<std::int32_t>(ReadU32(bytes_, at + 4));
        auto length = static_cast<std::int32_t>(ReadU32(bytes_, at + 8));
        at += 12;
        if (length < 0 || static_cast<std::size_t>(length) > bytes_.size() - at) return nullptr;
        if (number == k) {
            std::vector<std::uint8_t> body(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                                           bytes_.begin() + static_cast<std::ptrdiff_t>(at) + length);
            // Only the copy is unscrambled; bytes_ stays as read for later calls.
            ScrambleWelcomeBody(body);
            return std::make_unique<qw::Archive>(std::move(body), "wel.dat page " + std::to_string(k));
        }
        at += static_cast<std::size_t>(length);
    }
    return nullptr;
}
