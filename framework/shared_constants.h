#pragma once
// Process-wide constants and the storage of the resolution-bandwidth table,
// whose rows the first spectrum analyser fills (the chip table is the
// chip-type code's own). The models use these and keep no copies; all of
// them are ready before any other part of the program is set up, and
// outlive every document.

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
