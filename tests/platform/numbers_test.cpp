/*
 * Tests number reading and writing that never depend on the process locale. ParseDouble reads the
 * longest decimal prefix and reports how many characters it used. It refuses nan, infinity and
 * out-of-range values and leaves its output unchanged on failure. The exact and integer readers
 * refuse any trailing text, and the Format functions always write a dot for the decimal point.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

// One case: the input, whether it parses, the value and the characters used.
struct ParseCase {
    const char* text;
    bool ok;
    double value;
    std::size_t used;
};

TEST(Numbers, ParseDoubleAcceptsDecimalFormsOnly) {
    // "0x1p3" reads only its leading 0, "12,5" stops at the comma, and the leading spaces in "
    // -1.5e3x" count toward the 8 used.
    const ParseCase cases[] = {
        {"868.3", true, 868.3, 5}, {"  -1.5e3x", true, -1500.0, 8},
        {"+.5", true, 0.5, 3},     {"1e-3", true, 0.001, 4},
        {"nan", false, 0, 0},      {"-inf", false, 0, 0},
        {"infinity", false, 0, 0}, {"0x1p3", true, 0.0, 1},
        {"", false, 0, 0},         {"-", false, 0, 0},
        {".", false, 0, 0},        {"1e999", false, 0, 0},
        {"+-3", false, 0, 0},      {"12,5", true, 12.0, 2},
    };
    for (const auto& c : cases) {
        // The sentinel shows that a failed parse leaves the output untouched.
        double v = -99.0;
        std::size_t used = 0;
        EXPECT_EQ(qw::ParseDouble(c.text, v, &used), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_EQ(used, c.used) << c.text;
        } else {
            EXPECT_EQ(v, -99.0) << c.text;
        }
    }
}

TEST(Numbers, ParseExactRefusesTrailingText) {
    double v = 0;
    // Whitespace around the number is allowed; only other trailing text fails.
    EXPECT_TRUE(qw::ParseDoubleExact(" 2.5 ", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(qw::ParseDoubleExact("2.5k", v));
    long long i = 0;
    EXPECT_TRUE(qw::ParseInt("-42", i));
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(qw::ParseInt("+-42", i));
    // Twenty digits are beyond the range of long long, so the parse fails.
    EXPECT_FALSE(qw::ParseInt("99999999999999999999", i));
}

TEST(Numbers, FormattingIgnoresTheProcessLocale) {
    // A decimal-comma locale may not be installed; the check still holds in C.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, since the next setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(qw::FormatFixed(3.25, 6), "3.250000");
    EXPECT_EQ(qw::CFormat("%f|%d", 1.5, 7), "1.500000|7");
    double v = 0;
    EXPECT_TRUE(qw::ParseDoubleExact("3.25", v));
    EXPECT_EQ(v, 3.25);
    // Restored so the following tests run in the locale they started with.
    std::setlocale(LC_NUMERIC, saved.c_str());

    EXPECT_EQ(qw::FormatExp(12345.678, 3), "1.235e+04");
    // As with %g, fixed notation is kept for an exponent of -4, and -5 switches to exponential.
    EXPECT_EQ(qw::FormatGeneral(0.0001234, 3), "0.000123");
    EXPECT_EQ(qw::FormatGeneral(1e-5, 3), "1e-05");
    // 4294967296 is 2 to the 32nd, which needs more than 32 bits.
    EXPECT_EQ(qw::FormatInt(4294967296LL), "4294967296");
}

} // namespace
