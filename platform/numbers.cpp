#include "platform/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qw {
namespace {

// A C locale object made once; uselocale() switches only the calling thread.
locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

class ScopedCLocale {
public:
    ScopedCLocale() : previous_(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

std::string ToChars(double value, std::chars_format fmt, int precision) {
    if (precision < 0) precision = 6;
    // Large enough for %f of the biggest double with a generous precision.
    std::vector<char> buffer(400 + static_cast<std::size_t>(precision));
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, fmt, precision);
    if (result.ec != std::errc()) return CFormat("%.*g", precision, value);
    return std::string(buffer.data(), result.ptr);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string CFormat(const char* fmt, ...) {
    ScopedCLocale c;
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

std::string FormatFixed(double value, int precision) {
    return ToChars(value, std::chars_format::fixed, precision);
}
std::string FormatExp(double value, int precision) {
    return ToChars(value, std::chars_format::scientific, precision);
}
std::string FormatGeneral(double value, int precision) {
    if (precision == 0) precision = 1; // as printf: %.0g means one digit
    return ToChars(value, std::chars_format::general, precision);
}
std::string FormatInt(long long value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool ParseDouble(std::string_view text, double& value, std::size_t* consumed) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Only a digit or a decimal point may begin the number itself: this is what
    // turns away "nan", "inf" and "0x..." forms that strtod would accept.
    if (i >= text.size()) return false;
    bool startsWithDigit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    bool startsWithPoint =
        text[i] == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0;
    if (!startsWithDigit && !startsWithPoint) return false;
    // "0x1p3" is read as the number 0 followed by other text ("x1p3"), which
    // callers treat as trailing junk: from_chars in general format knows no hex.
    double parsed = 0.0;
    auto result =
        std::from_chars(text.data() + i, text.data() + text.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
    value = negative ? -parsed : parsed;
    if (consumed) *consumed = static_cast<std::size_t>(result.ptr - text.data());
    return true;
}

bool ParseDoubleExact(std::string_view text, double& value) {
    std::size_t used = 0;
    double parsed = 0.0;
    if (!ParseDouble(text, parsed, &used)) return false;
    while (used < text.size() && IsSpace(text[used])) ++used;
    if (used != text.size()) return false;
    value = parsed;
    return true;
}

bool ParseInt(std::string_view text, long long& value, std::size_t* consumed) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') return false;
    }
    if (i >= text.size()) return false;
    long long parsed = 0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), parsed);
    if (result.ec != std::errc()) return false;
    value = parsed;
    if (consumed) *consumed = static_cast<std::size_t>(result.ptr - text.data());
    return true;
}

} // namespace qw
