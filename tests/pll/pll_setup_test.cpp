#include "pll/pll_setup.h"

#include "pll/chip_table.h"
#include "pll/pll_context.h"
#include "pll/vco_shortform.h"
#include "pll_objects_support.h"

#include <gtest/gtest.h>

TEST(ZelChipType, LooksUpExactNames) {
    ZelChipType::InitChipTable();
    ZelChipType::InitChipTable(); // a second build leaves the same rows
    ASSERT_EQ(ZelChipType::table.Size(), 13);
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"ZR401", 4010},
                 {"ZR404", 4040},
                 {"ZR411_1", 4111},
                 {"ZR412", 4120},
                 {"ZR412-N", 4121},
                 {"ZR412-V", 4122},
                 {"ZR414", 4140},
                 {"ZR421", 4210},
                 {"zr412-n", 0},
                 {"ZR412 ", 0},
                 {"", 0}};
    for (const Case& c : cases) {
        int code = -1;
        EXPECT_EQ(ZelChipType::LookupChipCode(c.name, code), c.code != 0) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST(PLLSetup, ReferenceDivision) {
    PLLSetup s;
    ASSERT_TRUE(s.SetReference(10e6, 4e6)); // 2 * 10 / 4 = 5, odd: doubler, R 5
    EXPECT_EQ(s.doubler, 1);
    EXPECT_EQ(s.rCounter, 5);
    EXPECT_EQ(s.referenceDivision, 2.5);
    ASSERT_TRUE(s.SetReference(10e6, 2.5e6)); // 8, even: R 4
    EXPECT_EQ(s.doubler, 0);
    EXPECT_EQ(s.rCounter, 4);
    // No phase-detector frequency yet: no division by zero, no counter values.
    EXPECT_FALSE(s.SetReference(10e6, 0.0));
    EXPECT_EQ(s.rCounter, 0);
}

TEST(PLLSetup, OutputFrequencyQuantisation) {
    PLLSetup s;
    s.vcoMultiplier = 1.0;
    s.SetReference(10e6, 10e6);
    s.fracModulus = 15000;
    // Step 10 MHz / 15000 = 666.67 Hz; 868.123456 MHz / step = 1302185.18 -> 1302185 steps.
    ASSERT_TRUE(s.SetOutputFrequency(868.123456e6));
    EXPECT_NEAR(s.outputFrequency, 1302185 * (10e6 / 15000), 1e-3);
    EXPECT_EQ(s.intWord, 86);     // 1302185 div 15000
    EXPECT_EQ(s.fracWord, 12185); // 1302185 mod 15000

    s.SetReference(10e6, 125e3);
    s.fracModulus = 0;
    ASSERT_TRUE(s.SetOutputFrequency(433.92e6)); // 3471.36 steps of 125 kHz -> 3471
    EXPECT_DOUBLE_EQ(s.outputFrequency, 433.875e6);
    EXPECT_EQ(s.intWord, 3471);
    EXPECT_EQ(s.fracWord, 0);

    PLLSetup none;
    EXPECT_FALSE(none.SetOutputFrequency(433.92e6));
    EXPECT_EQ(none.intWord, 0);
}

TEST(OpAmpContext, DefaultsAndIdeal) {
    OpAmpContext op;
    EXPECT_EQ(op.modelKind, OpAmpContext::Custom);
    EXPECT_EQ(op.supplyPos.value, 15.0);
    EXPECT_EQ(op.supplyNeg.value, -15.0);
    EXPECT_EQ(op.VNoise.flags, ParamValue::kDefault);
    op.SetIdeal();
    EXPECT_EQ(op.modelKind, OpAmpContext::Ideal);
    EXPECT_EQ(op.VNoise.flags, ParamValue::kDefined);
    EXPECT_EQ(op.gain.value, 1.0);

    PLLDefaults defaults;
    EXPECT_EQ(defaults.F2, 2e8); // the readers' default, unlike the record's 1.5e8
    EXPECT_EQ(defaults.QLoaded, 30.0);
}

TEST(LoopFilterType, NamesAndCodes) {
    EXPECT_EQ(GetLoopFilterTypeName(1), "CPP_3C");
    EXPECT_EQ(GetLoopFilterTypeName(3), "Integ_ZR414");
    EXPECT_EQ(GetLoopFilterTypeName(4), "");
    EXPECT_EQ(GetLoopFilterTypeCode("Amplified_P2C"), 2);
    EXPECT_EQ(GetLoopFilterTypeCode("cpp_3c"), 0);
}

namespace {

VCOShortform WideVCO() {
    VCOShortform v;
    v.fmin = 800e6;
    v.fmax = 900e6;
    v.Vmin = 0.0;
    v.Vmax = 5.0;
    return v;
}

using plltest::Band;

} // namespace

TEST(VCOShortform, MatchWithOutputDividers) {
    VCOShortform v = WideVCO();
    v.dividers.dimension(2);
    v.dividers[0] = 2;
    v.dividers[1] = 4;
    // From "no divider": N = 1 fails, N = 2 puts 420-440 MHz at 840-880 MHz.
    ASSERT_TRUE(v.MatchContext(-1, Band(420e6, 440e6), false));
    EXPECT_EQ(v.matchWord & 0xFF, 0);
    EXPECT_EQ(v.MatchedDividerIndex(), 0);
    // 820-880 MHz needs no divider: the low byte says so.
    ASSERT_TRUE(v.MatchContext(-1, Band(820e6, 880e6), false));
    EXPECT_EQ(v.MatchedDividerIndex(), -1);
    EXPECT_FALSE(v.MatchContext(2, Band(420e6, 440e6), false)); // index beyond the list
    EXPECT_FALSE(v.MatchContext(-1, Band(0, 440e6), false));
}

TEST(VCOShortform, TuningVoltageCheck) {
    // 800-900 MHz over 0-5 V: 820 MHz needs 1.0 V, 840 MHz 2.0 V, 860 MHz 3.0 V.
    VCOShortform v = WideVCO();
    PLLContext req = Band(820e6, 840e6);
    req.tuningVoltageMax = 2.0;
    EXPECT_TRUE(v.MatchContext(-1, req, true));
    req.fUpper = 860e6;
    EXPECT_FALSE(v.MatchContext(-1, req, true));
    EXPECT_TRUE(v.MatchContext(-1, req, false));
    // Tuning ranges replace the limits and the voltage test.
    v.tuningRanges.dimension(1);
    v.tuningRanges[0] = {850e6, 870e6};
    EXPECT_FALSE(v.MatchContext(-1, req, true));
    req.fLower = 855e6;
    EXPECT_TRUE(v.MatchContext(-1, req, true));
}

TEST(VCOShortform, VCXOMatching) {
    VCOShortform x;
    x.options = VCOShortform::OptionVCXO | VCOShortform::OptionSeries;
    x.fmin = 19.999e6;
    x.fmax = 20.001e6;
    x.VCXO_Fpull = 50;
    x.Kv = 10; // ppm/V
    // A span of 0.5 kHz around 20 MHz is 12.5 ppm: within the pull range.
    ASSERT_TRUE(x.MatchContext(-1, Band(19.99975e6, 20.00025e6), false));
    EXPECT_DOUBLE_EQ(x.F0, 20e6);
    EXPECT_DOUBLE_EQ(x.vcxoKv, 200.0);                               // 20 MHz * 10 ppm/V
    EXPECT_FALSE(x.MatchContext(-1, Band(19.99e6, 20.01e6), false)); // 500 ppm
}

TEST(VCOShortform, ExternalInductor) {
    // Scaled inductor: L0 3 nH, Lnom 9 nH, 560-640 MHz at Lnom.
    VCOShortform v;
    v.lextType = 1;
    v.L0 = 3e-9;
    v.Lnom = 9e-9;
    v.Lmin = 1e-9;
    v.Lmax = 50e-9;
    v.fmin = 560e6;
    v.fmax = 640e6;
    v.Kv = 20e6;
    // Low edge: 12 nH (560/433)^2 - 3 nH = 17.071578 nH; high edge: 12 nH (640/435)^2 - 3 nH
    // = 22.975426 nH (hand calculation); the fit is their middle.
    EXPECT_NEAR(v.FitLext(1, 435e6, 433e6), (17.071578e-9 + 22.975426e-9) / 2, 1e-14);
    EXPECT_DOUBLE_EQ(v.LextScale(9e-9), 1.0);
    VCOShortform::LextResult r = v.LextRange(45e-9); // d = sqrt(12 / 48) = 0.5
    EXPECT_DOUBLE_EQ(r.fmin, 280e6);
    EXPECT_DOUBLE_EQ(r.Kv, 10e6);
    ASSERT_TRUE(v.MatchContext(-1, Band(433e6, 435e6), false));
    EXPECT_GT(v.fittedLext, 0.0);
    EXPECT_FALSE(v.MatchNeedsNoInductor());

    // Tabled inductor: 10/20/30 nH with fmin 500/400/330 and fmax 600/480/400 MHz.
    VCOShortform t;
    t.lextType = 2;
    auto fill = [](Vector<double>& v, std::initializer_list<double> x) {
        v.dimension(static_cast<int>(x.size()));
        int i = 0;
        for (double e : x) v[i++] = e;
    };
    fill(t.lextInductance, {10e-9, 20e-9, 30e-9});
    fill(t.lextFmin, {500e6, 400e6, 330e6});
    fill(t.lextFmax, {600e6, 480e6, 400e6});
    // fmax reaches 440 MHz at 25 nH (between 480 and 400), fmin reaches 420 MHz
    // at 18 nH (between 500 and 400): the middle is 21.5 nH.
    EXPECT_NEAR(t.FitLext(1, 440e6, 420e6), 21.5e-9, 1e-15);
    EXPECT_EQ(t.FitLext(1, 700e6, 650e6), -1.0);
    r = t.LextRange(15e-9);
    EXPECT_DOUBLE_EQ(r.fmin, 450e6);
    EXPECT_DOUBLE_EQ(r.fmax, 540e6);
    EXPECT_EQ(t.LextRange(31e-9).L, -1.0);
    EXPECT_EQ(t.LextRange(30e-9).fmax, 400e6);
}
