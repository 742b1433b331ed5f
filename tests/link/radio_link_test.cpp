// The link budget's propagation models against their closed forms.

#include "link/radio_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// 433.92 MHz with c = 3e8 m/s, the speed of light the budget uses.
constexpr double kLambda433 = 3e8 / 433.92e6; // 0.69137 m

LinkBudgetTerms Terms(double p, double gt, double gr, double s) {
    LinkBudgetTerms t;
    t.txPower = p;
    t.txAntennaGain = gt;
    t.rxAntennaGain = gr;
    t.sensitivity = s;
    return t;
}

TEST(LinkBudget, FreeSpaceRangeAt433MHzForEightyDecibels) {
    // P + Gt + Gr - S - fade margin - link margin = 10 + 0 + 0 + 100 - 10 - 20 = 80 dB.
    const LinkBudgetTerms t = Terms(10.0, 0.0, 0.0, -100.0);
    const double pg = AllowedPathGain(t, 20.0, 10.0);
    EXPECT_DOUBLE_EQ(pg, -80.0);
    LinkGeometry g;
    g.wavelength = kLambda433;
    double range = 0.0;
    ASSERT_TRUE(RangeForPathGain(kFreeSpace, pg, g, range));
    // Friis: (lambda / (4 pi d))^2 = 1e-8, so d = lambda / (4 pi) x 1e4 = 550.176 m.
    EXPECT_NEAR(range, kLambda433 / (4.0 * std::numbers::pi) * 1e4, 1e-9);
    EXPECT_NEAR(range, 550.176, 1e-3);
}

TEST(LinkBudget, SlopesOfThePlaneEarthAndExponentModels) {
    LinkGeometry g;
    g.wavelength = kLambda433;
    g.txHeight = 10.0;
    g.rxHeight = 10.0;
    g.exponent = 3.5;
    double pg1 = 0.0, pg2 = 0.0;
    // Plane earth: (h_t h_r / d^2)^2 at 1 km with 10 m masts is (100 / 1e6)^2, -80 dB exactly.
    ASSERT_TRUE(PathGainForRange(kPlaneEarth, 1000.0, g, pg1));
    EXPECT_NEAR(pg1, -80.0, 1e-12);
    // Doubling the distance costs 40 log10(2) = 12.041 dB.
    ASSERT_TRUE(PathGainForRange(kPlaneEarth, 2000.0, g, pg2));
    EXPECT_NEAR(pg1 - pg2, 40.0 * std::log10(2.0), 1e-12);
    // Exponent model: ten times the distance costs 10 n = 35 dB; at 1 m it
    // equals free space, 20 log10(lambda / 4 pi).
    ASSERT_TRUE(PathGainForRange(kPathLossExponent, 100.0, g, pg1));
    ASSERT_TRUE(PathGainForRange(kPathLossExponent, 1000.0, g, pg2));
    EXPECT_NEAR(pg1 - pg2, 35.0, 1e-12);
    ASSERT_TRUE(PathGainForRange(kPathLossExponent, 1.0, g, pg1));
    EXPECT_NEAR(pg1, 20.0 * std::log10(kLambda433 / (4.0 * std::numbers::pi)), 1e-12);
    // Free space: 20 log d.
    ASSERT_TRUE(PathGainForRange(kFreeSpace, 100.0, g, pg1));
    ASSERT_TRUE(PathGainForRange(kFreeSpace, 1000.0, g, pg2));
    EXPECT_NEAR(pg1 - pg2, 20.0, 1e-12);
}

TEST(LinkBudget, RangeForAMarginThenMarginForThatRangeRoundTrips) {
    const LinkBudgetTerms t = Terms(12.5, 2.0, -1.0, -108.3);
    LinkGeometry g;
    g.wavelength = 3e8 / 868.3e6;
    g.txHeight = 1.5;
    g.rxHeight = 4.0;
    g.exponent = 2.7;
    const double fade = 6.0;
    for (int model : {kFreeSpace, kPlaneEarth, kPathLossExponent}) {
        for (double margin : {-5.0, 0.0, 10.0, 33.3}) {
            SCOPED_TRACE(testing::Message() << "model " << model << " margin " << margin);
            double range = 0.0, pg = 0.0;
            ASSERT_TRUE(RangeForPathGain(model, AllowedPathGain(t, margin, fade), g, range));
            ASSERT_TRUE(PathGainForRange(model, range, g, pg));
            EXPECT_NEAR(LinkMarginForPathGain(t, pg, fade), margin, 1e-9);
        }
    }
}

TEST(LinkBudget, RefusesGeometryThatHasNoRange) {
    LinkGeometry g;
    g.wavelength = kLambda433;
    g.txHeight = 2.0;
    g.rxHeight = 2.0;
    g.exponent = 0.0;
    double out = 123.0;
    // A range of 0 would take the log of 0; an exponent of 0 would divide by it.
    EXPECT_FALSE(PathGainForRange(kFreeSpace, 0.0, g, out));
    EXPECT_FALSE(PathGainForRange(kPlaneEarth, -1.0, g, out));
    EXPECT_FALSE(PathGainForRange(kPathLossExponent, 100.0, g, out));
    EXPECT_FALSE(RangeForPathGain(kPathLossExponent, -80.0, g, out));
    g.txHeight = 0.0;
    EXPECT_FALSE(RangeForPathGain(kPlaneEarth, -80.0, g, out));
    EXPECT_FALSE(RangeForPathGain(4, -80.0, g, out));
    EXPECT_FALSE(PathGainForRange(0, 100.0, g, out));
    EXPECT_EQ(out, 123.0);
}

} // namespace
