#pragma once
// The values of the chip library's block cipher. The deciphering half (the
// 128-bit modulus, the public exponent and the 32-bit mask) comes from the
// machine-wide settings that the build writes; nothing of it is compiled into
// the program. The enciphering half (the private exponent) exists only in the
// build folder, where the library builder reads it.
//
// Both are plain INI texts with a section [ChipLibrary]:
//   Modulus=<32 hexadecimal digits, most significant first>
//   Exponent=<decimal>
//   Mask=<8 hexadecimal digits>
//   PrivateExponent=<hexadecimal digits>   (the enciphering half only)

#include "elements/big_integer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct ChipCipherKey {
    std::uint32_t modulus[4] = {}; // least significant word first
    std::uint32_t exponent = 0;
    std::uint32_t mask = 0;
};

struct ChipEncipherKey {
    ILine modulus;
    ILine privateExponent;
    std::uint32_t exponent = 0;
    std::uint32_t mask = 0;
};

// Read the deciphering (or enciphering) values from a settings text; false
// with a reason in `error` when a value is missing or malformed.
bool ParseChipCipherKey(std::string_view text, ChipCipherKey& key, std::string& error);
bool ParseChipEncipherKey(std::string_view text, ChipEncipherKey& key, std::string& error);
// The same from a file.
bool LoadChipCipherKey(const std::filesystem::path& settings, ChipCipherKey& key, std::string& error);

// The settings text of a key: the deciphering half, and with `withPrivate` the
// enciphering half too.
std::string FormatChipKey(const ChipEncipherKey& key, bool withPrivate);
ChipCipherKey PublicHalf(const ChipEncipherKey& key);
