#pragma once
// The modulation codes of a design: the index into the modulation-name table.
// Chip records list the codes they support (ModType::code), the design
// specification stores one, and the frequency plan, the design rules and the
// link models branch on it.

#include <string>

namespace ModulationCode {
constexpr int ASK = 0;
constexpr int OOK = 1;
constexpr int GOOK = 2;
constexpr int FSK = 3;
constexpr int GFSK = 4;
constexpr int RCFSK = 5;
constexpr int FSK3 = 6;
constexpr int GFSK3 = 7;
constexpr int RCFSK3 = 8;
constexpr int FSK4 = 9;
constexpr int GFSK4 = 10;
constexpr int RCFSK4 = 11;
constexpr int DSSS1 = 12;
// Number of codes in the table (valid codes are 0 .. kCount - 1).
constexpr int kCount = 13;

// The table's names, index = code: "ASK", "OOK", "GOOK", "FSK", "GFSK",
// "RCFSK", "3FSK", "3GFSK", "3RCFSK", "4FSK", "4GFSK", "4RCFSK", "DSSS1".
inline const char* const kNames[kCount] = {"ASK",   "OOK",    "GOOK", "FSK",   "GFSK",   "RCFSK", "3FSK",
                                           "3GFSK", "3RCFSK", "4FSK", "4GFSK", "4RCFSK", "DSSS1"};

// The name of a code; empty for a code outside 0 .. 12.
inline std::string Name(int code) {
    return code >= 0 && code < kCount ? kNames[code] : std::string();
}

// Families of codes.
inline bool IsAmplitude(int code) {
    return code >= ASK && code <= GOOK;
} // 0-2
inline bool IsTwoLevelFsk(int code) {
    return code >= FSK && code <= RCFSK;
} // 3-5
inline bool IsThreeLevelFsk(int code) {
    return code >= FSK3 && code <= RCFSK3;
} // 6-8
inline bool IsFourLevelFsk(int code) {
    return code >= FSK4 && code <= RCFSK4;
} // 9-11
inline bool IsFrequency(int code) {
    return code >= FSK && code <= RCFSK4;
} // 3-11
} // namespace ModulationCode
