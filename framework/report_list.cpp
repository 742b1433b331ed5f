/*
 * Compares report list cells for sorting. CompareCells picks a reading of the two cell texts by
 * the column's sort kind and hands them to one of the helpers below. Each helper returns -1, 0 or
 * 1 and orders texts so that sorting always has a defined result. ValidSortKinds lets a caller
 * check the column descriptions before it sorts by them.
 */
#include "framework/report_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

// Returns the text past its leading whitespace; an empty or all-space text gives an empty view.
std::string_view SkipSpace(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// The leading decimal integer, as the C library's atoi reads it (saturated).
long long LeadingInteger(std::string_view s) {
    // For example, "  -42x" loses its spaces and sign, then reads 4 and 42, stops at the x and
    // returns -42. Before each step, v is checked against (LLONG_MAX - digit) / 10, so v * 10 +
    // digit cannot overflow.
    s = SkipSpace(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    long long v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        const int digit = c - '0';
        if (v > (LLONG_MAX - digit) / 10) {
            v = LLONG_MAX; // saturated, as strtol does
            break;
        }
        v = v * 10 + digit;
    }
    return negative ? -v : v;
}

// The leading floating-point number in the C form; 0 when there is none.
double LeadingNumber(std::string_view s) {
    s = SkipSpace(s);
    // from_chars does not accept a leading plus, so one is dropped here; a leading minus is left
    // for from_chars to read.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // When the value is out of range, from_chars leaves v unchanged at 0. So a text like "1e999"
    // counts as 0, the same as a text with no number.
    return r.ec == std::errc() || r.ec == std::errc::result_out_of_range ? v : 0.0;
}

int Sign(double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int CompareNumbers(double x, double y) {
    bool nx = std::isnan(x), ny = std::isnan(y);
    // Comparing with < alone gives no strict weak order once NaN is involved. Two NaNs therefore
    // compare equal, and a NaN sorts before every number.
    if (nx || ny) return nx == ny ? 0 : nx ? -1 : 1;
    return x < y ? -1 : x > y ? 1 : 0;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int x = std::tolower(static_cast<unsigned char>(a[i]));
        int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When the common prefix matches, the shorter text sorts first, so "ab" comes before "ABc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

int CompareCells(int kind, std::string_view a, std::string_view b, const DateParser& parseDate) {
    switch (kind) {
    case ColumnData::kText:
        // string_view::compare may return any magnitude; Sign folds it to -1, 0 or 1.
        return Sign(static_cast<double>(a.compare(b)));
    case ColumnData::kTextNoCase:
        return CompareNoCase(a, b);
    case ColumnData::kInteger: {
        long long x = LeadingInteger(a), y = LeadingInteger(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case ColumnData::kDateTime:
    case ColumnData::kDateTime2: {
        // A text that is not a date sorts before every date (all such texts
        // alike), so that the order stays strict and weak.
        std::optional<double> x = parseDate ? parseDate(a) : std::nullopt;
        std::optional<double> y = parseDate ? parseDate(b) : std::nullopt;
        if (!x || !y) return x ? 1 : y ? -1 : 0;
        return CompareNumbers(*x, *y);
    }
    case ColumnData::kFloat:
        return CompareNumbers(LeadingNumber(a), LeadingNumber(b));
    default:
        return 0;
    }
}

bool ValidSortKinds(const Vector<ColumnData>& columns) {
    // sortKind is unsigned, so only the upper bound needs checking; an empty column list passes.
    return std::all_of(columns.begin(), columns.end(), [](const ColumnData& c) { return c.sortKind <= 6; });
}
