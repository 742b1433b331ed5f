#pragma once
// Sweep ranges: the x values at which a real result is sampled. Evenly spaced
// points, geometrically spaced points chosen by points per decade, or an
// explicit ascending list. All kinds share one interface to walk the points,
// to find the interval around a value (for interpolation) and to snap a value
// onto a point.
//
// Every linear and logarithmic range has at least two points, so that an
// interval always exists: a request for fewer points gets two. A logarithmic
// range needs positive, finite limits and refuses others with XError.

#include "framework/containers.h"

#include <iosfwd>
#include <memory>

namespace qw {
class Archive;
}

// The cursor of a walk over a range's points.
struct YARangeState {
    double x = 0.0;    // the current point
    double end = 0.0;  // linear and logarithmic ranges: half a step beyond the last point
    int index = 0;     // the index of the current point
    bool more = false; // false once the walk has passed the last point
};

class YARange {
public:
    virtual ~YARange() = default;

    // A new range of the same kind with the same points.
    virtual std::unique_ptr<YARange> Clone() const = 0;
    // Takes over the points of a range of the same kind and returns 1; returns
    // 0 and changes nothing when the other range is of another kind.
    virtual int AssignFrom(const YARange& other) = 0;
    // Sets explicit points (vector ranges only; the other kinds ignore it).
    virtual void SetPoints(const Vector<double>& points) = 0;
    // Lays the points out. `mode` 0: `count` points from start to stop. For a
    // logarithmic range mode 1 takes `count` as points per decade. Any other
    // mode moves start and stop and keeps the count and the step or ratio. A
    // vector range ignores it.
    virtual void Init(double start, double stop, int count, int mode) = 0;
    virtual bool IsLogarithmic() const { return false; }
    virtual bool IsVector() const { return false; }
    virtual double GetStart() const = 0;
    virtual double GetStop() const = 0;
    // start <= x <= stop.
    virtual bool Contains(double x) const = 0;
    virtual void NextPoint(YARangeState& state) const = 0;
    virtual void FirstPoint(YARangeState& state) const = 0;
    // Moves x onto the nearest point and gives its index; for a vector range
    // `index` comes in as the place to start searching from.
    virtual void SnapToPoint(double& x, int& index) const = 0;
    // Finds the interval [index, index + 1] that holds x and returns the
    // fraction of x within it (0 ... 1). Outside the range x is moved to the
    // nearer end. For a vector range `index` comes in as a search hint.
    virtual double Locate(double& x, int& index) const = 0;
    // The index of the interval that holds x. Linear and logarithmic ranges
    // do not clamp it to the range; a vector range does.
    virtual int IndexAtOrBelow(double x) const = 0;
    virtual double PointValue(int index) const = 0;
    virtual int GetCount() const = 0;
    // A linear range writes its step and returns 1; other kinds return 0.
    virtual int GetStep(double& out) const;
    // A logarithmic range writes its ratio and returns 1; other kinds return 0.
    virtual int GetRatio(double& out) const;
    // A one-line description (vector ranges add a line per point), in the
    // stream's own number format.
    virtual void Describe(std::ostream& os) const = 0;
    // The design-file record: step or ratio, stop, start (doubles) and the
    // count (int32), 28 bytes. Vector ranges have no record and store nothing.
    virtual void Serialize(qw::Archive& ar);
};

// The common ground of linear and logarithmic ranges: `count` points from
// start to stop, one constant spacing apart (a step added or a ratio
// multiplied). Walking and locating differ only in how a value maps onto the
// points, so the clamping at the ends lives here once.
class YASpacedRange : public YARange {
public:
    void SetPoints(const Vector<double>&) override {}
    double GetStart() const override { return start; }
    double GetStop() const override { return stop; }
    bool Contains(double x) const override { return start <= x && x <= stop; }
    void SnapToPoint(double& x, int& index) const override;
    double Locate(double& x, int& index) const override;
    int IndexAtOrBelow(double x) const override;
    int GetCount() const override { return count; }

    double start = 0.0;
    double stop = 0.0;
    int count = 2;

protected:
    // The computed last point, or stop itself where the two differ only by
    // rounding.
    virtual double LastPoint() const = 0;
    // x as a fractional index: 2.5 lies halfway between points 2 and 3. A
    // range with no spacing gives 0.
    virtual double Position(double x) const = 0;
    // The index of the point nearest x, for x strictly inside the range.
    virtual int NearestIndex(double x) const = 0;
    // The design-file record both kinds share: spacing (step or ratio), stop,
    // start (doubles) and the count (int32).
    struct Record {
        double spacing = 0.0;
        double stop = 0.0;
        double start = 0.0;
        int count = 0;
    };
    void WriteRecord(qw::Archive& ar, double spacing) const;
    static Record ReadRecord(qw::Archive& ar);
};

// Evenly spaced points: point i is start + i * step.
class YALinearRange : public YASpacedRange {
public:
    // `count` below 2 gives 2 points.
    YALinearRange(double start, double stop, int count);

    std::unique_ptr<YARange> Clone() const override;
    int AssignFrom(const YARange& other) override;
    void Init(double start, double stop, int count, int mode) override;
    void NextPoint(YARangeState& state) const override;
    void FirstPoint(YARangeState& state) const override;
    double PointValue(int index) const override;
    int GetStep(double& out) const override;
    void Describe(std::ostream& os) const override;
    void Serialize(qw::Archive& ar) override;

    double step = 0.0;

private:
    double LastPoint() const override;
    double Position(double x) const override;
    int NearestIndex(double x) const override;
};

// Geometrically spaced points: point i is start * ratio^i.
class YALogarithmicRange : public YASpacedRange {
public:
    // The count follows from the points per decade (see SetPointsPerDecade).
    // Throws XError unless start and stop are positive and finite.
    YALogarithmicRange(double start, double stop, double pointsPerDecade);

    // Chooses the count from a decade grid of `pointsPerDecade` points (taken
    // in single precision) that covers start ... stop, at most 1001 points in
    // all, and spaces that many points from exactly start to exactly stop.
    void SetPointsPerDecade(double pointsPerDecade);

    std::unique_ptr<YARange> Clone() const override;
    int AssignFrom(const YARange& other) override;
    void Init(double start, double stop, int count, int mode) override;
    bool IsLogarithmic() const override { return true; }
    void NextPoint(YARangeState& state) const override;
    void FirstPoint(YARangeState& state) const override;
    double PointValue(int index) const override;
    int GetRatio(double& out) const override;
    void Describe(std::ostream& os) const override;
    void Serialize(qw::Archive& ar) override;

    double ratio = 1.0; // between neighbouring points

private:
    double LastPoint() const override;
    double Position(double x) const override;
    int NearestIndex(double x) const override;
    double Power(int index) const;
};

// An explicit list of points, which must be ascending (nothing checks it).
class YAVectorRange : public YARange, public Vector<double> {
public:
    // Ten points, all 0.0.
    YAVectorRange();
    YAVectorRange(const YAVectorRange& other);
    YAVectorRange& operator=(const YAVectorRange& other);

    std::unique_ptr<YARange> Clone() const override;
    int AssignFrom(const YARange& other) override;
    void SetPoints(const Vector<double>& points) override;
    void Init(double, double, int, int) override {}
    bool IsVector() const override { return true; }
    double GetStart() const override;
    double GetStop() const override;
    bool Contains(double x) const override { return size > 0 && GetStart() <= x && x <= GetStop(); }
    void NextPoint(YARangeState& state) const override;
    void FirstPoint(YARangeState& state) const override;
    void SnapToPoint(double& x, int& index) const override;
    double Locate(double& x, int& index) const override;
    int IndexAtOrBelow(double x) const override;
    // An index outside the list gives the nearer end point (0.0 when empty).
    double PointValue(int index) const override;
    int GetCount() const override { return size; }
    void Describe(std::ostream& os) const override;
};
