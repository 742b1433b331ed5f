#pragma once
// A table of (x, y) points with x not decreasing, evaluated between its points
// by linear interpolation or a natural cubic spline and beyond them by
// extrapolating the end intervals (or holding the end values). The VCO keeps
// its tuning law (voltage against frequency) in one, named "TuningTable".

#include "framework/containers.h"
#include "framework/results.h"

namespace qw {
class Archive;
}

class YAInterpolatingTable : public YAResultsSource {
public:
    // Evaluation modes.
    enum Mode { kUnusable = 0, kLinear = 1, kSpline = 2 };

    explicit YAInterpolatingTable(YAWorkbookDocObject* owner);

    // Takes the points from an interleaved x0, y0, x1, y1, ... vector (an odd
    // last value is ignored), switches to linear interpolation and prepares the
    // table. Fewer than 2 points: returns 0 and changes nothing.
    int SetPoints(const Vector<double>& interleaved);
    // Works out the end slopes and, in spline mode, the second derivatives. A
    // zero-width first or last interval makes the table unusable (mode 0).
    void Prepare();
    // The value at x; writes the slope dy/dx there when `slope` is given.
    double Lookup(double x, double* slope = nullptr);
    // The value at x, searched from the bracket of the last evaluation: fast
    // for a run of nearby x values.
    double LookupNext(double x);
    // The x at which the table's linear interpolation reaches y, written to
    // `x`. Returns 1 when y lies within an interval of rising values, 0 when
    // the answer is extrapolated (or the table has fewer than 2 points; then
    // `x` is not written).
    int InverseLookup(double y, double& x) const;
    // Multiplies every y value by `factor`; the end slopes and second
    // derivatives follow, so extrapolation stays consistent with the values.
    void ScaleValues(double factor);
    // The table's record inside its owner's record. Loading checks the counts,
    // sizes and ordering and refuses a damaged record with qw::ArchiveError,
    // leaving the table as it was.
    void Serialize(qw::Archive& ar);

    Vector<double> xs;
    Vector<double> ys;
    Vector<double> secondDerivatives;
    int pointCount = 0;
    int mode = kUnusable;
    int carried = 0; // kept through the record, not used
    double slopeStart = 0.0;
    double slopeEnd = 0.0;
    int clamp = 0; // values beyond the table are the end values, not extrapolated
    int low = 0;   // bracket of the last evaluation: xs[low] <= x <= xs[high]
    int high = -1;

private:
    double BelowFirst(double x, double* slope) const;
    double AboveLast(double x, double* slope) const;
    double Interpolate(double x, double* slope) const;
    void Bracket(double x);
    void PrepareSpline();
};
