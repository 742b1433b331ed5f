#include "framework/ranges.h"

#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace {

YAVectorRange MakeVector(std::initializer_list<double> points) {
    YAVectorRange range;
    Vector<double> v(static_cast<int>(points.size()));
    int i = 0;
    for (double p : points) v[i++] = p;
    range.SetPoints(v);
    return range;
}

std::vector<double> Walk(const YARange& range) {
    std::vector<double> xs;
    YARangeState state;
    for (range.FirstPoint(state); state.more; range.NextPoint(state)) {
        EXPECT_EQ(state.index, static_cast<int>(xs.size()));
        xs.push_back(state.x);
    }
    return xs;
}

TEST(LogarithmicRange, CountFollowsTheDecadeGrid) {
    struct Case {
        double start, stop, perDecade;
        int count;
        double ratio;
    };
    const Case cases[] = {
        // 1 .. 1e12 at 90/decade: grid 0 .. 1080 gives 1081 points, capped to 1001; ratio 10^(12/1000).
        {1.0, 1e12, 90, 1001, std::pow(10.0, 0.012)},
        // 1000 .. 1e6 at 10/decade: grid 30 .. 60, 31 points, ratio 10^0.1.
        {1000.0, 1e6, 10, 31, std::pow(10.0, 0.1)},
        // 2 .. 50 at 10/decade: floor(3.0103) = 3, ceil(16.9897) = 17, 15 points, ratio 25^(1/14).
        {2.0, 50.0, 10, 15, std::pow(25.0, 1.0 / 14)},
        // 1 .. 100 at 1000/decade: 2001 grid points, capped to 1001; ratio 100^(1/1000).
        {1.0, 100.0, 1000, 1001, std::pow(100.0, 1.0 / 1000)},
        // A density of 0 or a negative one still leaves the two end points.
        {10.0, 1000.0, 0, 2, 100.0},
        {10.0, 1000.0, -3, 2, 100.0},
        {10.0, 1000.0, std::numeric_limits<double>::quiet_NaN(), 2, 100.0},
    };
    for (const auto& c : cases) {
        YALogarithmicRange range(c.start, c.stop, c.perDecade);
        EXPECT_EQ(range.GetCount(), c.count) << c.start << ".." << c.stop << " @" << c.perDecade;
        double ratio = 0;
        EXPECT_EQ(range.GetRatio(ratio), 1);
        EXPECT_NEAR(ratio, c.ratio, 1e-14 * c.ratio);
        // The points run exactly from start to stop.
        EXPECT_EQ(range.PointValue(0), c.start);
        EXPECT_EQ(range.PointValue(c.count - 1), c.stop);
        const auto xs = Walk(range);
        ASSERT_EQ(static_cast<int>(xs.size()), c.count);
        EXPECT_EQ(xs.front(), c.start);
        EXPECT_EQ(xs.back(), c.stop);
    }
}

TEST(LogarithmicRange, PointsAreGeometric) {
    YALogarithmicRange range(1.0, 1e12, 90);
    // Point 500 of 1001 from 1 to 1e12 is 10^(12 * 500 / 1000) = 1e6.
    EXPECT_NEAR(range.PointValue(500), 1e6, 1e-6);
    YALogarithmicRange decade(1000.0, 1e6, 10);
    EXPECT_NEAR(decade.PointValue(10), 1e4, 1e-9);
    // A negative index divides: 1000 / (10^0.1)^10 = 100.
    EXPECT_NEAR(decade.PointValue(-10), 100.0, 1e-11);
    double step = -1;
    EXPECT_EQ(decade.GetStep(step), 0);
    EXPECT_EQ(step, -1);
    EXPECT_TRUE(decade.IsLogarithmic());
    EXPECT_FALSE(decade.IsVector());
}

TEST(LogarithmicRange, NonPositiveLimitsAreRefused) {
    EXPECT_THROW(YALogarithmicRange(0.0, 10.0, 10), XError);
    EXPECT_THROW(YALogarithmicRange(1.0, -10.0, 10), XError);
    EXPECT_THROW(YALogarithmicRange(1.0, std::numeric_limits<double>::infinity(), 10), XError);
    YALogarithmicRange range(1000.0, 1e6, 10);
    EXPECT_THROW(range.Init(-1.0, 10.0, 5, 0), XError);
    // The refused Init left the range as it was.
    EXPECT_EQ(range.start, 1000.0);
    EXPECT_EQ(range.stop, 1e6);
    EXPECT_EQ(range.count, 31);
}

TEST(Ranges, InitModes) {
    YALinearRange linear(0.0, 30.0, 60);
    double step = 0;
    EXPECT_EQ(linear.GetStep(step), 1);
    EXPECT_EQ(step, 30.0 / 59); // (stop - start) / (count - 1)
    linear.Init(0.0, 10.0, 11, 0);
    EXPECT_EQ(linear.count, 11);
    EXPECT_EQ(linear.step, 1.0);
    linear.Init(5.0, 20.0, 99, 2); // moves the limits, keeps count and step
    EXPECT_EQ(linear.start, 5.0);
    EXPECT_EQ(linear.stop, 20.0);
    EXPECT_EQ(linear.count, 11);
    EXPECT_EQ(linear.step, 1.0);
    EXPECT_EQ(linear.PointValue(10), 15.0); // 5 + 10 * 1: the kept step, not stop

    YALogarithmicRange log(1.0, 10.0, 1);
    log.Init(1.0, 100.0, 3, 0); // ratio (100 / 1)^(1 / 2) = 10
    EXPECT_EQ(log.count, 3);
    EXPECT_DOUBLE_EQ(log.ratio, 10.0);
    log.Init(10.0, 1000.0, 5, 1); // 5 per decade: grid 5 .. 15, 11 points, ratio 10^0.2
    EXPECT_EQ(log.count, 11);
    EXPECT_NEAR(log.ratio, std::pow(10.0, 0.2), 1e-15);
    log.Init(20.0, 2000.0, 77, 3); // keeps count and ratio
    EXPECT_EQ(log.count, 11);
    EXPECT_NEAR(log.ratio, std::pow(10.0, 0.2), 1e-15);
    EXPECT_EQ(log.start, 20.0);
}

TEST(LinearRange, FewerThanTwoPointsBecomeTwo) {
    for (int count : {1, 0, -5}) {
        YALinearRange range(2.0, 6.0, count);
        EXPECT_EQ(range.GetCount(), 2) << count;
        EXPECT_EQ(range.step, 4.0) << count;
        int index = -1;
        double x = 3.0;
        EXPECT_DOUBLE_EQ(range.Locate(x, index), 0.25) << count; // (3 - 2) / 4
        EXPECT_EQ(index, 0);
    }
}

// A range whose start equals its stop has step 0 or ratio 1: no operation may
// divide by it.
TEST(Ranges, CoincidentLimitsDoNotDivideByZero) {
    YALinearRange linear(5.0, 5.0, 10);
    YALogarithmicRange log(5.0, 5.0, 10);
    for (const YARange* range : {static_cast<const YARange*>(&linear), static_cast<const YARange*>(&log)}) {
        for (double probe : {4.0, 5.0, 6.0}) {
            double x = probe;
            int index = 3;
            const double fraction = range->Locate(x, index);
            EXPECT_EQ(x, 5.0);
            EXPECT_TRUE(index == 0 || index == range->GetCount() - 2);
            EXPECT_TRUE(fraction == 0.0 || fraction == 1.0);
            x = probe;
            range->SnapToPoint(x, index);
            EXPECT_EQ(x, 5.0);
            EXPECT_EQ(range->IndexAtOrBelow(probe), 0);
        }
    }
}

TEST(Ranges, LocateAtAndBeyondTheEnds) {
    YALinearRange linear(0.0, 30.0, 60);
    YALogarithmicRange log(1000.0, 1e6, 10);
    YAVectorRange vector = MakeVector({1.0, 2.0, 4.0});
    struct Case {
        const YARange* range;
        double x;
        double expectX;
        int expectIndex;
        double expectFraction;
    };
    const Case cases[] = {
        // At or beyond the stop: the last interval (count - 2) with fraction 1, x moved onto stop.
        {&linear, 30.0, 30.0, 58, 1.0},
        {&linear, 45.0, 30.0, 58, 1.0},
        {&log, 1e6, 1e6, 29, 1.0},
        {&log, 5e6, 1e6, 29, 1.0},
        {&vector, 4.0, 4.0, 1, 1.0},
        {&vector, 9.0, 4.0, 1, 1.0},
        // At or below the start: interval 0, fraction 0.
        {&linear, 0.0, 0.0, 0, 0.0},
        {&linear, -1.0, 0.0, 0, 0.0},
        {&log, 1000.0, 1000.0, 0, 0.0},
        {&log, 10.0, 1000.0, 0, 0.0},
        {&vector, 0.5, 1.0, 0, 0.0},
        // Inside. Linear: b = 1 / (30 / 59) = 59 / 30 = 1.9666...
        {&linear, 1.0, 1.0, 1, 59.0 / 30 - 1},
        // Logarithmic: b = ln(2000 / 1000) / ln(10^0.1) = 10 log10(2) = 3.0103.
        {&log, 2000.0, 2000.0, 3, 10 * std::log10(2.0) - 3},
        // Vector: 3 lies halfway between 2 and 4; 2 ends the first interval.
        {&vector, 3.0, 3.0, 1, 0.5},
        {&vector, 2.0, 2.0, 0, 1.0},
    };
    for (const auto& c : cases) {
        double x = c.x;
        int index = 0;
        const double fraction = c.range->Locate(x, index);
        EXPECT_DOUBLE_EQ(x, c.expectX) << c.x;
        EXPECT_EQ(index, c.expectIndex) << c.x;
        EXPECT_NEAR(fraction, c.expectFraction, 1e-12) << c.x;
    }
}

TEST(Ranges, LocateNearTheStopStaysInsideTheLastInterval) {
    // Just below the stop, rounding can make the interval index equal the last
    // point; the index must stay at count - 2 so that samples[index + 1] exists.
    YALinearRange linear(0.0, 30.0, 60);
    YALogarithmicRange log(1.0, 1e12, 90);
    for (const YARange* range : {static_cast<const YARange*>(&linear), static_cast<const YARange*>(&log)}) {
        double x = std::nextafter(range->GetStop(), 0.0);
        int index = 0;
        const double fraction = range->Locate(x, index);
        EXPECT_EQ(index, range->GetCount() - 2);
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
    }
}

TEST(VectorRange, SnapToPointTiesStayBelow) {
    YAVectorRange range = MakeVector({1.0, 2.0, 4.0});
    struct Case {
        double x;
        int hint;
        double expectX;
        int expectIndex;
    };
    const Case cases[] = {
        {2.9, 0, 2.0, 1}, // 0.9 from 2, 1.1 from 4
        {3.1, 0, 4.0, 2}, // 1.1 from 2, 0.9 from 4
        {3.0, 0, 2.0, 1}, // a tie stays at the lower point
        {2.9, 2, 2.0, 1}, // the same from a hint above
        {3.0, 7, 2.0, 1}, // a hint beyond the list is clamped first
        {0.5, 1, 1.0, 0}, {9.0, 0, 4.0, 2},
    };
    for (const auto& c : cases) {
        double x = c.x;
        int index = c.hint;
        range.SnapToPoint(x, index);
        EXPECT_EQ(x, c.expectX) << c.x << " hint " << c.hint;
        EXPECT_EQ(index, c.expectIndex) << c.x << " hint " << c.hint;
    }
}

TEST(Ranges, SnapToPointOfLinearAndLogarithmic) {
    YALinearRange linear(0.0, 10.0, 11);
    YALogarithmicRange log(1000.0, 1e6, 10);
    struct Case {
        const YARange* range;
        double x;
        double expectX;
        int expectIndex;
    };
    const Case cases[] = {
        {&linear, 3.4, 3.0, 3}, // floor(3.4 + 0.5)
        {&linear, 3.6, 4.0, 4},
        {&linear, -2.0, 0.0, 0},
        {&linear, 12.0, 10.0, 10},
        // 1250 lies at b = 10 log10(1.25) = 0.969 intervals: nearest point 1, 1000 * 10^0.1.
        {&log, 1250.0, 1000.0 * std::pow(10.0, 0.1), 1},
        {&log, 1100.0, 1000.0, 0}, // b = 0.414
        {&log, 2e6, 1e6, 30},
    };
    for (const auto& c : cases) {
        double x = c.x;
        int index = -1;
        c.range->SnapToPoint(x, index);
        EXPECT_NEAR(x, c.expectX, 1e-9 * c.expectX) << c.x;
        EXPECT_EQ(index, c.expectIndex) << c.x;
    }
}

TEST(Ranges, IndexAtOrBelow) {
    YALinearRange linear(0.0, 10.0, 11); // step 1
    YALogarithmicRange log(1000.0, 1e6, 10);
    YAVectorRange vector = MakeVector({1.0, 2.0, 4.0});
    // An inner point: the linear range gives the point's own index, the vector
    // range the interval below it.
    EXPECT_EQ(linear.IndexAtOrBelow(2.0), 2);
    EXPECT_EQ(vector.IndexAtOrBelow(2.0), 0);
    EXPECT_EQ(vector.IndexAtOrBelow(1.5), 0);
    EXPECT_EQ(vector.IndexAtOrBelow(3.0), 1);
    // The vector range clamps to its intervals; the others do not.
    EXPECT_EQ(vector.IndexAtOrBelow(0.0), 0);
    EXPECT_EQ(vector.IndexAtOrBelow(4.0), 1);
    EXPECT_EQ(vector.IndexAtOrBelow(99.0), 1);
    EXPECT_EQ(linear.IndexAtOrBelow(-3.0), -3);
    EXPECT_EQ(linear.IndexAtOrBelow(25.5), 25);
    EXPECT_EQ(log.IndexAtOrBelow(2000.0), 3); // floor(10 log10 2) = floor(3.0103)
    EXPECT_EQ(log.IndexAtOrBelow(500.0), -4); // floor(10 log10 0.5) = floor(-3.0103)
    // A wild value gives some index, never undefined behaviour.
    (void)linear.IndexAtOrBelow(1e300);
    (void)linear.IndexAtOrBelow(std::numeric_limits<double>::quiet_NaN());
}

TEST(Ranges, IterationYieldsCountValues) {
    YALinearRange linear(0.0, 30.0, 60);
    YALogarithmicRange log(1000.0, 1e6, 10);
    YAVectorRange vector = MakeVector({1.0, 2.0, 4.0, 8.0});
    YAVectorRange empty = MakeVector({});
    for (const YARange* range : {static_cast<const YARange*>(&linear), static_cast<const YARange*>(&log),
                                 static_cast<const YARange*>(&vector), static_cast<const YARange*>(&empty)}) {
        const auto xs = Walk(*range);
        ASSERT_EQ(static_cast<int>(xs.size()), range->GetCount());
        for (int i = 0; i < range->GetCount(); ++i)
            EXPECT_NEAR(xs[i], range->PointValue(i), 1e-12 * std::fabs(range->PointValue(i))) << i;
    }
    EXPECT_EQ(Walk(linear).back(), 30.0);
    YARangeState state;
    state.end = -7;
    linear.FirstPoint(state);
    EXPECT_DOUBLE_EQ(state.end, 30.0 + 15.0 / 59); // stop + step / 2
    log.FirstPoint(state);
    EXPECT_DOUBLE_EQ(state.end, 1e6 * (std::pow(10.0, 0.1) + 1) / 2); // stop * (ratio + 1) / 2
    state.end = -7;
    vector.FirstPoint(state);
    EXPECT_EQ(state.end, -7); // a vector range leaves it alone
}

TEST(Ranges, AssignFromOnlyWithinAKind) {
    YALinearRange linear(0.0, 30.0, 60);
    YALogarithmicRange log(1000.0, 1e6, 10);
    YAVectorRange vector = MakeVector({1.0, 2.0, 4.0});

    EXPECT_EQ(linear.AssignFrom(log), 0);
    EXPECT_EQ(linear.start, 0.0);
    EXPECT_EQ(linear.stop, 30.0);
    EXPECT_EQ(linear.count, 60);
    EXPECT_EQ(log.AssignFrom(linear), 0);
    EXPECT_EQ(log.count, 31);
    EXPECT_EQ(vector.AssignFrom(linear), 0);
    EXPECT_EQ(vector.GetCount(), 3);

    YALinearRange other(1.0, 2.0, 5);
    EXPECT_EQ(linear.AssignFrom(other), 1);
    EXPECT_EQ(linear.start, 1.0);
    EXPECT_EQ(linear.count, 5);
    EXPECT_EQ(linear.step, 0.25);

    YAVectorRange target;
    EXPECT_EQ(target.GetCount(), 10); // a new vector range holds ten zeros
    EXPECT_EQ(target.PointValue(9), 0.0);
    EXPECT_EQ(target.AssignFrom(vector), 1);
    ASSERT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetStop(), 4.0);
    target.SetPoints(target); // its own points: nothing changes
    EXPECT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.PointValue(1), 2.0);
}

TEST(Ranges, CloneKeepsKindAndPoints) {
    YALogarithmicRange log(1000.0, 1e6, 10);
    auto copy = log.Clone();
    ASSERT_TRUE(copy->IsLogarithmic());
    EXPECT_EQ(copy->GetCount(), 31);
    EXPECT_EQ(copy->PointValue(7), log.PointValue(7));
    YAVectorRange vector = MakeVector({1.0, 2.0, 4.0});
    auto vcopy = vector.Clone();
    ASSERT_TRUE(vcopy->IsVector());
    vector[1] = 3.0; // the clone has its own points
    EXPECT_EQ(vcopy->PointValue(1), 2.0);
    EXPECT_FALSE(YALinearRange(0, 1, 2).Clone()->IsLogarithmic());
}

TEST(VectorRange, ShortListsAreSafe) {
    YAVectorRange empty = MakeVector({});
    YAVectorRange single = MakeVector({5.0});
    double x = 3.0;
    int index = 4;
    EXPECT_EQ(empty.Locate(x, index), 0.0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(empty.IndexAtOrBelow(3.0), 0);
    empty.SnapToPoint(x, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(empty.PointValue(0), 0.0);
    EXPECT_FALSE(empty.Contains(0.0));
    x = 7.0;
    EXPECT_EQ(single.Locate(x, index), 0.0);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(single.IndexAtOrBelow(7.0), 0);
    x = 1.0;
    single.SnapToPoint(x, index);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(single.PointValue(3), 5.0); // out of the list: the nearer end
    EXPECT_TRUE(single.Contains(5.0));
}

TEST(Ranges, DescribeTexts) {
    struct Case {
        const YARange* range;
        const char* text;
    };
    YALinearRange linear(0.0, 30.0, 60);
    YALogarithmicRange log(1000.0, 1e6, 10);
    YAVectorRange vector = MakeVector({1.0, 2.5, 4.0});
    const Case cases[] = {
        {&linear, "Linear Range from 0 to 30 with 60 points\n"},
        {&log, "Logarithmic Range from 1000 to 1e+06 with 31 points\n"},
        {&vector, "Vector Range  with 3 points\n\tv[0] = 1\n\tv[1] = 2.5\n\tv[2] = 4\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        c.range->Describe(os);
        EXPECT_EQ(os.str(), c.text);
    }
}

TEST(RangeRecord, LinearRecordBytes) {
    YALinearRange range(0.0, 30.0, 61); // step 0.5
    qw::Archive ar;
    range.Serialize(ar);
    // step 0.5, stop 30.0, start 0.0 as little-endian IEEE doubles, then count 61.
    const std::vector<std::uint8_t> expect = {
        0,  0, 0, 0, 0, 0, 0xE0, 0x3F, // 0.5  = 0x3FE0000000000000
        0,  0, 0, 0, 0, 0, 0x3E, 0x40, // 30.0 = 0x403E000000000000
        0,  0, 0, 0, 0, 0, 0,    0,    // 0.0
        61, 0, 0, 0,
    };
    ASSERT_EQ(ar.Bytes().size(), 28u);
    EXPECT_EQ(ar.Bytes(), expect);

    qw::Archive in(ar.Bytes());
    YALinearRange back(1.0, 2.0, 2);
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.start, 0.0);
    EXPECT_EQ(back.stop, 30.0);
    EXPECT_EQ(back.count, 61);
    EXPECT_EQ(back.step, 0.5);
}

TEST(RangeRecord, LogarithmicRoundTripKeepsTheRatio) {
    YALogarithmicRange range(1.0, 1e12, 90);
    qw::Archive ar;
    range.Serialize(ar);
    ASSERT_EQ(ar.Bytes().size(), 28u);
    qw::Archive in(ar.Bytes());
    YALogarithmicRange back(5.0, 6.0, 1);
    back.Serialize(in);
    EXPECT_EQ(back.ratio, range.ratio); // read back, not recomputed
    EXPECT_EQ(back.count, 1001);
    EXPECT_EQ(back.start, 1.0);
    EXPECT_EQ(back.stop, 1e12);
}

TEST(RangeRecord, ShortAndDamagedRecords) {
    YALogarithmicRange source(1000.0, 1e6, 10);
    qw::Archive ar;
    source.Serialize(ar);
    const auto bytes = ar.Bytes();

    // One byte short: an end-of-file failure, and the range is untouched.
    qw::Archive shortIn(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
    YALogarithmicRange target(2.0, 20.0, 1);
    try {
        target.Serialize(shortIn);
        FAIL() << "short record accepted";
    } catch (const qw::ArchiveError& e) {
        EXPECT_EQ(e.kind, qw::ArchiveError::EndOfFile);
    }
    EXPECT_EQ(target.start, 2.0);

    auto writeRecord = [](double step, double stop, double start, std::int32_t count) {
        qw::Archive out;
        out.WriteDouble(step);
        out.WriteDouble(stop);
        out.WriteDouble(start);
        out.WriteInt32(count);
        return out.Bytes();
    };
    // A logarithmic record with a zero start cannot be laid out.
    {
        qw::Archive in(writeRecord(1.5, 100.0, 0.0, 10));
        EXPECT_THROW(target.Serialize(in), qw::ArchiveError);
        EXPECT_EQ(target.start, 2.0);
    }
    {
        qw::Archive in(writeRecord(std::nan(""), 100.0, 0.0, 10));
        YALinearRange linear(0, 1, 2);
        EXPECT_THROW(linear.Serialize(in), qw::ArchiveError);
        EXPECT_EQ(linear.stop, 1.0);
    }
    // A single-point record (start = stop) is read as two coincident points.
    {
        qw::Archive in(writeRecord(1.0, 50.0, 50.0, 1));
        target.Serialize(in);
        EXPECT_EQ(target.count, 2);
        EXPECT_EQ(target.ratio, 1.0);
        double x = 70.0;
        int index = 0;
        EXPECT_EQ(target.Locate(x, index), 1.0);
        EXPECT_EQ(index, 0);
    }
}

} // namespace
