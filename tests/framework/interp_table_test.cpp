#include "framework/interp_table.h"

#include "framework/flow_fixture.h"
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using flowtest::FakeHost;

Vector<double> Interleaved(std::initializer_list<double> values) {
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

struct Table : ::testing::Test {
    FakeHost host;
    YAInterpolatingTable table{&host.owner};
};

TEST_F(Table, NewTable) {
    EXPECT_EQ(table.name, "TuningTable");
    EXPECT_EQ(table.GetSymbolType(), 5);
    EXPECT_EQ(table.mode, 0);
    EXPECT_EQ(table.pointCount, 0);
    // An empty table evaluates to 0 everywhere and inverts nothing.
    double slope = 7;
    EXPECT_EQ(table.Lookup(1.0, &slope), 0.0);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(table.LookupNext(1.0), 0.0);
    double x = 42;
    EXPECT_EQ(table.InverseLookup(1.0, x), 0);
    EXPECT_EQ(x, 42.0);
}

TEST_F(Table, SetPointsNeedsTwoPoints) {
    EXPECT_EQ(table.SetPoints(Interleaved({1, 2, 3})), 0); // one point and a spare value
    EXPECT_EQ(table.pointCount, 0);
    EXPECT_EQ(table.mode, 0);
    EXPECT_EQ(table.SetPoints(Interleaved({0, 0, 1, 10, 2})), 1); // 5 values: 2 points
    EXPECT_EQ(table.pointCount, 2);
    EXPECT_EQ(table.xs.size, 2);
    EXPECT_EQ(table.mode, 1);
    EXPECT_EQ(table.slopeStart, 10.0);
    EXPECT_EQ(table.slopeEnd, 10.0);
}

// Points (0, 0), (1, 10), (2, 30): chords of slope 10 and 20.
TEST_F(Table, LinearLookupAndExtrapolation) {
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 10, 2, 30})), 1);
    struct Case {
        double x;
        int clamp;
        double value;
        double slope;
    };
    const Case cases[] = {
        {1.5, 0, 20.0, 20.0},   {0.25, 0, 2.5, 10.0},
        {0.0, 0, 0.0, 10.0},    {2.0, 0, 30.0, 20.0}, // the end points interpolate
        {-1.0, 0, -10.0, 10.0}, {3.0, 0, 50.0, 20.0}, // along the end chords
        {3.0, 1, 30.0, 0.0},    {-1.0, 1, 0.0, 0.0},  // held at the end values
        {1.5, 1, 20.0, 20.0},
    };
    for (const auto& c : cases) {
        table.clamp = c.clamp;
        double slope = -99;
        EXPECT_DOUBLE_EQ(table.Lookup(c.x, &slope), c.value) << c.x << " clamp " << c.clamp;
        EXPECT_DOUBLE_EQ(slope, c.slope) << c.x << " clamp " << c.clamp;
    }
    table.clamp = 0;
    table.Lookup(1.5);
    EXPECT_EQ(table.low, 1);
    EXPECT_EQ(table.high, 2);
}

TEST_F(Table, InverseLookup) {
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 10, 2, 30})), 1);
    struct Case {
        double y;
        double x;
        int inside;
    };
    const Case cases[] = {
        {20.0, 1.5, 1},  // inside the second chord
        {5.0, 0.5, 1},   // inside the first
        {10.0, 1.0, 1},  // a shared point: the first interval wins
        {40.0, 2.5, 0},  // above: along the last chord, 2 + 10 / 20
        {-5.0, -0.5, 0}, // below: along the first chord
    };
    for (const auto& c : cases) {
        double x = -99;
        EXPECT_EQ(table.InverseLookup(c.y, x), c.inside) << c.y;
        EXPECT_DOUBLE_EQ(x, c.x) << c.y;
    }
}

TEST_F(Table, InverseLookupOfFallingAndFlatTables) {
    double x = -99;
    // Falling values never match an interval: 5 lies below y0 = 10, so the
    // first chord is extended: x = 0.5.
    ASSERT_EQ(table.SetPoints(Interleaved({0, 10, 1, 0})), 1);
    EXPECT_EQ(table.InverseLookup(5.0, x), 0);
    EXPECT_DOUBLE_EQ(x, 0.5);
    // A flat interval reaches its value at its first point and nothing else:
    // no division by its zero rise.
    ASSERT_EQ(table.SetPoints(Interleaved({0, 5, 1, 5, 2, 10})), 1);
    EXPECT_EQ(table.InverseLookup(5.0, x), 1);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(table.InverseLookup(3.0, x), 0);
    EXPECT_EQ(x, 0.0);
    ASSERT_EQ(table.SetPoints(Interleaved({0, 1, 1, 5, 2, 5})), 1);
    EXPECT_EQ(table.InverseLookup(9.0, x), 0);
    EXPECT_EQ(x, 2.0);
}

TEST_F(Table, LookupNextMatchesLookup) {
    // Uneven points of y = x^3 - x, linear and spline.
    ASSERT_EQ(table.SetPoints(Interleaved({-2, -6, -1, 0, 0.5, -0.375, 1, 0, 3, 24})), 1);
    for (int mode : {1, 2}) {
        table.mode = mode;
        table.Prepare(); // a fresh bracket over the whole table
        YAInterpolatingTable reference(&host.owner);
        reference.SetPoints(Interleaved({-2, -6, -1, 0, 0.5, -0.375, 1, 0, 3, 24}));
        reference.mode = mode;
        reference.Prepare();
        for (double x = -3.0; x <= 4.0; x += 0.125) {
            EXPECT_DOUBLE_EQ(table.LookupNext(x), reference.Lookup(x)) << "mode " << mode << " x " << x;
        }
        // And walking back down.
        for (double x = 4.0; x >= -3.0; x -= 0.375) {
            EXPECT_DOUBLE_EQ(table.LookupNext(x), reference.Lookup(x)) << "mode " << mode << " x " << x;
        }
    }
}

TEST_F(Table, SplineThroughAStraightLineIsTheLine) {
    // y = 3x + 1 at uneven x: every second derivative is 0.
    ASSERT_EQ(table.SetPoints(Interleaved({0, 1, 1, 4, 2.5, 8.5, 4, 13})), 1);
    table.mode = YAInterpolatingTable::kSpline;
    table.Prepare();
    ASSERT_EQ(table.secondDerivatives.size, 4);
    for (double d : table.secondDerivatives) EXPECT_NEAR(d, 0.0, 1e-12);
    for (double x : {0.3, 1.7, 3.2}) {
        double slope = 0;
        EXPECT_NEAR(table.Lookup(x, &slope), 3 * x + 1, 1e-12) << x;
        EXPECT_NEAR(slope, 3.0, 1e-12) << x;
    }
}

TEST_F(Table, NaturalSplineAgainstHandSolution) {
    // Points (0, 0), (1, 2), (3, 0), natural ends M0 = M2 = 0. The continuity
    // equation h0 M0 + 2 (h0 + h1) M1 + h1 M2 = 6 ((y2 - y1) / h1 - (y1 - y0) / h0)
    // gives 6 M1 = 6 (-1 - 2), M1 = -3. Hence
    //   on [0, 1]: S(x) = 2.5 x - 0.5 x^3,             S'(x) = 2.5 - 1.5 x^2;
    //   on [1, 3]: S = 4A - 2A^3 with A = (3 - x) / 2, S'(x) = 3A^2 - 2.
    // (Both pieces give S(1) = 2 and S'(1) = 1.)
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 2, 3, 0})), 1);
    table.mode = YAInterpolatingTable::kSpline;
    table.Prepare();
    EXPECT_NEAR(table.secondDerivatives[0], 0.0, 1e-15);
    EXPECT_NEAR(table.secondDerivatives[1], -3.0, 1e-14);
    EXPECT_NEAR(table.secondDerivatives[2], 0.0, 1e-15);
    struct Case {
        double x, value, slope;
    };
    const Case cases[] = {
        {0.5, 1.1875, 2.125},                        // 1.25 - 0.0625; 2.5 - 0.375
        {1.0, 2.0, 1.0},         {2.0, 1.75, -1.25}, // A = 0.5: 2 - 0.25; 0.75 - 2
        {2.5, 0.96875, -1.8125},                     // A = 0.25: 1 - 0.03125; 0.1875 - 2
        {4.0, -1.0, -1.0},                           // beyond: along the last chord, slope (0 - 2) / 2
    };
    for (const auto& c : cases) {
        double slope = 0;
        EXPECT_NEAR(table.Lookup(c.x, &slope), c.value, 1e-14) << c.x;
        EXPECT_NEAR(slope, c.slope, 1e-14) << c.x;
    }
}

TEST_F(Table, ZeroWidthIntervalsDoNotDivideByZero) {
    // A zero-width first or last interval makes the table unusable: 0 inside,
    // extrapolation with the slopes held before (0 for a new table).
    ASSERT_EQ(table.SetPoints(Interleaved({1, 5, 1, 6, 2, 8})), 1);
    EXPECT_EQ(table.mode, 0);
    double slope = -1;
    EXPECT_EQ(table.Lookup(1.5, &slope), 0.0);
    EXPECT_EQ(table.Lookup(0.0, &slope), 5.0);
    EXPECT_EQ(slope, 0.0);
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 1, 1, 3})), 1);
    EXPECT_EQ(table.mode, 0);

    // An inner step (x = 1 twice): each side interpolates on its own; at the
    // step the search from above gives the value after it.
    for (int mode : {1, 2}) {
        ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 1, 1, 3, 2, 4})), 1);
        table.mode = mode;
        table.Prepare();
        for (double d : table.secondDerivatives) EXPECT_TRUE(std::isfinite(d));
        EXPECT_DOUBLE_EQ(table.Lookup(0.5), 0.5) << mode;
        EXPECT_DOUBLE_EQ(table.Lookup(1.5), 3.5) << mode;
        EXPECT_DOUBLE_EQ(table.Lookup(1.0), 3.0) << mode;
        for (double x = -1.0; x <= 3.0; x += 0.25) EXPECT_TRUE(std::isfinite(table.LookupNext(x))) << x;
        table.low = 1;
        table.high = 2; // the zero-width bracket itself
        EXPECT_EQ(table.LookupNext(1.0), 3.0);
    }
}

TEST_F(Table, ScaleValuesScalesTheSlopesToo) {
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 10, 2, 30})), 1);
    table.ScaleValues(0.5);
    double slope = 0;
    EXPECT_DOUBLE_EQ(table.Lookup(1.5, &slope), 10.0);
    EXPECT_DOUBLE_EQ(slope, 10.0);
    // Extrapolation follows the scaled values: 15 + 1 * 10.
    EXPECT_DOUBLE_EQ(table.Lookup(3.0, &slope), 25.0);
    EXPECT_DOUBLE_EQ(table.Lookup(-2.0), -10.0);

    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 2, 3, 0})), 1);
    table.mode = YAInterpolatingTable::kSpline;
    table.Prepare();
    table.ScaleValues(2.0);
    EXPECT_NEAR(table.Lookup(0.5), 2 * 1.1875, 1e-14); // twice the hand spline above
}

qw::Archive Stored(YAInterpolatingTable& table) {
    qw::Archive ar;
    table.Serialize(ar);
    return ar;
}

TEST_F(Table, RecordBytesAndRoundTrip) {
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 10})), 1);
    qw::Archive ar = Stored(table);
    const std::vector<std::uint8_t> expect = {
        2, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // xs: 0.0, 1.0
        2, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x24, 0x40, // ys: 0.0, 10.0
        0, 0, 0, 0,                                                             // no second derivatives
        0, 0, 0, 0,                                                             // clamp
        0, 0, 0, 0, 0, 0, 0x24, 0x40,                                           // slopeEnd 10.0
        0, 0, 0, 0, 0, 0, 0x24, 0x40,                                           // slopeStart 10.0
        0, 0, 0, 0,                                                             // carried word
        1, 0, 0, 0,                                                             // mode
        2, 0, 0, 0,                                                             // pointCount
    };
    EXPECT_EQ(ar.Bytes(), expect);

    // A loaded table keeps its stored mode, slopes and second derivatives;
    // it is not prepared again.
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 2, 3, 0})), 1);
    table.mode = YAInterpolatingTable::kSpline;
    table.Prepare();
    table.slopeEnd = 123.0;
    table.secondDerivatives[1] = -4.0;
    table.clamp = 1;
    table.carried = 77;
    qw::Archive spline = Stored(table);
    qw::Archive in(spline.Bytes());
    YAInterpolatingTable back(&host.owner);
    back.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.mode, 2);
    EXPECT_EQ(back.pointCount, 3);
    EXPECT_EQ(back.slopeEnd, 123.0);
    EXPECT_EQ(back.secondDerivatives[1], -4.0);
    EXPECT_EQ(back.clamp, 1);
    EXPECT_EQ(back.carried, 77);
    EXPECT_EQ(back.Lookup(0.5), table.Lookup(0.5));

    // A new, empty table round-trips as well.
    YAInterpolatingTable empty(&host.owner);
    qw::Archive emptyBytes = Stored(empty);
    qw::Archive emptyIn(emptyBytes.Bytes());
    back.Serialize(emptyIn);
    EXPECT_EQ(back.pointCount, 0);
    EXPECT_EQ(back.Lookup(1.0), 0.0);
}

TEST_F(Table, DamagedRecordsAreRefused) {
    struct Record {
        std::vector<double> xs, ys, y2;
        int clamp = 0;
        double slopeEnd = 0, slopeStart = 0;
        int carried = 0, mode = 1, count = 0;
    };
    auto bytes = [](const Record& r) {
        qw::Archive ar;
        for (const auto* column : {&r.xs, &r.ys, &r.y2}) {
            ar.WriteInt32(static_cast<int>(column->size()));
            for (double v : *column) ar.WriteDouble(v);
        }
        ar.WriteInt32(r.clamp);
        ar.WriteDouble(r.slopeEnd);
        ar.WriteDouble(r.slopeStart);
        ar.WriteInt32(r.carried);
        ar.WriteInt32(r.mode);
        ar.WriteInt32(r.count);
        return ar.Bytes();
    };
    struct Case {
        const char* what;
        Record record;
    };
    const Case cases[] = {
        {"count beyond the columns", {{0, 1}, {0, 1}, {}, 0, 0, 0, 0, 1, 3}},
        {"count below the columns", {{0, 1, 2}, {0, 1, 2}, {}, 0, 0, 0, 0, 1, 2}},
        {"columns of different sizes", {{0, 1, 2}, {0, 1}, {}, 0, 0, 0, 0, 1, 3}},
        {"negative count", {{}, {}, {}, 0, 0, 0, 0, 0, -1}},
        {"unknown mode", {{0, 1}, {0, 1}, {}, 0, 0, 0, 0, 5, 2}},
        {"usable with one point", {{0}, {0}, {}, 0, 0, 0, 0, 1, 1}},
        {"spline without second derivatives", {{0, 1, 2}, {0, 1, 2}, {0}, 0, 0, 0, 0, 2, 3}},
        {"x values decreasing", {{0, 2, 1}, {0, 1, 2}, {}, 0, 0, 0, 0, 1, 3}},
        {"x value not a number", {{0, std::nan(""), 2}, {0, 1, 2}, {}, 0, 0, 0, 0, 1, 3}},
    };
    ASSERT_EQ(table.SetPoints(Interleaved({0, 0, 1, 10, 2, 30})), 1);
    for (const auto& c : cases) {
        qw::Archive in(bytes(c.record));
        try {
            table.Serialize(in);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const qw::ArchiveError& e) {
            EXPECT_EQ(e.kind, qw::ArchiveError::Malformed) << c.what;
            EXPECT_NE(std::string(e.what()).find("interpolating table"), std::string::npos) << e.what();
        }
        // The table is as it was.
        EXPECT_EQ(table.pointCount, 3) << c.what;
        EXPECT_DOUBLE_EQ(table.Lookup(1.5), 20.0) << c.what;
    }
    // A record cut short anywhere is refused as well.
    const auto whole = Stored(table).Bytes();
    for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{30}, whole.size() - 1}) {
        qw::Archive in(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
        EXPECT_THROW(table.Serialize(in), qw::ArchiveError) << n;
        EXPECT_EQ(table.pointCount, 3);
    }
}

} // namespace
