/*
 * Checks that the shared angle constants are exactly the doubles nearest to pi, two pi and the
 * degree-to-radian factor. It also checks that the RBW table holds nine rows in a fixed order,
 * that filling it a second time leaves those same nine rows, and that every call returns the one
 * shared table.
 */
#include "framework/shared_constants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SharedConstants, AngleConstantsAreTheNearestDoubles) {
    // atan(1) is correctly rounded, and scaling by 4 and 8 is exact.
    EXPECT_EQ(qw::kPi, 4.0 * std::atan(1.0));
    EXPECT_EQ(qw::kTwoPi, 8.0 * std::atan(1.0));
    // Dividing by 180 rounds, so this compares within a few units in the last place rather than
    // exactly.
    EXPECT_DOUBLE_EQ(qw::kDegToRad, 4.0 * std::atan(1.0) / 180.0);
    // Multiplying the factor back by 180 must land exactly on kPi, not merely near it.
    EXPECT_EQ(qw::kDegToRad * 180.0, qw::kPi);
}

TEST(SharedConstants, BandwidthTableIsFilledOnceWithItsNineRows) {
    struct Row {
        int code;
        double hz;
        const char* label;
        int cispr;
    };
    const Row expected[] = {
        {3, 100, "100Hz", 0},     {4, 300, "300Hz", 0},           {5, 1000, "1kHz", 0},
        {6, 3000, "3kHz", 0},     {7, 10000, "10kHz", 0},         {8, 30000, "30kHz", 0},
        {9, 100000, "100kHz", 0}, {10, 85000, "120kHz CISPR", 1}, {11, 300000, "300kHz", 0},
    };
    // On the second pass the size must still be 9, so a repeated fill neither appends nor reorders
    // rows.
    for (int pass = 0; pass < 2; ++pass) { // a second analyser finds the table filled
        FillRBWTable();
        const Vector<RBW>& table = RBWTable();
        ASSERT_EQ(table.Size(), 9);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(table[i].code, expected[i].code) << i;
            EXPECT_EQ(table[i].hz, expected[i].hz) << i;
            EXPECT_EQ(table[i].label, expected[i].label) << i;
            EXPECT_EQ(table[i].cispr, expected[i].cispr) << i;
        }
    }
    // Equal addresses show that RBWTable hands out one table rather than a copy.
    EXPECT_EQ(&RBWTable(), &RBWTable());
}

} // namespace
