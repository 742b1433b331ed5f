/*
 * Reads numbers at the stream's read offset. ReadDouble uses std::from_chars, so the decimal point
 * does not depend on the locale; ReadInt32 uses its own digit loop. Both move the offset only on
 * success.
 */
#include "elements/char_stream.h"

#include <charconv>
#include <cmath>
#include <limits>

CharStream::NumberResult CharStream::ReadDouble(double& value) {
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + text_.size();
    if (first == last) return NumberResult::NotANumber;
    // Only a digit or a point followed by a digit starts a number; this keeps
    // "inf", "nan" and signs out, which the model language never reads here.
    bool digit = *first >= '0' && *first <= '9';
    bool point = *first == '.' && first + 1 < last && first[1] >= '0' && first[1] <= '9';
    if (!digit && !point) return NumberResult::NotANumber;
    double parsed = 0.0;
    // The general format accepts fixed and scientific forms such as "12", "1.5" and "2e-3".
    auto result = std::from_chars(first, last, parsed, std::chars_format::general);
    // A value too large for a double is reported as OutOfRange rather than read as infinity.
    if (result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && !std::isfinite(parsed)))
        return NumberResult::OutOfRange;
    if (result.ec != std::errc()) return NumberResult::NotANumber;
    value = parsed;
    pos_ = static_cast<std::size_t>(result.ptr - text_.data());
    return NumberResult::Ok;
}

CharStream::NumberResult CharStream::ReadInt32(std::int32_t& value) {
    std::size_t i = pos_;
    std::int64_t parsed = 0;
    bool any = false;
    // Accumulates in 64 bits and checks after every digit, so the sum cannot overflow before the
    // check: "2147483648" fails at its last digit.
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') {
        parsed = parsed * 10 + (text_[i] - '0');
        if (parsed > std::numeric_limits<std::int32_t>::max()) return NumberResult::OutOfRange;
        any = true;
        ++i;
    }
    if (!any) return NumberResult::NotANumber;
    value = static_cast<std::int32_t>(parsed);
    pos_ = i;
    return NumberResult::Ok;
}
