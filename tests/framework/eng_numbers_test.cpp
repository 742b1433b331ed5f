/*
 * Table-driven tests for ParseEngineering and FormatEngineering, which read and write values with
 * SI prefix letters and a unit. Further tests cover digit counting, EngValue, prefix exponents,
 * 1-2-5 stepping, and the E6–E96 preferred-value tables with their rounding and step functions.
 * The round-trip test ties parsing to formatting: text formatted with prefixes must parse back to
 * the same value. Each table row holds the inputs and the exact expected text, value, error
 * position or returned exponent.
 */
#include "framework/eng_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// defaultExponent is the prefix group a bare number is read in. 1 makes "5" mean 5000, and -1
// makes "2.5" mean 0.0025. errorPos is the position ParseEngineering reports on failure.
struct ParseCase {
    const char* text;
    const char* unit;
    int defaultExponent;
    bool ok;
    double value; // when ok
    int errorPos; // when not ok
};

TEST(EngNumbers, ParseTypedValues) {
    const ParseCase cases[] = {
        {"5 kHz", "Hz", 0, true, 5000.0, -1},
        {"5k", "Hz", 0, true, 5000.0, -1},
        {" 5", "Hz", 1, true, 5.0, -1},  // a leading blank cancels the field's kHz
        {"5Hz", "Hz", 1, true, 5.0, -1}, // so does the unit
        {"5 Hz", "Hz", 1, true, 5.0, -1},
        {"5", "Hz", 1, true, 5000.0, -1}, // bare number in a field showing kHz
        {"5e3", "Hz", 1, true, 5000.0, -1},
        {"2.5", "Hz", -1, true, 0.0025, -1},
        {"-5m", "Hz", 0, true, -0.005, -1},
        {"5kHz  ", "Hz", 0, true, 5000.0, -1},
        {"5mm", "m", 0, true, 0.005, -1}, // a prefix, then the unit
        {"4.7k", nullptr, 0, true, 4700.0, -1},
        {"10p", "", 0, true, 10e-12, -1},
        {"Hz", "Hz", 0, false, 0, 0},
        {"", "Hz", 0, false, 0, 0},
        {"5 x", "Hz", 0, false, 0, 2},
        {"5e3k", "Hz", 0, false, 0, 4}, // exponent and prefix: fails just after the k
        {"5K", "Hz", 0, false, 0, 1},   // "K" is no prefix
        {"5kHzz", "Hz", 0, false, 0, 4},
        {"5x", nullptr, 0, false, 0, 1},
        {"nan", "Hz", 0, false, 0, 0},
        {"inf", "Hz", 0, false, 0, 0},
        {"-infinity", nullptr, 0, false, 0, 0},
        {"0x10", "Hz", 0, false, 0, 1},
        {"1e400", "Hz", 0, false, 0, 0},
    };
    // value and errorPos start as sentinels. This shows that success sets errorPos to -1 and that
    // failure leaves value untouched.
    for (const auto& c : cases) {
        std::string text = c.text;
        double value = -99.0;
        int errorPos = 99;
        EXPECT_EQ(ParseEngineering(c.defaultExponent, text, value, c.unit, errorPos), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
            EXPECT_EQ(errorPos, -1) << c.text;
        } else {
            EXPECT_EQ(errorPos, c.errorPos) << c.text;
            EXPECT_EQ(value, -99.0) << c.text;
        }
    }
}

// Trailing blanks are trimmed and the unit is cut off, but the prefix letter stays in the text.
TEST(EngNumbers, ParseTrimsAndCutsTheUnitFromTheText) {
    std::string text = "5 kHz \t";
    double value = 0;
    int errorPos = 0;
    ASSERT_TRUE(ParseEngineering(0, text, value, "Hz", errorPos));
    EXPECT_EQ(text, "5 k");
}

// The digits make 1e300, and T multiplies by 1e12 to 1e312, beyond the double range. The value is
// refused with the error at position 0.
TEST(EngNumbers, ParseRefusesAPrefixThatOverflows) {
    std::string text = "1" + std::string(300, '0') + "T";
    double value = 0;
    int errorPos = 0;
    EXPECT_FALSE(ParseEngineering(0, text, value, nullptr, errorPos));
    EXPECT_EQ(errorPos, 0);
}

// exponent is FormatEngineering's return: the prefix group used (k = 1, M = 2, p = -4, f = -5), or
// 0 when no prefix is written.
struct FormatCase {
    const char* unit;
    int flags;
    double x;
    int digits;
    const char* text;
    int exponent;
};

TEST(EngNumbers, FormatCases) {
    const FormatCase cases[] = {
        {"Hz", 1, 1000.0, 3, "1.00kHz", 1},
        {"Hz", 1, 5.0, 3, "5.00 Hz", 0},
        {"Hz", 1, 0.0, 3, "0Hz", 0},
        {"Hz", 1, -5000.0, 3, "-5.00kHz", 1},
        {"Hz", 1, 0.5, 3, " 500mHz", -1},
        {"Hz", 9, 433.92e6, 1, "433.92MHz", 2},
        {"Hz", 1, 999960.0, 3, "1.00MHz", 2}, // rounds into the next prefix group
        {"Hz", 1, 1e16, 3, "1e+16Hz", 0},     // beyond "T": general format
        {"F", 1, 2.2e-12, 3, "2.20pF", -4},
        {"F", 1, 4.7e-15, 3, "4.70fF", -5},
        {"F", 1, 1e-17, 3, "1e-17F", 0},
        {"V", 5, 1500.0, 1, "1.5kV", 1},     // prefix with one decimal place
        {nullptr, 3, 4700.0, 3, "4.70k", 1}, // integer with prefix uses the prefix form
        {nullptr, 0, 12345.0, 3, "1.23e+04", 0},
        {nullptr, 0, 1234.6, 3, "1235", 0}, // width 3, no decimals
        {"dBm", 0, -7.5, 3, "-7.50dBm", 0},
        {nullptr, 0, 0.5, 3, "0.500", 0},
        {nullptr, 0, 0.05, 3, "0.0500", 0},
        {nullptr, 0, 0.0005, 3, "0.0005", 0},
        {"dBm", 4, 12.34, 1, "12.3dBm", 0},
        {"dBm", 32, -12.3456, 2, "-12.35dBm", 0},
        {nullptr, 18, 16384.0, 0, "2^14", 0},
        {nullptr, 18, 4096.0, 0, "4096", 0},   // below 2^13
        {nullptr, 2, 3e9, 0, "3000000000", 0}, // above 2^31
        {nullptr, 2, -7.9, 0, "-7", 0},        // truncated toward zero
        {nullptr, 2, 2e10, 0, "20000000000.000000", 0},
    };
    // out starts as "old", so each case checks that the output is replaced, not appended to.
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(FormatEngineering(out, c.unit, c.flags, c.x, c.digits), c.exponent) << c.text;
        EXPECT_EQ(out, c.text);
    }
}

// The column width pads a short number with leading blanks; after a label the
// number stands one blank away ("Span = 100kHz"), its own text otherwise unchanged.
TEST(EngNumbers, TextAfterALabelHasNoColumnPad) {
    const struct {
        double x;
        const char* unit;
        int flags;
        int digits;
        const char* padded;
        const char* text;
    } cases[] = {
        {100e3, "Hz", EngPrefix, 3, " 100kHz", "100kHz"},
        {0.5, "Hz", EngPrefix, 3, " 500mHz", "500mHz"},
        {5.0, "Hz", EngPrefix, 3, "5.00 Hz", "5.00 Hz"},
        {-5000.0, "Hz", EngPrefix, 3, "-5.00kHz", "-5.00kHz"},
    };
    // FormatEngineering gives the column-padded form; EngineeringText gives the same number
    // without the leading pad.
    for (const auto& c : cases) {
        std::string padded;
        FormatEngineering(padded, c.unit, c.flags, c.x, c.digits);
        EXPECT_EQ(padded, c.padded) << c.x;
        EXPECT_EQ(EngineeringText(c.x, c.unit, c.flags, c.digits), c.text) << c.x;
    }
    // A string of blanks only strips to empty.
    EXPECT_EQ(WithoutPad("   "), "");
}

TEST(EngNumbers, FixedPointWithPrefixKeepsThePrefixLetter) {
    std::string out;
    // Flags 33 adds 32, the fixed-decimals form seen in the dBm rows, to the prefix bit. With 2
    // digits, 1500 becomes "1.50kHz" and the function returns group 1.
    EXPECT_EQ(FormatEngineering(out, "Hz", 33, 1500.0, 2), 1);
    EXPECT_EQ(out, "1.50kHz");
}

TEST(EngNumbers, FormatNonFiniteValuesWithoutPrefix) {
    std::string out;
    // Infinity and NaN are written in general form with exponent 0, even when flags 9 ask for a
    // prefix.
    EXPECT_EQ(FormatEngineering(out, "Hz", 9, std::numeric_limits<double>::infinity(), 1), 0);
    EXPECT_EQ(out, "infHz");
    EXPECT_EQ(FormatEngineering(out, nullptr, 2, std::nan(""), 0), 0);
    EXPECT_EQ(out, "nan");
}

// Flags 9 with 1 digit writes 433.92e6 as "433.92MHz", as in the format table. Parsing that with
// default exponent 0 must give back exactly x.
TEST(EngNumbers, ParsedPrefixMatchesFormattedPrefix) {
    // The text a field shows reads back as the value it shows.
    for (double x : {433.92e6, 4.7e-9, 0.015, 2.5e3, -12.0}) {
        std::string text;
        FormatEngineering(text, "Hz", 9, x, 1);
        double back = 0;
        int errorPos = 0;
        ASSERT_TRUE(ParseEngineering(0, text, back, "Hz", errorPos)) << text;
        EXPECT_DOUBLE_EQ(back, x) << text;
    }
}

// Counts the digits needed, capped at the second argument. Trailing zeros after rounding are
// dropped, zero counts as one digit, and the sign and leading zeros are not counted (-0.0125 → 3).
TEST(EngNumbers, CountSignificantDigits) {
    EXPECT_EQ(CountSignificantDigits(433.92e6, 10), 5);
    EXPECT_EQ(CountSignificantDigits(0.0, 10), 1);
    EXPECT_EQ(CountSignificantDigits(1.23456, 3), 3);
    EXPECT_EQ(CountSignificantDigits(1.999, 3), 1); // rounds to 2.00
    EXPECT_EQ(CountSignificantDigits(-0.0125, 10), 3);
}

// EngValue shows as many digits as the value needs, and GetText also leaves that string in `text`.
TEST(EngNumbers, EngValueShowsTheDigitsItNeeds) {
    EngValue carrier(433.92e6);
    EXPECT_EQ(carrier.GetText(), "433.92MHz");
    EXPECT_EQ(carrier.text, "433.92MHz");

    // A unit set after construction is used by ToString: 0.0123 has 3 significant digits, giving
    // "12.3mV".
    EngValue level(0.0123);
    level.unit = "V";
    EXPECT_EQ(level.ToString(), "12.3mV");
}

// Only the lowercase letters listed (with u for micro) and uppercase T, G and M map to powers.
// Uppercase K, U and other characters give 0.
TEST(EngNumbers, PrefixExponents) {
    const char letters[] = "TGMkmunpf";
    const int powers[] = {12, 9, 6, 3, -3, -6, -9, -12, -15};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(PrefixExponent(letters[i]), powers[i]) << letters[i];
    for (char c : {'K', 'g', 'x', ' ', 'U'}) EXPECT_EQ(PrefixExponent(c), 0) << c;
}

// Stepping up from 0.01 walks 1-2-5 through four decades to 100.
TEST(EngNumbers, NextStep125) {
    const double up[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};
    double x = up[0];
    for (double expected : up) {
        EXPECT_DOUBLE_EQ(x, expected);
        x = NextStep125(x, true);
    }
    EXPECT_DOUBLE_EQ(NextStep125(10, false), 5);
    EXPECT_DOUBLE_EQ(NextStep125(5, false), 2);
    EXPECT_DOUBLE_EQ(NextStep125(2, false), 1);
    EXPECT_DOUBLE_EQ(NextStep125(-1, true), -0.5); // up moves toward zero
    EXPECT_DOUBLE_EQ(NextStep125(-1, false), -2);
    // Zero has no 1-2-5 neighbour and stays zero.
    EXPECT_DOUBLE_EQ(NextStep125(0, true), 0);
    // Off-sequence values snap by the geometric means: 2*7 = 14 < 10*sqrt(2).
    EXPECT_DOUBLE_EQ(NextStep125(7, true), 10);
    EXPECT_DOUBLE_EQ(NextStep125(3, false), 2); // 1.5 > sqrt(2)
}

// Types 1 to 5 are E6, E12, E24, E48 and E96. Each table runs from 1.0 at index 0 to 10.0 at index
// `last`, with logs holding log10 of each value (0 to 1). Other types return null.
TEST(EngNumbers, SeriesTablesHoldOneDecadeOfIecValues) {
    const int lasts[] = {6, 12, 24, 48, 96};
    for (int type = 1; type <= 5; ++type) {
        const PreferredSeries* s = GetPreferredSeries(type);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->last, lasts[type - 1]);
        EXPECT_EQ(s->values[0], 1.0);
        EXPECT_EQ(s->values[s->last], 10.0);
        EXPECT_EQ(s->logs[0], 0.0);
        EXPECT_EQ(s->logs[s->last], 1.0);
        for (int i = 1; i <= s->last; ++i) {
            EXPECT_LT(s->values[i - 1], s->values[i]);
            EXPECT_NEAR(s->logs[i], std::log10(s->values[i]), 1e-15);
        }
    }
    EXPECT_EQ(GetPreferredSeries(0), nullptr);
    EXPECT_EQ(GetPreferredSeries(6), nullptr);
    // E48 and E96 are 10^(i/n) rounded to three digits (IEC 60063, no exceptions
    // in these two series), and E48 is every other E96 value.
    for (int type : {4, 5}) {
        const PreferredSeries* s = GetPreferredSeries(type);
        for (int i = 0; i <= s->last; ++i)
            EXPECT_EQ(std::lround(100 * s->values[i]), std::lround(100 * std::pow(10.0, double(i) / s->last)))
                << type << " " << i;
    }
    for (int i = 0; i <= 48; ++i)
        EXPECT_EQ(GetPreferredSeries(4)->values[i], GetPreferredSeries(5)->values[2 * i]);
}

// Rounding is nearest in logarithm within the decade. The sign is kept (-4.6 → -4.7), and zero
// passes through.
TEST(EngNumbers, SnapToPreferredValues) {
    struct Case {
        int type;
        double x;
        double expected;
    };
    const Case cases[] = {
        {2, 9.9, 10.0}, // the table's last entry: first value of the next decade
        {1, 3.9, 3.3},  // nearest in logarithm: log 3.9 is nearer log 3.3 (0.0726) than log 4.7 (0.0811)
        {1, 4.0, 4.7},  // ... and log 4.0 nearer log 4.7 (0.0704) than log 3.3 (0.0835)
        {0, 3.9, 3.9},  // unknown series types pass the value through
        {6, 3.9, 3.9},         {2, 4.7e-9, 4.7e-9},
        {2, 5.0e-12, 4.7e-12}, // log 5 - log 4.7 = 0.0269 < log 5.6 - log 5 = 0.0492
        {3, 48880.0, 47000.0}, // log 4.888: 0.0170 from 4.7, 0.0184 from 5.1
        {4, 1234.0, 1210.0},   // log 1.234: 0.0085 from 1.21, 0.0125 from 1.27
        {5, 1234.0, 1240.0},   // 0.0021 from 1.24
        {3, 0.0, 0.0},         {2, -4.6, -4.7},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundToPreferred(c.type, c.x), c.expected) << c.type << " " << c.x;
    EXPECT_DOUBLE_EQ(NearestE12(9.9), 10.0);
    EXPECT_DOUBLE_EQ(NearestE6(0.0033), 0.0033);
    EXPECT_DOUBLE_EQ(NearestE24(1.0), 1.0);
    EXPECT_DOUBLE_EQ(NearestE48(1.0e6), 1.0e6);
    // Log 9.8 lies 0.0018 above log 9.76 and 0.0088 below log 10, so 9.76 wins.
    EXPECT_DOUBLE_EQ(NearestE96(9.8), 9.76);
}

// Each step function takes (up, x). From 1.0 it must reach every table entry up to 10.0, then come
// back down through each to 1.0.
TEST(EngNumbers, StepThroughEachSeriesAcrossADecade) {
    double (*steps[])(bool, double) = {StepE12, StepE24, StepE48, StepE96};
    for (int k = 0; k < 4; ++k) {
        const PreferredSeries* s = GetPreferredSeries(k + 2);
        double x = 1.0;
        for (int i = 1; i <= s->last; ++i) {
            x = steps[k](true, x);
            EXPECT_DOUBLE_EQ(x, s->values[i]) << k << " up " << i;
        }
        for (int i = s->last - 1; i >= 0; --i) {
            x = steps[k](false, x);
            EXPECT_DOUBLE_EQ(x, s->values[i]) << k << " down " << i;
        }
    }
    // Steps cross decade boundaries: one E24 step down from 1.0 is 0.91, and one E12 step down
    // from 1000 is 820.
    EXPECT_DOUBLE_EQ(StepE24(true, 1.0), 1.1);
    EXPECT_DOUBLE_EQ(StepE24(false, 1.0), 0.91);
    EXPECT_DOUBLE_EQ(StepE12(false, 1.0e3), 820.0);
    // Zero and negative inputs are returned unchanged.
    EXPECT_EQ(StepE12(true, 0.0), 0.0);
    EXPECT_EQ(StepE96(true, -1.0), -1.0);
}

} // namespace
