#pragma once
// Small numerical helpers shared by the models: power-law integration and
// log-log interpolation of phase-noise curves, linear interpolation in sampled
// tables, phase unwrapping, rounding up to two significant digits, and the
// CRC-32 checksum of library texts.
//
// Interleaved table: a Vector<double> holding x0, y0, x1, y1, ...
// Multi-column table: rows of an x followed by n values (row width n + 1).
// The curve functions never throw; a 0 result means nothing was found.

#include "framework/containers.h"

#include <cstddef>
#include <cstdint>

// Integral from x1 to x2 of the power law y = c x^a through (x1, y1) and
// (x2, y2); 0 when x2 <= x1. x1, x2 > 0.
double IntegratePowerLaw(double x1, double y1, double x2, double y2);

// Value at x on the straight line through the two points in log-log
// coordinates; x outside [x1, x2] extrapolates along it. Returns y1 when
// x1 <= 0, x1 >= x2 or x <= 0; y values <= 0 count as 1e-60.
double InterpolateLogLog(double x1, double y1, double x2, double y2, double x);

// Adds whole turns to phases in degrees, in place: a step of more than +180
// or of -180 or less between neighbours is corrected by one turn.
void UnwrapPhase(Vector<double>& phases);

// x where the interleaved table first crosses y (linear within the segment):
// 1 and x in `out`, else 0 (also for tables of fewer than two points).
int FindXForY(double y, double& out, const Vector<double>& table);

// y at x in the first segment of the interleaved table that contains x:
// 1 and y in `out`, else 0.
int FindYForX(double x, double& out, const Vector<double>& table);

// Value of a multi-column table with n value columns at x (linear between
// the first pair of rows that brackets x) and at the fractional column
// position `column` (0 .. n - 1, clamped). 1 and the value in `out`, else 0.
int InterpolateColumns(const Vector<double>& table, double& out, int n, double x, double column);

// Resamples an interleaved table at x = 0, 1, ..., N, N being its last x
// truncated (at most 500), into `result` (N + 1 values). After the first x
// that the table does not cover, that and all later values are 0. Returns 1
// when every value was found, 0 otherwise (and for an empty grid).
int ResampleToUnitGrid(const Vector<double>& table, Vector<double>& result);

// Piecewise-linear y at x in an interleaved table, held at the first and last
// y outside it; 0 for an empty table.
double InterpolateClamped(double x, const Vector<double>& table);

// Rounds x away from zero to two significant digits (1234 -> 1300,
// -0.0123 -> -0.013); a value that already has two significant digits stays.
double RoundUpTwoSignificant(double x);

// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value
// all ones, final complement) of `length` bytes.
std::uint32_t Crc32(std::size_t length, const void* data);
