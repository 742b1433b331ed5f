#pragma once
// Locale-free number text. Everything that parses or writes numbers for files,
// the user interface or other programs goes through these, so that a user's
// locale (decimal comma) never changes what is read or written.

#include <cstddef>
#include <string>
#include <string_view>

namespace qw {

// printf-style formatting in the "C" locale, whatever the process locale is.
std::string CFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The same as "%.*f", "%.*e" and "%.*g" in the C locale.
std::string FormatFixed(double value, int precision);
std::string FormatExp(double value, int precision);
std::string FormatGeneral(double value, int precision);
// Decimal integer; covers the whole 64-bit range.
std::string FormatInt(long long value);

// Reads a decimal floating-point number at the start of `text` after optional
// white space, like strtod in the C locale, but refuses "nan", "inf" and
// hexadecimal forms. On success stores the value and the count of characters
// used (including the skipped white space) and returns true; on failure returns
// false and leaves `value` alone. Out-of-range magnitudes fail as well.
bool ParseDouble(std::string_view text, double& value, std::size_t* consumed = nullptr);

// Reads a whole text as a number: only white space may surround it.
bool ParseDoubleExact(std::string_view text, double& value);

// Reads a signed decimal integer (optional white space and sign) like strtol;
// fails on overflow of 64 bits.
bool ParseInt(std::string_view text, long long& value, std::size_t* consumed = nullptr);

} // namespace qw
