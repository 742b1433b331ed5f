#include "framework/numeric_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

Vector<double> Table(std::initializer_list<double> values) {
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

TEST(NumericHelpers, IntegratePowerLaw) {
    // Flat curve y = 3 on [2, 5]: 3 * (5 - 2).
    EXPECT_NEAR(IntegratePowerLaw(2, 3, 5, 3), 9.0, 1e-12);
    // y = x^2 on [1, 2]: (8 - 1) / 3.
    EXPECT_NEAR(IntegratePowerLaw(1, 1, 2, 4), 7.0 / 3.0, 1e-12);
    // y = 1/x on [1, e] (exponent + 1 = 0): the logarithmic form, ln e = 1.
    EXPECT_NEAR(IntegratePowerLaw(1, 1, std::exp(1.0), std::exp(-1.0)), 1.0, 1e-12);
    // y = 2/x on [10, 1000]: 2 ln 100.
    EXPECT_NEAR(IntegratePowerLaw(10, 0.2, 1000, 0.002), 2 * std::log(100.0), 1e-12);
    EXPECT_EQ(IntegratePowerLaw(5, 1, 5, 1), 0.0);
    EXPECT_EQ(IntegratePowerLaw(5, 1, 2, 1), 0.0);
}

TEST(NumericHelpers, InterpolateLogLog) {
    // Through (1, 1) and (100, 10000): y = x^2.
    EXPECT_NEAR(InterpolateLogLog(1, 1, 100, 10000, 10), 100.0, 1e-9);
    EXPECT_NEAR(InterpolateLogLog(1, 1, 100, 10000, 1000), 1e6, 1e-3); // extrapolated
    EXPECT_NEAR(InterpolateLogLog(1, 1, 100, 10000, 0.1), 0.01, 1e-15);
    // A zero y counts as 1e-60: halfway in log x between 1e-60 and 1 is 1e-30.
    EXPECT_NEAR(InterpolateLogLog(1, 0, 10, 1, std::sqrt(10.0)) / 1e-30, 1.0, 1e-9);
    EXPECT_EQ(InterpolateLogLog(0, 7, 10, 1, 5), 7.0);  // x1 <= 0
    EXPECT_EQ(InterpolateLogLog(10, 7, 10, 1, 5), 7.0); // x1 >= x2
    EXPECT_EQ(InterpolateLogLog(1, 7, 10, 1, 0), 7.0);  // x <= 0 has no logarithm
}

TEST(NumericHelpers, UnwrapPhase) {
    struct Case {
        std::initializer_list<double> in;
        std::initializer_list<double> out;
    };
    const Case cases[] = {
        {{170, -170, -175}, {170, 190, 185}},
        {{-170, 170, 160}, {-170, -190, -200}},
        {{0, 180}, {0, 180}},  // exactly +180 is left alone
        {{0, -180}, {0, 180}}, // exactly -180 is corrected
        {{10, -100, 170, -160, -10}, {10, -100, -190, -160, -10}},
        {{42}, {42}},
    };
    for (const auto& c : cases) {
        Vector<double> v = Table(c.in);
        UnwrapPhase(v);
        Vector<double> expected = Table(c.out);
        ASSERT_EQ(v.Size(), expected.Size());
        for (int i = 0; i < v.Size(); ++i) EXPECT_DOUBLE_EQ(v[i], expected[i]) << i;
    }
}

TEST(NumericHelpers, FindXForYAndYForX) {
    const Vector<double> t = Table({0, 0, 1, 10, 2, 20, 3, 10});
    double out = -1;
    EXPECT_EQ(FindXForY(15, out, t), 1);
    EXPECT_DOUBLE_EQ(out, 1.5);
    EXPECT_EQ(FindXForY(10, out, t), 1); // first crossing, at the end of segment 0
    EXPECT_DOUBLE_EQ(out, 1.0);
    out = -1;
    EXPECT_EQ(FindXForY(25, out, t), 0);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(FindYForX(2.5, out, t), 1);
    EXPECT_DOUBLE_EQ(out, 15.0);
    EXPECT_EQ(FindYForX(1, out, t), 1);
    EXPECT_DOUBLE_EQ(out, 10.0);
    EXPECT_EQ(FindYForX(-0.5, out, t), 0);

    const Vector<double> flat = Table({0, 5, 1, 5});
    EXPECT_EQ(FindXForY(5, out, flat), 1);
    EXPECT_EQ(out, 0.0);                               // equal y: the segment's first x
    EXPECT_EQ(FindYForX(0, out, Table({0, 5, 1})), 0); // fewer than two points
}

TEST(NumericHelpers, InterpolateColumns) {
    // Rows x, c0, c1.
    const Vector<double> t = Table({0, 0, 100, 10, 10, 200, 20, 30, 400});
    struct Case {
        double x, column;
        int found;
        double value;
    };
    const Case cases[] = {
        {5, 0, 1, 5},     {5, 1, 1, 150}, {5, 0.5, 1, 77.5}, // 5 + 0.5 (150 - 5)
        {5, 1.7, 1, 150},                                    // beyond the last column: clamped, no fraction
        {5, -1, 1, 5},                                       // below the first column: clamped
        {15, 1, 1, 300},  {20, 0, 1, 30}, {25, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double out = -1;
        EXPECT_EQ(InterpolateColumns(t, out, 2, c.x, c.column), c.found) << c.x << " " << c.column;
        if (c.found) {
            EXPECT_DOUBLE_EQ(out, c.value) << c.x << " " << c.column;
        }
    }
    double out = 0;
    EXPECT_EQ(InterpolateColumns(Table({0, 1, 2, 0, 3, 4}), out, 2, 0, 0), 0); // equal x in the pair
    EXPECT_EQ(InterpolateColumns(Table({0, 1, 2}), out, 2, 0, 0), 0);          // one row
}

TEST(NumericHelpers, ResampleToUnitGrid) {
    Vector<double> result;
    EXPECT_EQ(ResampleToUnitGrid(Table({0, 0, 750, 1500}), result), 1);
    ASSERT_EQ(result.Size(), 501); // capped at x = 500
    EXPECT_DOUBLE_EQ(result[500], 1000.0);
    EXPECT_DOUBLE_EQ(result[3], 6.0);

    EXPECT_EQ(ResampleToUnitGrid(Table({0, 0, 2.5, 5}), result), 1);
    ASSERT_EQ(result.Size(), 3);
    EXPECT_DOUBLE_EQ(result[2], 4.0);

    // x = 0 lies outside: that and every later value is 0.
    EXPECT_EQ(ResampleToUnitGrid(Table({1, 10, 3, 30}), result), 0);
    ASSERT_EQ(result.Size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(result[i], 0.0);

    EXPECT_EQ(ResampleToUnitGrid(Vector<double>(), result), 0);
    EXPECT_EQ(result.Size(), 0);
}

TEST(NumericHelpers, InterpolateClamped) {
    const Vector<double> t = Table({0, 0, 10, 100, 20, 50});
    EXPECT_EQ(InterpolateClamped(-5, t), 0.0);
    EXPECT_DOUBLE_EQ(InterpolateClamped(5, t), 50.0);
    EXPECT_DOUBLE_EQ(InterpolateClamped(10, t), 100.0);
    EXPECT_DOUBLE_EQ(InterpolateClamped(15, t), 75.0);
    EXPECT_EQ(InterpolateClamped(25, t), 50.0);
    EXPECT_EQ(InterpolateClamped(1, Vector<double>()), 0.0);
}

TEST(NumericHelpers, RoundUpTwoSignificant) {
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {1234, 1300},
        {-0.0123, -0.013},
        {0, 0},
        // Already two significant digits: unchanged.
        {0.14, 0.14},
        {0.28, 0.28},
        {0.55, 0.55},
        {0.56, 0.56},
        {0.0099, 0.0099},
        {0.0051, 0.0051},
        {10, 10},
        {-47, -47},
        {0.141, 0.15},
        {99.1, 100},
        {1.0001, 1.1},
        // Kv of a 433 MHz design: 34.645 MHz * 2 / 3 V and / 5 V.
        {34.645e6 * 2 / 3, 24e6},
        {34.645e6 * 2 / 5, 14e6},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundUpTwoSignificant(c.x), c.expected) << c.x;
}

TEST(NumericHelpers, Crc32StandardCheckValues) {
    auto crc = [](const char* s) { return Crc32(std::strlen(s), s); };
    EXPECT_EQ(crc("123456789"), 0xCBF43926u); // the standard check value
    EXPECT_EQ(crc("abc"), 0x352441C2u);
    EXPECT_EQ(crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(crc(""), 0u);
    const unsigned char bytes[] = {0x00, 0xFF, 0x80};
    EXPECT_NE(Crc32(3, bytes), Crc32(2, bytes));
}

} // namespace
