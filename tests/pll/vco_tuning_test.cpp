#include "pll/crystal_object.h"
#include "pll/vco_object.h"
#include "pll_objects_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using plltest::Vec;

TEST(KvTableLaw, IntegratesTheSensitivityInClosedForm) {
    KvTableLaw law;
    std::string why;
    // Constant 20 MHz/V: the plain linear law, 50 MHz above f0 is 2.5 V up.
    ASSERT_TRUE(law.Set(Vec({800e6, 20e6, 1000e6, 20e6}), why)) << why;
    EXPECT_NEAR(law.VoltageAt(900e6, 1.0, 850e6), 3.5, 1e-12);
    EXPECT_NEAR(law.FrequencyAt(3.5, 1.0, 850e6), 900e6, 1e-3);

    // Kv rising linearly from 20 to 40 MHz/V over 800..1000 MHz: b = 0.1 /V,
    // so the span needs ln(40/20) / 0.1 = 6.9315 V.
    ASSERT_TRUE(law.Set(Vec({800e6, 20e6, 1000e6, 40e6}), why));
    EXPECT_NEAR(law.VoltageAt(1000e6, 0.0, 800e6), std::log(2.0) / 0.1, 1e-9);
    // Halfway in frequency Kv is 30 MHz/V: ln(30/20) / 0.1 = 4.0547 V.
    EXPECT_NEAR(law.VoltageAt(900e6, 0.0, 800e6), std::log(1.5) / 0.1, 1e-9);
    EXPECT_NEAR(law.KvAt(900e6), 30e6, 1e-6);
    // Held at the ends: below the table 20 MHz/V, above it 40 MHz/V.
    EXPECT_EQ(law.KvAt(700e6), 20e6);
    EXPECT_EQ(law.KvAt(2e9), 40e6);
    EXPECT_NEAR(law.VoltageAt(1100e6, 0.0, 1000e6), 100e6 / 40e6, 1e-12);
    EXPECT_NEAR(law.VoltageAt(700e6, 0.0, 800e6), -100e6 / 20e6, 1e-12);
    // Frequency and voltage are inverse everywhere, through any (V0, f0).
    for (double f : {650e6, 800e6, 850e6, 915e6, 1000e6, 1200e6}) {
        const double V = law.VoltageAt(f, 0.8, 915e6);
        EXPECT_NEAR(law.FrequencyAt(V, 0.8, 915e6), f, 1e-3) << f;
    }
    // Never below 0 Hz, however low the voltage.
    EXPECT_EQ(law.FrequencyAt(-1000.0, 0.0, 800e6), 0.0);
}

TEST(KvTableLaw, UnusableTablesAreRefusedWithTheirReason) {
    struct Case {
        Vector<double> table;
        const char* why;
    };
    const Case cases[] = {
        {Vec({800e6, 20e6}), "KvTable needs an even count of at least 4 numbers"},
        {Vec({800e6, 20e6, 900e6, 25e6, 1e9}), "KvTable needs an even count of at least 4 numbers"},
        {Vec({800e6, 20e6, 900e6, 0.0}), "KvTable values of Kv must be above 0"},
        {Vec({800e6, 20e6, 900e6, -5e6}), "KvTable values of Kv must be above 0"},
        {Vec({900e6, 20e6, 800e6, 25e6}), "KvTable frequencies must rise"},
        {Vec({900e6, 20e6, 900e6, 25e6}), "KvTable frequencies must rise"},
    };
    for (const Case& c : cases) {
        KvTableLaw law;
        std::string why;
        EXPECT_FALSE(law.Set(c.table, why));
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(law.IsUsable());
    }
}

TEST(CrystalNoise, FormulaAgainstHandValues) {
    // f0 20 MHz, QL 10,000: half bandwidth 1 kHz. At 1 kHz with exponent 2
    // and a 1 kHz flicker corner: 10 log10(2^2 x 2) - 150 = -140.969 dBc/Hz.
    EXPECT_NEAR(CrystalNoiseAt(1e3, 20e6, 1e4, 2.0, 1e3, -150), 10 * std::log10(8.0) - 150, 1e-12);
    EXPECT_NEAR(CrystalNoiseAt(1e3, 20e6, 1e4, 2.0, 1e3, -150), -140.969, 1e-3);
    // Far below the half bandwidth the slope is 20 dB per decade (+10 from
    // the flicker term): 10 Hz against 100 Hz without flicker.
    const double a = CrystalNoiseAt(10, 20e6, 1e4, 2.0, 0.0, -150);
    const double b = CrystalNoiseAt(100, 20e6, 1e4, 2.0, 0.0, -150);
    EXPECT_NEAR(a - b, 20 * std::log10(101.0 / 11.0), 1e-9);
    // Far out: the floor.
    EXPECT_NEAR(CrystalNoiseAt(1e9, 20e6, 1e4, 2.0, 1e3, -150), -150, 1e-4);
}

} // namespace
