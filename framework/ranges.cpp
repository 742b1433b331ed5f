/*
 * Implements the ranges of points that a sweep steps through: linear ones with an equal step,
 * logarithmic ones with a constant ratio, and vector ones holding explicit points. The linear and
 * logarithmic kinds share the spaced-range code for snapping, locating and archiving, each
 * supplying its own Position, NearestIndex, PointValue and LastPoint. A caller iterates with
 * FirstPoint, then NextPoint while state.more holds, and the last point is snapped onto stop.
 * Serialize writes spacing, stop, start and count in that order, reads them back in the same
 * order, checks the limits and mends a count under 2.
 */
#include "framework/ranges.h"

#include "platform/archive.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace {

// floor(b) as an index. NaN gives 0 and huge values are held well inside the
// int range, so that a wild x never turns into undefined behaviour.
int FloorToIndex(double b) {
    // NaN is caught first because std::clamp passes NaN through, and converting NaN to int is
    // undefined.
    if (std::isnan(b)) return 0;
    // The bound of 2^30 leaves room for callers that add or subtract from the index without
    // overflowing int.
    constexpr double limit = 1073741824.0; // 2^30
    return static_cast<int>(std::floor(std::clamp(b, -limit, limit)));
}

// The computed last point, or stop when the two differ only by rounding: the
// points of a range laid out from start to stop end exactly at stop. (A range
// that kept its step while its limits moved really ends elsewhere.)
double SnapToStop(double computed, double stop, double scale) {
    // The tolerance scales with the size of the limits; with both limits zero the scale is zero,
    // so only an exact match snaps.
    return std::fabs(computed - stop) <= 1e-9 * scale ? stop : computed;
}

void RequirePositiveLimits(double start, double stop) {
    // The negated form also rejects NaN limits, because every comparison with NaN is false.
    if (!(start > 0.0 && stop > 0.0 && std::isfinite(start) && std::isfinite(stop)))
        throw XError("A logarithmic range needs positive limits");
}

} // namespace

// Kinds without a step or a ratio return 0 and leave `out` untouched.
int YARange::GetStep(double&) const {
    return 0;
}
int YARange::GetRatio(double&) const {
    return 0;
}
void YARange::Serialize(qw::Archive&) {}

// ---------------------------------------------------------------------------
// Linear and logarithmic ranges

void YASpacedRange::SnapToPoint(double& x, int& index) const {
    const double last = LastPoint();
    if (x <= start) {
        x = start;
        index = 0;
    } else if (x >= last) {
        x = last;
        index = count - 1;
    } else {
        // With 0 to 10 in 11 points, x = 3.4 gives index 3 and x = 3.
        index = NearestIndex(x);
        x = PointValue(index);
    }
}

// Returns the fraction of x inside the interval from point `index` to point `index + 1`; at or
// beyond the last point it answers the last interval with fraction 1. For 0 to 10 in 11 points, x
// = 3.4 gives index 3 and about 0.4.
double YASpacedRange::Locate(double& x, int& index) const {
    const double last = LastPoint();
    // Written negated so that a NaN x also lands on the first point.
    if (!(x > start)) {
        x = start;
        index = 0;
        return 0.0;
    }
    if (x >= last) {
        x = last;
        index = count - 2;
        return 1.0;
    }
    const double b = Position(x);
    // Rounding can put b on the last point itself; the interval below it holds x.
    index = std::clamp(FloorToIndex(b), 0, count - 2);
    return std::clamp(b - index, 0.0, 1.0);
}

int YASpacedRange::IndexAtOrBelow(double x) const {
    // May be negative or at least count when x lies outside the range.
    return FloorToIndex(Position(x));
}

// ReadRecord must read the fields in exactly this order.
void YASpacedRange::WriteRecord(qw::Archive& ar, double spacing) const {
    ar.WriteDouble(spacing);
    ar.WriteDouble(stop);
    ar.WriteDouble(start);
    ar.WriteInt32(count);
}

YASpacedRange::Record YASpacedRange::ReadRecord(qw::Archive& ar) {
    Record record;
    record.spacing = ar.ReadDouble();
    record.stop = ar.ReadDouble();
    record.start = ar.ReadDouble();
    record.count = ar.ReadInt32();
    return record;
}

// ---------------------------------------------------------------------------
// Linear range

YALinearRange::YALinearRange(double start, double stop, int count) {
    YALinearRange::Init(start, stop, count, 0);
}

std::unique_ptr<YARange> YALinearRange::Clone() const {
    return std::make_unique<YALinearRange>(*this);
}

int YALinearRange::AssignFrom(const YARange& other) {
    const auto* linear = dynamic_cast<const YALinearRange*>(&other);
    if (!linear) return 0;
    Init(linear->start, linear->stop, linear->count, 0);
    return 1;
}

// Mode 0 sets count (at least 2) and the step: 0 to 10 with 5 points gives step 2.5, and a count
// of 1 becomes 2 points with step 10. Any other mode only moves the limits and keeps count and
// step.
void YALinearRange::Init(double newStart, double newStop, int newCount, int mode) {
    start = newStart;
    stop = newStop;
    if (mode != 0) return;
    count = std::max(newCount, 2);
    step = (stop - start) / (count - 1);
}

double YALinearRange::LastPoint() const {
    return SnapToStop(start + (count - 1) * step, stop, std::fabs(start) + std::fabs(stop));
}

void YALinearRange::FirstPoint(YARangeState& state) const {
    state.x = start;
    state.index = 0;
    state.more = count > 0;
    // end lies half a step beyond stop.
    state.end = stop + step / 2;
}

void YALinearRange::NextPoint(YARangeState& state) const {
    ++state.index;
    state.more = state.index < count;
    // The last point comes from LastPoint instead of the running sum, so that accumulated rounding
    // does not keep it off stop.
    state.x = state.index == count - 1 ? LastPoint() : state.x + step;
}

double YALinearRange::Position(double x) const {
    // A zero step (start equal to stop) puts every x at position 0.
    return step != 0.0 ? (x - start) / step : 0.0;
}

int YALinearRange::NearestIndex(double x) const {
    // Adding half a step before flooring rounds to the nearest point, with halves going up: step
    // 2.5 and x = 3.75 give (3.75 + 1.25) / 2.5 = 2.
    return step != 0.0 ? std::clamp(FloorToIndex((x - start + step / 2) / step), 0, count - 1) : 0;
}

double YALinearRange::PointValue(int index) const {
    return index == count - 1 ? LastPoint() : start + index * step;
}

int YALinearRange::GetStep(double& out) const {
    out = step;
    return 1;
}

void YALinearRange::Describe(std::ostream& os) const {
    os << "Linear Range from " << start << " to " << stop << " with " << count << " points" << '\n';
}

void YALinearRange::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecord(ar, step);
        return;
    }
    Record record = ReadRecord(ar);
    if (!std::isfinite(record.start) || !std::isfinite(record.stop)) ar.Malformed("linear range limits");
    if (record.count < 2) {
        // A single point (or none) has no step; keep the limits as two points.
        record.count = 2;
        record.spacing = record.stop - record.start;
    }
    if (!std::isfinite(record.spacing)) ar.Malformed("linear range step");
    start = record.start;
    stop = record.stop;
    count = record.count;
    step = record.spacing;
}

// ---------------------------------------------------------------------------
// Logarithmic range

YALogarithmicRange::YALogarithmicRange(double newStart, double newStop, double pointsPerDecade) {
    RequirePositiveLimits(newStart, newStop);
    start = newStart;
    stop = newStop;
    SetPointsPerDecade(pointsPerDecade);
}

void YALogarithmicRange::SetPointsPerDecade(double pointsPerDecade) {
    // The density passes through float precision first. With 1 to 1000 at 10 points a decade, low
    // is 0 and high is 30, so there are 31 points; the 0.000001 nudges keep exact grid values from
    // adding an extra point.
    const double n = static_cast<float>(pointsPerDecade);
    const double low = std::floor(std::log10(start) * n + 0.000001);
    const double high = std::ceil(std::log10(stop) * n - 0.000001);
    double points = high - low + 1;
    // At most 1001 points.
    if (points > 1000) {
        points = 1001;
    } else if (!(points >= 2)) {
        points = 2; // also a NaN from a non-finite density
    }
    count = static_cast<int>(points);
    // The ratio spreads the points evenly on a log scale between the actual limits, not on a
    // decade grid.
    ratio = std::pow(stop / start, 1.0 / (count - 1));
}

std::unique_ptr<YARange> YALogarithmicRange::Clone() const {
    return std::make_unique<YALogarithmicRange>(*this);
}

int YALogarithmicRange::AssignFrom(const YARange& other) {
    const auto* log = dynamic_cast<const YALogarithmicRange*>(&other);
    if (!log) return 0;
    Init(log->start, log->stop, log->count, 0);
    return 1;
}

// Mode 1 reads newCount as points per decade; any other mode besides 0 only moves the limits and
// keeps count and ratio.
void YALogarithmicRange::Init(double newStart, double newStop, int newCount, int mode) {
    RequirePositiveLimits(newStart, newStop);
    start = newStart;
    stop = newStop;
    if (mode == 0) {
        count = std::max(newCount, 2);
        ratio = std::pow(stop / start, 1.0 / (count - 1));
    } else if (mode == 1) {
        SetPointsPerDecade(newCount);
    }
}

// start * ratio^index by repeated squaring; a negative index divides.
double YALogarithmicRange::Power(int index) const {
    // long long, so that negating the most negative int cannot overflow.
    long long n = index;
    const bool negative = n < 0;
    if (negative) n = -n;
    double result = 1.0;
    double base = ratio;
    while (n > 0) {
        if (n & 1) result *= base;
        base *= base;
        n >>= 1;
    }
    return negative ? start / result : start * result;
}

double YALogarithmicRange::LastPoint() const {
    return SnapToStop(Power(count - 1), stop, stop);
}

void YALogarithmicRange::FirstPoint(YARangeState& state) const {
    state.x = start;
    state.index = 0;
    state.more = count > 0;
    // end is the midpoint between stop and the point one ratio beyond it.
    state.end = stop * (ratio + 1) / 2;
}

void YALogarithmicRange::NextPoint(YARangeState& state) const {
    ++state.index;
    state.more = state.index < count;
    state.x = state.index == count - 1 ? LastPoint() : state.x * ratio;
}

double YALogarithmicRange::Position(double x) const {
    const double lnRatio = std::log(ratio);
    // A ratio of 1 has a zero log, so every x is at position 0.
    return lnRatio != 0.0 ? std::log(x / start) / lnRatio : 0.0;
}

int YALogarithmicRange::NearestIndex(double x) const {
    const double lnRatio = std::log(ratio);
    // Rounding on the log scale: with start 1 and ratio 10, x = 3 gives index 0 and x = 3.2 gives
    // index 1.
    return lnRatio != 0.0 ? std::clamp(FloorToIndex(std::log(x / start) / lnRatio + 0.5), 0, count - 1) : 0;
}

double YALogarithmicRange::PointValue(int index) const {
    return index == count - 1 ? LastPoint() : Power(index);
}

int YALogarithmicRange::GetRatio(double& out) const {
    out = ratio;
    return 1;
}

void YALogarithmicRange::Describe(std::ostream& os) const {
    os << "Logarithmic Range from " << start << " to " << stop << " with " << count << " points" << '\n';
}

void YALogarithmicRange::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecord(ar, ratio);
        return;
    }
    Record record = ReadRecord(ar);
    if (!(record.start > 0.0 && record.stop > 0.0 && std::isfinite(record.start) &&
          std::isfinite(record.stop)))
        ar.Malformed("logarithmic range limits");
    // A count under 2 keeps the limits as two points whose ratio is stop / start.
    if (record.count < 2) {
        record.count = 2;
        record.spacing = record.stop / record.start;
    }
    if (!(record.spacing > 0.0 && std::isfinite(record.spacing))) ar.Malformed("logarithmic range ratio");
    start = record.start;
    stop = record.stop;
    count = record.count;
    ratio = record.spacing;
}

// ---------------------------------------------------------------------------
// Vector range

YAVectorRange::YAVectorRange() : Vector<double>(10) {}

// Only the points are copied; the YARange part is default-constructed.
YAVectorRange::YAVectorRange(const YAVectorRange& other) : YARange(), Vector<double>(other) {}

YAVectorRange& YAVectorRange::operator=(const YAVectorRange& other) {
    Vector<double>::operator=(other);
    return *this;
}

std::unique_ptr<YARange> YAVectorRange::Clone() const {
    return std::make_unique<YAVectorRange>(*this);
}

int YAVectorRange::AssignFrom(const YARange& other) {
    const auto* vector = dynamic_cast<const YAVectorRange*>(&other);
    if (!vector) return 0;
    SetPoints(*vector);
    return 1;
}

void YAVectorRange::SetPoints(const Vector<double>& points) {
    // Copying from itself would change nothing, so it returns at once.
    if (&points == static_cast<const Vector<double>*>(this)) return;
    // Resizes only when the sizes differ, then copies every element.
    if (points.size != size) dimension(points.size);
    for (int i = 0; i < size; ++i) elements[i] = points.elements[i];
}

double YAVectorRange::GetStart() const {
    return size > 0 ? elements[0] : 0.0;
}
double YAVectorRange::GetStop() const {
    return size > 0 ? elements[size - 1] : 0.0;
}

void YAVectorRange::FirstPoint(YARangeState& state) const {
    state.index = 0;
    state.more = size > 0;
    if (state.more) state.x = elements[0];
}

void YAVectorRange::NextPoint(YARangeState& state) const {
    ++state.index;
    // The index >= 0 check keeps a state whose index has gone negative from reading outside the
    // points.
    state.more = state.index >= 0 && state.index < size;
    if (state.more) state.x = elements[state.index];
}

void YAVectorRange::SnapToPoint(double& x, int& index) const {
    const int n = size;
    if (n == 0) {
        index = 0;
        return;
    }
    const double* p = elements;
    if (x <= p[0]) {
        x = p[0];
        index = 0;
        return;
    }
    if (x >= p[n - 1]) {
        x = p[n - 1];
        index = n - 1;
        return;
    }
    // `index` serves as a starting hint: the two walks move down and then up as if the points
    // ascended, so a hint near the answer keeps them short.
    int i = std::clamp(index, 0, n - 1);
    while (i > 0 && x < p[i]) --i;
    while (i < n - 1 && x > p[i + 1]) ++i;
    // A value halfway between two points stays at the lower one.
    if (i < n - 1 && p[i + 1] - x < x - p[i]) ++i;
    x = p[i];
    index = i;
}

double YAVectorRange::Locate(double& x, int& index) const {
    const int n = size;
    const double* p = elements;
    if (n < 2) {
        // No interval: the single point (if any) with fraction 0.
        if (n == 1) x = p[0];
        index = 0;
        return 0.0;
    }
    if (!(x > p[0])) {
        x = p[0];
        index = 0;
        return 0.0;
    }
    if (x >= p[n - 1]) {
        x = p[n - 1];
        index = n - 2;
        return 1.0;
    }
    // Uses the same hinted walk as SnapToPoint.
    int i = std::clamp(index, 0, n - 1);
    while (i > 0 && x < p[i]) --i;
    while (i < n - 1 && x > p[i + 1]) ++i;
    if (i == n - 1) {
        index = n - 2;
        return 1.0;
    }
    index = i;
    const double width = p[i + 1] - p[i];
    // Two equal neighbouring points give fraction 0 instead of dividing by zero.
    return width > 0.0 ? (x - p[i]) / width : 0.0;
}

int YAVectorRange::IndexAtOrBelow(double x) const {
    const int n = size;
    if (n < 2) return 0;
    const double* p = elements;
    if (x <= p[0]) return 0;
    if (x >= p[n - 1]) return n - 2;
    // The first point at or above x closes the interval.
    const int above = static_cast<int>(std::lower_bound(p, p + n, x) - p);
    return std::clamp(above - 1, 0, n - 2);
}

double YAVectorRange::PointValue(int index) const {
    if (size == 0) return 0.0;
    // Indexes outside the points read the nearest end point.
    return elements[std::clamp(index, 0, size - 1)];
}

void YAVectorRange::Describe(std::ostream& os) const {
    os << "Vector Range "
       << " with " << size << " points" << '\n';
    // Writes one line per point after the heading.
    for (int i = 0; i < size; ++i) os << "\tv[" << i << "] = " << elements[i] << '\n';
}
