#pragma once
// Process-wide constants and the storage of two static tables whose rows are
// filled on first use by their owners: the chip table (by the chip-type code)
// and the resolution-bandwidth table (by the first spectrum analyser). All of
// them are ready before any other part of the program is set up, and outlive
// every document.

#include "framework/containers.h"

#include <string>

namespace qw {

// The nearest doubles of pi, 2 pi and pi / 180 (equal to 4 atan(1), 8 atan(1)
// and 4 atan(1) / 180 computed in double).
inline constexpr double kPi = 3.141592653589793238462643383279502884;
inline constexpr double kTwoPi = 6.283185307179586476925286766559005768;
inline constexpr double kDegToRad = 0.017453292519943295769236907684886127;

// An empty text that result objects answer when they have none of their own.
const std::string& EmptyString();

} // namespace qw

// One row of the chip table: a chip name as the chip library spells it and
// its chip code. The chip-type code fills the table.
struct ChipTableRow {
    std::string name;
    int code = 0;
};

// The chip table; empty until its owner fills it.
Vector<ChipTableRow>& ChipTable();

// One resolution bandwidth of the spectrum analyser: its choice code, the
// bandwidth in Hz the analysis uses, the label shown, and whether it is the
// CISPR bandwidth.
struct RBW {
    int code = 0;
    double hz = 0.0;
    std::string label;
    int cispr = 0;
};

// The resolution-bandwidth table, shared by all analysers; empty until
// FillRBWTable runs.
Vector<RBW>& RBWTable();

// Fills the resolution-bandwidth table with its nine rows when it is empty;
// a filled table is left as it is. The CISPR row carries 85 000 Hz under the
// label "120kHz CISPR" and stands between 100 kHz and 300 kHz: the row order
// matters to the analysers' look-ups.
void FillRBWTable();
