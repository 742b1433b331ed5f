#pragma once
// Scrambled library files (".ldr"): library text whose bytes are combined by
// exclusive OR with the low byte of a running key. The key starts at a seed and
// before every byte is multiplied by a multiplier modulo a prime modulus (a
// multiplicative congruential sequence that never reaches 0). The same
// operation scrambles and unscrambles. Every program that writes such files
// uses these three constants.

#include "elements/char_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr std::uint32_t kScrambleSeed = 0x2F6A5C1u;     // any value in 1 .. modulus-1
constexpr std::uint32_t kScrambleMultiplier = 48271u;   // a primitive root of the modulus
constexpr std::uint32_t kScrambleModulus = 2147483647u; // the prime 2^31 - 1
// The largest scrambled file the program reads, in bytes.
constexpr std::size_t kScrambledFileLimit = 100000;

// Scrambles or unscrambles `n` bytes in place (the key starts afresh).
void ScrambleBytes(std::uint8_t* data, std::size_t n);
inline void ScrambleBytes(std::string& text) {
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
}

// Reads one scrambled file of the resource folder into memory and exposes the
// unscrambled text as a character stream.
class ScrambledFileReader {
public:
    // A bare `fileName` is taken relative to the resource folder; an absolute
    // path is read as it stands.
    explicit ScrambledFileReader(const std::string& fileName);
    ScrambledFileReader(const ScrambledFileReader&) = delete;
    ScrambledFileReader& operator=(const ScrambledFileReader&) = delete;

    // Reads and unscrambles the file. False when it cannot be opened or read,
    // or is larger than kScrambledFileLimit (then `tooLarge` is set): a file
    // that would be cut is refused rather than read in part.
    bool Open();

    std::string path;
    std::string buffer; // the unscrambled text
    std::size_t length = 0;
    std::unique_ptr<CharStream> stream; // null unless opened
    bool opened = false;
    bool tooLarge = false;
};
