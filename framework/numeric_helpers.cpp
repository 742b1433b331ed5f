/*
 * Standalone numeric routines over plain doubles and Vector<double> tables. Each routine reads its
 * inputs and writes only the outputs it is given. The table lookups share one segment search: it
 * walks pairs of points until the target lies between them. CRC-32 uses a 256-entry table computed
 * at compile time.
 */
#include "framework/numeric_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>

double IntegratePowerLaw(double x1, double y1, double x2, double y2) {
    if (x2 <= x1) return 0.0;
    // The offsets keep the logarithms finite for zero values.
    const double g = std::log(x2 / x1);
    // The exponent a of y = c x^a is h / g, the ratio of the log steps in y and x.
    const double h = std::log(std::fabs(y2 / (std::fabs(y1) + 1e-60)) + 1e-60);
    const double k = h / g + 1.0; // exponent of the power law plus one
    // Near a = -1 the general formula divides by almost zero, so the exact c ln(x2/x1) = x1 y1 g
    // is used instead.
    if (std::fabs(k) < 0.01) return g * x1 * y1;
    // Example: (1, 1) to (2, 4) gives a = 2, k = 3 and (8 - 1) / 3 = 7/3, which is the integral of
    // x^2 from 1 to 2.
    return (x2 * y2 - x1 * y1) / k;
}

double InterpolateLogLog(double x1, double y1, double x2, double y2, double x) {
    if (x1 <= 0.0 || x1 >= x2 || x <= 0.0) return y1;
    if (y1 <= 0.0) y1 = 1e-60;
    if (y2 <= 0.0) y2 = 1e-60;
    // m is x's position between x1 and x2 in log x. Example: x1 = 1, x2 = 100, x = 10 gives m =
    // 0.5, so y1 = 1 and y2 = 10000 yield 100.
    const double m = std::log(x / x1) / std::log(x2 / x1);
    return std::exp(m * std::log(y2) + (1.0 - m) * std::log(y1));
}

void UnwrapPhase(Vector<double>& phases) {
    if (phases.Size() < 2) return;
    // offset carries every earlier correction forward, so later samples stay on the same turn.
    double offset = 0.0;
    double previous = phases[0];
    for (int i = 1; i < phases.Size(); ++i) {
        double v = phases[i] + offset;
        // Example: 170 then -170 gives a step of -340, so the second value becomes 190 and offset
        // becomes +360; a later -160 then reads 200.
        if (v - previous > 180.0) {
            v -= 360.0;
            offset -= 360.0;
        } else if (previous - v >= 180.0) {
            v += 360.0;
            offset += 360.0;
        }
        phases[i] = v;
        previous = v;
    }
}

namespace {

// Linear interpolation along the first segment whose `along` values bracket
// `target`; `along` and `other` are 0 and 1 (or 1 and 0) within each pair.
int FindInSegments(double target, double& out, const Vector<double>& table, int along, int other) {
    // Fewer than four values means fewer than two points, so there is no segment to search.
    if (table.Size() <= 3) return 0;
    const int points = table.Size() / 2;
    for (int i = 0; i + 1 < points; ++i) {
        const double a0 = table[2 * i + along];
        const double a1 = table[2 * i + 2 + along];
        const double b0 = table[2 * i + other];
        const double b1 = table[2 * i + 2 + other];
        const double d0 = a0 - target;
        const double d1 = a1 - target;
        // A positive product means both ends lie on the same side of the target. A NaN product
        // comes from a non-finite value, and that segment is skipped.
        if (d0 * d1 > 0.0 || std::isnan(d0 * d1)) continue;
        // Equal d values with a non-positive product means both are zero, so the segment lies on
        // the target and b0 is used. Example: (0, 0) to (10, 20) at x = 5 gives d0 = -5, d1 = 5
        // and out = 10.
        out = (d1 == d0) ? b0 : b0 - (b1 - b0) * d0 / (d1 - d0);
        return 1;
    }
    return 0;
}

} // namespace

int FindXForY(double y, double& out, const Vector<double>& table) {
    return FindInSegments(y, out, table, 1, 0);
}

int FindYForX(double x, double& out, const Vector<double>& table) {
    return FindInSegments(x, out, table, 0, 1);
}

int InterpolateColumns(const Vector<double>& table, double& out, int n, double x, double column) {
    if (n < 1 || table.Size() <= 3) return 0;
    const int width = n + 1;
    const int rows = table.Size() / width;
    if (rows < 2) return 0;

    int row = -1;
    for (int i = 0; i + 1 < rows; ++i) {
        // A non-positive product means x lies between this row's x and the next row's x, ends
        // included.
        const double product = (table[i * width] - x) * (table[(i + 1) * width] - x);
        if (product <= 0.0) {
            row = i;
            break;
        }
    }
    if (row < 0) return 0;
    const double xa = table[row * width];
    const double xb = table[(row + 1) * width];
    if (xa == xb) return 0;

    int c = 0;
    double fraction = 0.0;
    // A negative or NaN column clamps to the first column, and one at or past n - 1 clamps to the
    // last; fraction stays 0 in both cases.
    if (!(column >= 0.0)) {
        c = 0;
    } else if (column >= n - 1) {
        c = n - 1;
    } else {
        c = static_cast<int>(std::floor(column));
        fraction = column - c;
    }
    if (c + 1 == n) fraction = 0.0;

    auto at = [&](int col) {
        const double ya = table[row * width + 1 + col];
        const double yb = table[(row + 1) * width + 1 + col];
        return ya + (yb - ya) * (x - xa) / (xb - xa);
    };
    double v = at(c);
    // Example: n = 3 and column 1.25 give c = 1 and fraction 0.25, so the value is at(1) + 0.25 *
    // (at(2) - at(1)).
    if (fraction != 0.0) v += fraction * (at(c + 1) - v);
    out = v;
    return 1;
}

int ResampleToUnitGrid(const Vector<double>& table, Vector<double>& result) {
    const int points = table.Size() / 2;
    const double lastX = points > 0 ? table[2 * (points - 1)] : -1.0;
    // An empty table, or a last x that is negative or NaN, leaves an empty result.
    if (!(lastX >= 0.0)) {
        result.dimension(0);
        return 0;
    }
    // Example: a last x of 7.9 gives a grid of 0 to 7, which is 8 values.
    const int last = static_cast<int>(std::min(std::trunc(lastX), 500.0));
    result.dimension(last + 1);
    bool all = true;
    for (int i = 0; i <= last; ++i) {
        double y = 0.0;
        // Once one point is missing, the lookup is no longer attempted and the rest stay 0.
        if (all && FindYForX(i, y, table)) {
            result[i] = y;
        } else {
            all = false;
            result[i] = 0.0;
        }
    }
    return all ? 1 : 0;
}

double InterpolateClamped(double x, const Vector<double>& table) {
    const int points = table.Size() / 2;
    if (points < 1) return 0.0;
    // Beyond the first or the last x the curve holds that end's y. Duplicate x values take the
    // later point's y.
    if (x < table[0]) return table[1];
    for (int i = 1; i < points; ++i) {
        const double x0 = table[2 * i - 2];
        const double x1 = table[2 * i];
        if (x <= x1) {
            const double y0 = table[2 * i - 1];
            const double y1 = table[2 * i + 1];
            return x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    return table[2 * points - 1];
}

double RoundUpTwoSignificant(double x) {
    if (x == 0.0 || !std::isfinite(x)) return x;
    const double magnitude = std::fabs(x);
    // p is the decimal exponent of the leading digit. Example: 1234 gives p = 3 and shift = -2, so
    // scaled is 12.34.
    const int p = static_cast<int>(std::floor(std::log10(magnitude)));
    // Scale to two integer digits with exact powers of ten where possible, so
    // that 0.14 becomes 14 and not 14.000000000000002.
    const int shift = 1 - p;
    const double power = std::pow(10.0, std::abs(shift));
    const double scaled = shift >= 0 ? magnitude * power : magnitude / power;
    double digits = std::round(scaled);
    // A value within binary noise of two significant digits already has them;
    // only a real excess rounds up.
    if (std::fabs(scaled - digits) > 1e-9 * digits) digits = std::ceil(scaled);
    const double rounded = shift >= 0 ? digits / power : digits * power;
    return x < 0.0 ? -rounded : rounded;
}

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Each entry is the CRC remainder of its byte value after eight shifts, so the main loop
        // can handle a whole byte per step.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

} // namespace

std::uint32_t Crc32(std::size_t length, const void* data) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t crc = 0xFFFFFFFFu;
    // Zero bytes return 0, since the initial all-ones value is complemented back.
    for (std::size_t i = 0; i < length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
