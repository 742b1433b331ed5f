/*
 * Writes and reads the brace forms of points, rectangles and counted strings, and formats points
 * and rectangles for diagnostics. The readers share helpers that skip white space, check single
 * characters and read decimal integers character by character. Any mismatch or end of input throws
 * QLM_error with the construct's name. Each reader assigns its target only after the whole form
 * has parsed, so a throw leaves the target unchanged.
 */
#include "framework/text_forms.h"

#include "platform/numbers.h"

#include <climits>

namespace {

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void SkipSpace(std::istream& stream) {
    while (IsSpace(stream.peek())) stream.get();
}

// The next character that is not white space; throws at the end of the stream.
char NextNonBlank(std::istream& stream, const char* construct) {
    SkipSpace(stream);
    int c = stream.get();
    if (c == std::char_traits<char>::eof()) throw QLM_error(construct);
    return static_cast<char>(c);
}

void Expect(std::istream& stream, char wanted, const char* construct) {
    if (NextNonBlank(stream, construct) != wanted) throw QLM_error(construct);
}

void SkipNonBlank(std::istream& stream, int count, const char* construct) {
    for (int i = 0; i < count; ++i) NextNonBlank(stream, construct);
}

// A signed decimal integer after optional white space, read character by
// character so that no locale (digit grouping) takes part.
long long ReadInteger(std::istream& stream, const char* construct, long long low, long long high) {
    SkipSpace(stream);
    bool negative = false;
    // A leading '+' is consumed and leaves the value positive.
    if (stream.peek() == '+' || stream.peek() == '-') negative = stream.get() == '-';
    long long value = 0;
    int count = 0;
    while (stream.peek() >= '0' && stream.peek() <= '9') {
        int digit = stream.get() - '0';
        // The check rejects a digit before value * 10 + digit can pass LLONG_MAX. At value
        // 922337203685477580, a digit 8 gives a bound of 922337203685477579, so it throws, while 7
        // is accepted and yields LLONG_MAX.
        if (value > (LLONG_MAX - digit) / 10) throw QLM_error(construct);
        value = value * 10 + digit;
        ++count;
    }
    if (count == 0) throw QLM_error(construct);
    if (negative) value = -value;
    if (value < low || value > high) throw QLM_error(construct);
    return value;
}

int ReadInt(std::istream& stream, const char* construct) {
    return static_cast<int>(ReadInteger(stream, construct, INT_MIN, INT_MAX));
}

} // namespace

std::ostream& WritePointText(const qw::Point& point, std::ostream& stream) {
    return stream << "{x:" << qw::FormatInt(point.x) << ",y:" << qw::FormatInt(point.y) << '}';
}

std::istream& ReadPointText(qw::Point& point, std::istream& stream) {
    const char* construct = "point";
    Expect(stream, '{', construct);
    // Any two non-blank characters pass here; the label characters are not compared, and neither
    // are the three separators skipped below.
    SkipNonBlank(stream, 2, construct); // "x:"
    const int x = ReadInt(stream, construct);
    SkipNonBlank(stream, 3, construct); // ",y:"
    const int y = ReadInt(stream, construct);
    Expect(stream, '}', construct);
    point = qw::Point{x, y};
    return stream;
}

std::ostream& WriteRectText(const qw::Rect& rect, std::ostream& stream) {
    return stream << "{l:" << qw::FormatInt(rect.left) << ",t:" << qw::FormatInt(rect.top)
                  << ",r:" << qw::FormatInt(rect.right) << ",b:" << qw::FormatInt(rect.bottom) << '}';
}

std::istream& ReadRectText(qw::Rect& rect, std::istream& stream) {
    const char* construct = "rect";
    Expect(stream, '{', construct);
    int values[4];
    for (int i = 0; i < 4; ++i) {
        // As with points, the two label characters and the comma after each value are skipped
        // without being compared.
        SkipNonBlank(stream, 2, construct); // the label, "l:" ...
        values[i] = ReadInt(stream, construct);
        if (i < 3) SkipNonBlank(stream, 1, construct); // ","
    }
    Expect(stream, '}', construct);
    rect = qw::Rect{values[0], values[1], values[2], values[3]};
    return stream;
}

std::ostream& WriteStringText(const std::string& text, std::ostream& stream) {
    stream << '{' << qw::FormatInt(static_cast<long long>(text.size())) << ' ';
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return stream << '}';
}

std::istream& ReadStringText(std::istream& stream, std::string& text) {
    const char* construct = "string";
    Expect(stream, '{', construct);
    const long long count = ReadInteger(stream, construct, LLONG_MIN, LLONG_MAX);
    // Exactly one blank after the count is taken, so a text that itself begins with a blank keeps
    // it: "{2  a}" reads as " a".
    if (stream.peek() == ' ') stream.get();
    std::string read;
    // A count of zero or below reads no bytes and expects the closing brace at once.
    if (count > 0) {
        // In slices, so that the buffer grows only with what actually arrives.
        constexpr long long kSlice = 64 * 1024;
        long long remaining = count;
        while (remaining > 0) {
            // With a count of 150000 the slices are 65536, 65536 and 18928 bytes; any short read
            // throws.
            const long long want = remaining < kSlice ? remaining : kSlice;
            const std::size_t start = read.size();
            read.resize(start + static_cast<std::size_t>(want));
            stream.read(read.data() + start, static_cast<std::streamsize>(want));
            if (stream.gcount() != want) throw QLM_error(construct);
            remaining -= want;
        }
    }
    Expect(stream, '}', construct);
    text = std::move(read);
    return stream;
}

std::string PointToText(const qw::Point& point) {
    return qw::CFormat("(%d, %d)", point.x, point.y);
}

std::string RectToText(const qw::Rect& rect) {
    return qw::CFormat("(%d, %d, %d, %d)", rect.left, rect.top, rect.right, rect.bottom);
}
