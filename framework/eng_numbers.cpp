/*
 * Reads and writes numbers in engineering notation and snaps them to preferred values.
 * ParseEngineering turns user text with an optional SI prefix, unit or field default exponent into
 * a double. FormatEngineering and its wrappers render a double with a prefix letter, fixed
 * decimals or significant digits, chosen by flag bits. The rounding and stepping functions split
 * log10 x into an integer decade and a fraction, place the fraction within one decade of an E
 * series or of the 1-2-5 sequence, and then restore the power of ten. The series tables are shared
 * through Tables(), which builds them once on the first call.
 */
#include "framework/eng_numbers.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// One decade of each series, IEC 60063, closed by 10.
constexpr double kE6[] = {1.0, 1.5, 2.2, 3.3, 4.7, 6.8, 10.0};
constexpr double kE12[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2, 10.0};
constexpr double kE24[] = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0, 3.3,
                           3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1, 10.0};
constexpr double kE48[] = {1.00, 1.05, 1.10, 1.15, 1.21, 1.27, 1.33, 1.40, 1.47, 1.54, 1.62, 1.69, 1.78,
                           1.87, 1.96, 2.05, 2.15, 2.26, 2.37, 2.49, 2.61, 2.74, 2.87, 3.01, 3.16, 3.32,
                           3.48, 3.65, 3.83, 4.02, 4.22, 4.42, 4.64, 4.87, 5.11, 5.36, 5.62, 5.90, 6.19,
                           6.49, 6.81, 7.15, 7.50, 7.87, 8.25, 8.66, 9.09, 9.53, 10.0};
constexpr double kE96[] = {1.00, 1.02, 1.05, 1.07, 1.10, 1.13, 1.15, 1.18, 1.21, 1.24, 1.27, 1.30, 1.33, 1.37,
                           1.40, 1.43, 1.47, 1.50, 1.54, 1.58, 1.62, 1.65, 1.69, 1.74, 1.78, 1.82, 1.87, 1.91,
                           1.96, 2.00, 2.05, 2.10, 2.15, 2.21, 2.26, 2.32, 2.37, 2.43, 2.49, 2.55, 2.61, 2.67,
                           2.74, 2.80, 2.87, 2.94, 3.01, 3.09, 3.16, 3.24, 3.32, 3.40, 3.48, 3.57, 3.65, 3.74,
                           3.83, 3.92, 4.02, 4.12, 4.22, 4.32, 4.42, 4.53, 4.64, 4.75, 4.87, 4.99, 5.11, 5.23,
                           5.36, 5.49, 5.62, 5.76, 5.90, 6.04, 6.19, 6.34, 6.49, 6.65, 6.81, 6.98, 7.15, 7.32,
                           7.50, 7.68, 7.87, 8.06, 8.25, 8.45, 8.66, 8.87, 9.09, 9.31, 9.53, 9.76, 10.0};

// Each table holds one decade plus the closing 10, so series En has n+1 entries; Fill relies on
// index n being that 10.
static_assert(std::size(kE6) == 7 && std::size(kE12) == 13 && std::size(kE24) == 25);
static_assert(std::size(kE48) == 49 && std::size(kE96) == 97);

// The logarithm tables, step factors and 1-2-5 thresholds, built on first use
// so that rounding works before anything else of the program is set up.
struct PreferredTables {
    double logs6[7], logs12[13], logs24[25], logs48[49], logs96[97];
    PreferredSeries series[5];
    double threshold2;  // log10 sqrt(2): between mantissas 1 and 2
    double threshold5;  // log10 sqrt(10) = 0.5: between 2 and 5
    double threshold10; // log10 sqrt(50): between 5 and 10

    PreferredTables() {
        // E6 gets step factor 0, and the stepping functions below use only types 2 to 5. Each
        // other step is the ratio between neighbours of an ideal En series, 10^(1/n), e.g. about
        // 1.2115 for E12.
        Fill(0, kE6, logs6, 6, 0.0);
        Fill(1, kE12, logs12, 12, std::pow(10.0, 1.0 / 12.0));
        Fill(2, kE24, logs24, 24, std::pow(10.0, 1.0 / 24.0));
        Fill(3, kE48, logs48, 48, std::pow(10.0, 1.0 / 48.0));
        Fill(4, kE96, logs96, 96, std::pow(10.0, 1.0 / 96.0));
        // The thresholds are geometric means of neighbouring mantissas, so NextStep125 picks
        // whichever is nearer on a log scale: log10 sqrt(2) is about 0.151 and log10 sqrt(50)
        // about 0.849.
        threshold2 = std::log10(std::sqrt(2.0));
        threshold5 = std::log10(std::sqrt(10.0));
        threshold10 = std::log10(std::sqrt(50.0));
    }
    void Fill(int index, const double* values, double* logs, int last, double step) {
        // Setting logs[0] and logs[last] to exactly 0 and 1 gives the binary search in
        // NearestInSeries bounds that bracket every fraction in [0, 1) without log10 rounding
        // error.
        logs[0] = 0.0;
        for (int i = 1; i < last; ++i) logs[i] = std::log10(values[i]);
        logs[last] = 1.0;
        series[index] = PreferredSeries{values, logs, last, step};
    }
};

const PreferredTables& Tables() {
    // C++ constructs this static once, on the first call, even when first calls run concurrently.
    static const PreferredTables tables;
    return tables;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// 10^n for n >= 0, exact up to 10^22.
double Pow10(int n) {
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n < static_cast<int>(std::size(exact))) return exact[n];
    return std::pow(10.0, n);
}

// m * 10^p, dividing for negative p so that results such as 5 * 10^-3 are the
// nearest doubles of their decimal values.
double ScalePow10(double m, int p) {
    return p >= 0 ? m * Pow10(p) : m / Pow10(-p);
}

double NearestInSeries(const PreferredSeries& s, double x) {
    if (x == 0.0 || !std::isfinite(x)) return x;
    if (x < 0.0) return -NearestInSeries(s, -x);
    double a = std::log10(x);
    double p = std::floor(a);
    double f = a - p;
    int lo = 0;
    int hi = s.last;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (f > s.logs[mid]) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    int chosen = (f - s.logs[lo] < s.logs[hi] - f) ? lo : hi;
    return ScalePow10(s.values[chosen], static_cast<int>(p));
}

// Moves one ideal step up or down, then snaps back onto the series. Example E12 from 1000 up: 1000
// * 1.2115 = 1211.5, and the nearest value is 1200. Values that are not positive, and NaN, return
// unchanged.
double StepInSeries(int type, bool up, double x) {
    if (!(x > 0.0)) return x;
    const PreferredSeries& s = *GetPreferredSeries(type);
    return NearestInSeries(s, up ? x * s.step : x / s.step);
}

} // namespace

// Types 1 to 5 select E6, E12, E24, E48 and E96; any other type yields null.
const PreferredSeries* GetPreferredSeries(int type) {
    if (type < 1 || type > 5) return nullptr;
    return &Tables().series[type - 1];
}

// Letters are case-sensitive, so 'm' is milli and 'M' is mega. Every other character gives 0,
// which callers read as no prefix.
int PrefixExponent(char letter) {
    switch (letter) {
    case 'T':
        return 12;
    case 'G':
        return 9;
    case 'M':
        return 6;
    case 'k':
        return 3;
    case 'm':
        return -3;
    case 'u':
        return -6;
    case 'n':
        return -9;
    case 'p':
        return -12;
    case 'f':
        return -15;
    default:
        return 0;
    }
}

// defaultExponent counts groups of three decades: with 1, as in a field showing kHz, a bare 5
// becomes 5000. The text is trimmed, and stripped of a trailing unit, in place. On failure,
// errorPos indexes that changed text and value is left untouched.
bool ParseEngineering(int defaultExponent, std::string& text, double& value, const char* unit,
                      int& errorPos) {
    const std::string_view unitText = unit ? unit : "";
    const std::size_t unitLength = unitText.size();

    while (!text.empty() && IsSpace(text.back())) text.pop_back();

    // A unit typed at the end stands for itself: "5 Hz" and "5Hz" are 5 Hz in
    // a field that shows kHz.
    bool unitGiven = false;
    if (unitLength > 0) {
        std::size_t pos = text.find(unitText);
        // Only the first occurrence counts, and it must end the text without starting it. With
        // unit "m", "5m" is 5 metres. In "5mm" the first "m" is not at the end, so the unit stays
        // in the text and the prefix path below reads 0.005.
        if (pos != std::string::npos && pos > 0 && pos + unitLength == text.size()) {
            text.erase(pos);
            unitGiven = true;
        }
    }

    errorPos = -1;
    double number = 0.0;
    std::size_t used = 0;
    // The code below treats used as the index just past the number.
    if (!qw::ParseDouble(text, number, &used)) {
        errorPos = 0;
        return false;
    }

    // A blank before or just after the number, or an exponent, means the user
    // wrote the magnitude out: the field's prefix no longer applies.
    bool hasExponent = false;
    // The scan reaches one character past the number, so a blank right after it also clears the
    // default exponent. An 'e' anywhere in the number marks an exponent.
    const std::size_t scanEnd = std::min(used + 1, text.size());
    for (std::size_t i = 0; i < scanEnd; ++i) {
        if (text[i] == 'e' || text[i] == 'E') {
            hasExponent = true;
        } else if (IsSpace(text[i])) {
            defaultExponent = 0;
        }
    }
    if (hasExponent) defaultExponent = 0;

    std::size_t i = used;
    if (i < text.size() && IsSpace(text[i])) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        defaultExponent = 0;
    }

    bool hasPrefix = false;
    if (i < text.size()) {
        int p = PrefixExponent(text[i]);
        if (p != 0) {
            number = ScalePow10(number, p);
            ++i;
            defaultExponent = 0;
            hasPrefix = true;
        }
    }
    // An exponent and a prefix together, as in "1e3k", are refused, with errorPos just past the
    // prefix.
    if (hasExponent && hasPrefix) {
        errorPos = static_cast<int>(i);
        return false;
    }

    // When no unit was stripped, any remaining text must begin with the unit. Only a bare number
    // is scaled by 10^(3 * defaultExponent); a typed prefix, blank or exponent has already set
    // that exponent to 0.
    if (!unitGiven) {
        if (unitLength > 0 && i < text.size()) {
            if (text.size() - i < unitLength || text.compare(i, unitLength, unitText) != 0) {
                errorPos = static_cast<int>(i);
                return false;
            }
            i += unitLength;
        } else if (defaultExponent != 0) {
            number = ScalePow10(number, 3 * defaultExponent);
        }
    }

    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i != text.size()) {
        errorPos = static_cast<int>(i);
        return false;
    }
    // A prefix can still push a huge number out of range ("1e300" is caught
    // above, a long digit string followed by "T" is not).
    if (!std::isfinite(number)) {
        errorPos = 0;
        return false;
    }
    value = number;
    return true;
}

// Counts the digits from the first to the last non-zero mantissa digit after rounding to
// maxDigits. Example: 0.0047 with 10 digits has mantissa 4700000000, giving 2; zero gives 1. An
// out-of-range maxDigits or a non-finite x yields 3.
int CountSignificantDigits(double x, int maxDigits) {
    if (maxDigits < 1 || maxDigits > 31 || !std::isfinite(x)) return 3;
    // "d.ddd...e+XX": the mantissa digits are the value rounded to maxDigits.
    std::string s = qw::FormatExp(x, maxDigits - 1);
    std::string digits;
    for (char c : s) {
        if (c == 'e' || c == 'E') break;
        if (c >= '0' && c <= '9') digits += c;
    }
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 1;
    std::size_t last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

// Drops the left padding that the width specifiers in FormatEngineering add; an all-blank text
// becomes empty.
std::string WithoutPad(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

std::string EngineeringText(double x, const char* unit, int flags, int digits) {
    std::string out;
    FormatEngineering(out, unit, flags, x, digits);
    return WithoutPad(std::move(out));
}

// The fixed-point and prefixed paths return the power of 1000 e behind the prefix (1 for 'k', -2
// for 'u', 0 when unscaled); every other path returns 0.
int FormatEngineering(std::string& out, const char* unit, int flags, double x, int digits) {
    const char* u = unit ? unit : "";
    int d = digits;
    // Here digits packs two fields: the low 4 bits are the minimum, and bits 4 to 9 are the most
    // digits to test, with 0 meaning 10. Example 0x53: at least 3 and at most 5, so 1.2345678
    // prints with 5 digits.
    if (flags & EngAutoDigits) {
        int maxDigits = (digits >> 4) & 0x3F;
        if (maxDigits == 0) maxDigits = 10;
        d = std::max(digits & 15, CountSignificantDigits(x, maxDigits));
    }
    if (d < 0) d = 0;
    // The smallest magnitude that rounds to 1 at d significant digits.
    const double t = 1.0 - 5.0 * std::pow(10.0, -(d + 1));

    double ax = std::fabs(x);
    char prefix = ' ';
    int e = 0;
    if ((flags & EngPrefix) && std::isfinite(x) && (ax >= 1000.0 || (ax > 0.0 && ax < 1.0))) {
        // Dividing by t lets a value that will round up into the next group take that group's
        // prefix. With d = 3, t = 0.9995: 0.00099960 gets 'm' and prints as 1.00m. 0.9996 stays
        // unprefixed and prints as 1.00 rather than 999.6m.
        double group = std::floor((std::log10(ax) - std::log10(t)) / 3.0);
        // Groups 1 to 4 take k to T, and groups -1 to -5 take m to f. Larger or smaller magnitudes
        // stay unscaled and reach the %g formats.
        if (group >= 1.0 && group <= 4.0) {
            e = static_cast<int>(group);
            x /= Pow10(3 * e);
            prefix = "kMGT"[e - 1];
        } else if (group >= -5.0 && group <= -1.0) {
            e = static_cast<int>(group);
            x *= Pow10(-3 * e);
            prefix = "munpf"[-e - 1];
        }
    }
    ax = std::fabs(x);

    if (flags & EngFixedPoint) {
        // A scaled value keeps its prefix letter: without it the number would
        // read a thousand (or a million ...) times too small.
        if (e != 0) {
            out = qw::CFormat("%.*f%c%s", d, x, prefix, u);
            return e;
        }
        out = qw::CFormat("%.*f%s", d, x, u);
        return 0;
    }

    // frexp returns exactly 0.5 only for powers of two. From 2^13 = 8192 up, such values print as
    // "2^n", e.g. 16384 as 2^14.
    if ((flags & (EngInteger | EngPowerOfTwo)) == (EngInteger | EngPowerOfTwo) && *u == '\0' && x > 0.0 &&
        std::isfinite(x)) {
        int exponent = 0;
        if (std::frexp(x, &exponent) == 0.5 && exponent - 1 >= 13) {
            out = qw::CFormat("2^%d", exponent - 1);
            return 0;
        }
    }

    if ((flags & EngInteger) && !(flags & EngPrefix)) {
        // 64 bits: values from 2^31 up to 10^10 must not wrap.
        if (ax < 1e10) {
            out = qw::CFormat("%lld%s", static_cast<long long>(std::trunc(x)), u);
        } else {
            out = qw::CFormat("%f%s", x, u);
        }
        return 0;
    }

    // With EngDecimals, every branch that calls places shows d decimals. Otherwise the decimals
    // are d minus the integer digits, never below 0.
    const bool decimals = (flags & EngDecimals) != 0;
    auto places = [&](int p) { return decimals ? d : std::max(p, 0); };

    if (flags & EngPrefix) {
        // Here ax lies in [t, 9999] and gets d significant digits in a field d+1 wide, so 4.7e3
        // with d = 3 prints as 4.70k. An unscaled value still gets its blank prefix character.
        if (ax >= t && ax <= 9999.0) {
            int p = ax >= 100.0 ? d - 3 : ax >= 10.0 ? d - 2 : d - 1;
            out = qw::CFormat("%*.*f%c%s", d + 1, places(p), x, prefix, u);
            return e;
        }
        out = qw::CFormat("%.*g%s", d, x, u);
        return 0;
    }

    // Plain format.
    if (ax >= 0.001 && ax <= 9999.0) {
        int width = 0;
        int p = 0;
        if (ax >= 1.0) {
            int intDigits = ax >= 1000.0 ? 4 : ax >= 100.0 ? 3 : ax >= 10.0 ? 2 : 1;
            p = places(d - intDigits);
            width = d > intDigits ? d + 1 : d;
        } else if (ax >= 0.1) {
            width = d + 1;
            p = d;
        } else if (ax >= 0.01) {
            width = d + 2;
            p = d + 1;
        } else {
            width = d + 3;
            p = d + 2;
        }
        out = qw::CFormat("%*.*f%s", width, p, x, u);
        return 0;
    }
    out = qw::CFormat("%.*g%s", d, x, u);
    return 0;
}

// Halves or doubles the magnitude, then snaps its mantissa to 1, 2, 5 or 10 at the thresholds. Up
// means towards plus infinity, so a negative value shrinks in magnitude. Examples: 2 up gives 4,
// then 5; 5 up gives 10; 5 down gives 2.5, then 2; -5 up gives -2.
double NextStep125(double x, bool up) {
    if (x == 0.0 || !std::isfinite(x)) return x;
    double y;
    if (x > 0.0) {
        y = up ? 2.0 * x : x / 2.0;
    } else {
        y = up ? -x / 2.0 : -2.0 * x;
    }
    const PreferredTables& tables = Tables();
    double a = std::log10(y);
    double p = std::floor(a);
    double f = a - p;
    double mantissa = f < tables.threshold2    ? 1.0
                      : f < tables.threshold5  ? 2.0
                      : f < tables.threshold10 ? 5.0
                                               : 10.0;
    double result = ScalePow10(mantissa, static_cast<int>(p));
    return x < 0.0 ? -result : result;
}

double NearestE6(double x) {
    return NearestInSeries(*GetPreferredSeries(1), x);
}
double NearestE12(double x) {
    return NearestInSeries(*GetPreferredSeries(2), x);
}
double NearestE24(double x) {
    return NearestInSeries(*GetPreferredSeries(3), x);
}
double NearestE48(double x) {
    return NearestInSeries(*GetPreferredSeries(4), x);
}
double NearestE96(double x) {
    return NearestInSeries(*GetPreferredSeries(5), x);
}

// A type outside 1 to 5 returns x unchanged.
double RoundToPreferred(int type, double x) {
    const PreferredSeries* s = GetPreferredSeries(type);
    return s ? NearestInSeries(*s, x) : x;
}

// Stepping has no E6 variant; types 2 to 5 are E12 to E96.
double StepE12(bool up, double x) {
    return StepInSeries(2, up, x);
}
double StepE24(bool up, double x) {
    return StepInSeries(3, up, x);
}
double StepE48(bool up, double x) {
    return StepInSeries(4, up, x);
}
double StepE96(bool up, double x) {
    return StepInSeries(5, up, x);
}

// Reformats on every call into the member text, so the returned reference reflects the current
// value, unit and digits. Here digits carries the packed minimum and maximum that EngAutoDigits
// reads.
const std::string& EngValue::GetText() {
    FormatEngineering(text, unit.c_str(), EngPrefix | EngAutoDigits, value, digits);
    return text;
}
