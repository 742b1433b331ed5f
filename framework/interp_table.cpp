/*
 * Evaluates a table of x and y columns. SetPoints or Serialize fills the columns, Prepare derives
 * the end slopes and, in spline mode, the second derivatives, and Lookup, LookupNext and
 * InverseLookup read from them. Lookup and LookupNext share the low/high bracket: Bracket sets it
 * by binary search, and LookupNext slides it one interval at a time. Values outside the x range go
 * to BelowFirst and AboveLast, which either extrapolate along the end slopes or, with clamp set,
 * hold the end values.
 */
#include "framework/interp_table.h"

#include "platform/archive.h"

#include <cmath>
#include <string>
#include <vector>

YAInterpolatingTable::YAInterpolatingTable(YAWorkbookDocObject* owner)
    : YAResultsSource("TuningTable", owner) {}

int YAInterpolatingTable::SetPoints(const Vector<double>& interleaved) {
    // Integer division drops an odd last value, so 5 values give n = 2.
    const int n = interleaved.size / 2;
    if (n < 2) return 0;
    xs.dimension(n);
    ys.dimension(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = interleaved[2 * i];
        ys[i] = interleaved[2 * i + 1];
    }
    pointCount = n;
    // Linear mode is set before Prepare, so no second derivatives are computed here. Nothing here
    // sorts or checks the x order, and the searches rely on x not decreasing.
    mode = kLinear;
    Prepare();
    return 1;
}

void YAInterpolatingTable::Prepare() {
    const int n = pointCount;
    low = 0;
    high = n - 1;
    if (n < 2) {
        mode = kUnusable;
        return;
    }
    // Only the end intervals are checked, because their widths divide the extrapolation slopes. A
    // repeated x inside the table is handled by PrepareSpline and Interpolate instead.
    const double firstWidth = xs[1] - xs[0];
    const double lastWidth = xs[n - 1] - xs[n - 2];
    if (firstWidth == 0.0 || lastWidth == 0.0) {
        mode = kUnusable;
        return;
    }
    slopeStart = (ys[1] - ys[0]) / firstWidth;
    slopeEnd = (ys[n - 1] - ys[n - 2]) / lastWidth;
    if (mode == kSpline) PrepareSpline();
}

// Second derivatives of the natural cubic spline (zero second derivative at
// both ends) by the tridiagonal elimination and back-substitution of the
// continuity conditions on the first derivative. An interval without width
// (a repeated x) cannot join its neighbours smoothly, so the table is split
// there and each piece gets its own natural spline.
void YAInterpolatingTable::PrepareSpline() {
    const int n = pointCount;
    secondDerivatives.dimension(n);
    for (int i = 0; i < n; ++i) secondDerivatives[i] = 0.0;
    // u holds the forward-eliminated right-hand sides. Entries outside each piece's inner points
    // stay 0, and the first inner point of a piece reads u[first] as that 0.
    std::vector<double> u(static_cast<std::size_t>(n), 0.0);
    double* y2 = secondDerivatives.elements;
    int first = 0;
    while (first < n - 1) {
        int last = first;
        while (last < n - 1 && xs[last + 1] - xs[last] > 0.0) ++last;
        for (int i = first + 1; i < last; ++i) {
            // sig is the fraction of the way xs[i] lies between its neighbours. y2[i] holds the
            // elimination coefficient for now, and the back-substitution below replaces it with
            // the second derivative.
            const double sig = (xs[i] - xs[i - 1]) / (xs[i + 1] - xs[i - 1]);
            const double p = sig * y2[i - 1] + 2.0;
            y2[i] = (sig - 1.0) / p;
            const double d =
                (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) - (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
            u[i] = (6.0 * d / (xs[i + 1] - xs[i - 1]) - sig * u[i - 1]) / p;
        }
        // Natural end conditions give a zero second derivative at both ends of each piece, so a
        // two-point piece is a straight line.
        y2[last] = 0.0;
        // Back-substitution from the end of the piece: each second derivative is the stored
        // coefficient times the next one, plus u.
        for (int k = last - 1; k > first; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
        y2[first] = 0.0;
        // Steps past the zero-width interval. A piece that would start at n - 1 ends the loop, and
        // that lone point keeps its y2 of 0.
        first = last + 1;
    }
}

double YAInterpolatingTable::BelowFirst(double x, double* slope) const {
    // Clamping holds the end value with a flat slope instead of following slopeStart.
    if (clamp) {
        if (slope) *slope = 0.0;
        return ys[0];
    }
    if (slope) *slope = slopeStart;
    return ys[0] + (x - xs[0]) * slopeStart;
}

double YAInterpolatingTable::AboveLast(double x, double* slope) const {
    const int last = pointCount - 1;
    if (clamp) {
        if (slope) *slope = 0.0;
        return ys[last];
    }
    if (slope) *slope = slopeEnd;
    return ys[last] + (x - xs[last]) * slopeEnd;
}

double YAInterpolatingTable::Interpolate(double x, double* slope) const {
    if (mode != kLinear && mode != kSpline) {
        if (slope) *slope = 0.0;
        return 0.0;
    }
    // Relies on low and high set by Bracket or LookupNext.
    const double h = xs[high] - xs[low];
    if (h == 0.0) {
        // A repeated x: the value after the step, as the search from above finds it.
        if (slope) *slope = 0.0;
        return ys[high];
    }
    // a and b weight the two ends: at x = xs[low], a = 1 and b = 0. Example: xs 0 and 2 with x =
    // 0.5 give a = 0.75 and b = 0.25, so the linear result is 0.75*ys[low] + 0.25*ys[high].
    const double a = (xs[high] - x) / h;
    const double b = (x - xs[low]) / h;
    const double chord = (ys[high] - ys[low]) / h;
    if (mode == kLinear) {
        if (slope) *slope = chord;
        return a * ys[low] + b * ys[high];
    }
    const double* y2 = secondDerivatives.elements;
    // This is the derivative of the spline formula below, using da/dx = -1/h and db/dx = 1/h.
    if (slope) *slope = chord - (3 * a * a - 1) / 6 * h * y2[low] + (3 * b * b - 1) / 6 * h * y2[high];
    return a * ys[low] + b * ys[high] + ((a * a * a - a) * y2[low] + (b * b * b - b) * y2[high]) * h * h / 6;
}

// Binary search that ends with high = low + 1. Ties move low upward, so low becomes the last index
// with xs[low] <= x. Example: xs {0,1,1,2} with x = 1 brackets 2..3.
void YAInterpolatingTable::Bracket(double x) {
    low = 0;
    high = pointCount - 1;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        if (x < xs[mid]) {
            high = mid;
        } else {
            low = mid;
        }
    }
}

double YAInterpolatingTable::Lookup(double x, double* slope) {
    if (pointCount < 2) {
        if (slope) *slope = 0.0;
        return 0.0;
    }
    // Only x strictly outside the table is extrapolated. An x equal to an end x is interpolated
    // and gives that end's y.
    if (x < xs[0]) return BelowFirst(x, slope);
    if (x > xs[pointCount - 1]) return AboveLast(x, slope);
    Bracket(x);
    return Interpolate(x, slope);
}

double YAInterpolatingTable::LookupNext(double x) {
    if (pointCount < 2) return 0.0;
    if (low < 0 || high != low + 1 || high > pointCount - 1) {
        // No single interval is bracketed yet (a fresh or reloaded table):
        // find one first, as a full look-up does.
        if (x < xs[0]) return BelowFirst(x, nullptr);
        if (x > xs[pointCount - 1]) return AboveLast(x, nullptr);
        Bracket(x);
        return Interpolate(x, nullptr);
    }
    // Slides the bracket one interval at a time toward x, so the cost grows with the number of
    // points passed since the last call.
    while (x < xs[low]) {
        if (low == 0) return BelowFirst(x, nullptr);
        --low;
        --high;
    }
    while (x > xs[high]) {
        if (high == pointCount - 1) return AboveLast(x, nullptr);
        ++low;
        ++high;
    }
    return Interpolate(x, nullptr);
}

int YAInterpolatingTable::InverseLookup(double y, double& x) const {
    const int n = pointCount;
    if (n < 2) return 0;
    // x on the line through points i and i + 1 where it reaches y. A flat
    // interval reaches its value at its first point and no other value at all.
    auto along = [&](int i) {
        const double rise = ys[i + 1] - ys[i];
        if (rise == 0.0) return xs[i];
        // t is measured from the upper end, so y = ys[i+1] gives t = 0 and xs[i+1]. Example:
        // points (0,0) and (2,4) with y = 1 give t = 0.75 and x = 0.5.
        const double t = (ys[i + 1] - y) / rise;
        return (1 - t) * xs[i + 1] + t * xs[i];
    };
    for (int i = 0; i < n - 1; ++i) {
        // Intervals are scanned from the first, so when values rise and fall, the first rising
        // interval that contains y wins. A falling interval never passes this test.
        if (ys[i] <= y && y <= ys[i + 1]) {
            x = along(i);
            return 1;
        }
    }
    // No interval contains y. Below ys[0] the first interval is extended, otherwise the last one;
    // a flat end interval gives its outer x.
    if (y < ys[0]) {
        x = ys[1] == ys[0] ? xs[0] : along(0);
    } else {
        x = ys[n - 1] == ys[n - 2] ? xs[n - 1] : along(n - 2);
    }
    return 0;
}

// Scaling y by a constant scales a spline's second derivatives by the same constant, so Prepare
// need not run again.
void YAInterpolatingTable::ScaleValues(double factor) {
    for (int i = 0; i < ys.size; ++i) ys[i] *= factor;
    for (int i = 0; i < secondDerivatives.size; ++i) secondDerivatives[i] *= factor;
    slopeStart *= factor;
    slopeEnd *= factor;
}

// The write order here must match the read order below, field for field.
void YAInterpolatingTable::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        xs.Serialize(ar);
        ys.Serialize(ar);
        secondDerivatives.Serialize(ar);
        ar.WriteInt32(clamp);
        ar.WriteDouble(slopeEnd);
        ar.WriteDouble(slopeStart);
        ar.WriteInt32(carried);
        ar.WriteInt32(mode);
        ar.WriteInt32(pointCount);
        return;
    }
    // Everything is read into locals and checked before any member changes, so a record refused by
    // ar.Malformed leaves the table as it was.
    Vector<double> newXs;
    Vector<double> newYs;
    Vector<double> newY2;
    newXs.Serialize(ar);
    newYs.Serialize(ar);
    newY2.Serialize(ar);
    const int newClamp = ar.ReadInt32();
    const double newSlopeEnd = ar.ReadDouble();
    const double newSlopeStart = ar.ReadDouble();
    const int newCarried = ar.ReadInt32();
    const int newMode = ar.ReadInt32();
    const int newCount = ar.ReadInt32();

    // Every evaluation reads the first and last of pointCount values, so the
    // columns must hold exactly that many; the search needs x in order.
    const std::string what = "interpolating table: ";
    if (newCount < 0) ar.Malformed(what + "point count " + std::to_string(newCount));
    if (newXs.size != newCount || newYs.size != newCount)
        ar.Malformed(what + std::to_string(newCount) + " points but " + std::to_string(newXs.size) +
                     " x and " + std::to_string(newYs.size) + " y values");
    if (newMode < kUnusable || newMode > kSpline) ar.Malformed(what + "mode " + std::to_string(newMode));
    // A usable mode needs at least two points, because evaluation reads the first two and last two
    // points.
    if (newMode != kUnusable && newCount < 2)
        ar.Malformed(what + "mode " + std::to_string(newMode) + " with " + std::to_string(newCount) +
                     " points");
    // Only spline mode reads secondDerivatives, so for other modes their count is not checked.
    if (newMode == kSpline && newY2.size != newCount)
        ar.Malformed(what + std::to_string(newCount) + " points but " + std::to_string(newY2.size) +
                     " second derivatives");
    for (int i = 0; i < newCount; ++i) {
        if (!std::isfinite(newXs[i]))
            ar.Malformed(what + "x value " + std::to_string(i) + " is not a number");
        // Equal neighbours are accepted as a step, and only a decrease is refused.
        if (i > 0 && newXs[i] < newXs[i - 1])
            ar.Malformed(what + "x values decrease at point " + std::to_string(i));
    }

    xs = std::move(newXs);
    ys = std::move(newYs);
    secondDerivatives = std::move(newY2);
    clamp = newClamp;
    slopeEnd = newSlopeEnd;
    slopeStart = newSlopeStart;
    carried = newCarried;
    mode = newMode;
    pointCount = newCount;
    // Resets the bracket to the whole table. LookupNext treats that as no bracket unless the table
    // has exactly two points.
    low = 0;
    high = pointCount - 1;
}
