#pragma once
// Conversion between the program's in-memory UTF-8 text and the Windows-1252
// bytes that its binary records and old text files hold.

#include <string>
#include <string_view>

namespace qw {

// Every byte maps to one character; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, so any byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// Characters that Windows-1252 cannot hold become '?'; malformed UTF-8
// sequences become '?' per bad byte.
std::string Utf8ToCp1252(std::string_view utf8);

// UTF-16 (little-endian code units) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Appends one code point as UTF-8; the caller has replaced what is beyond
// U+10FFFF or a surrogate.
void AppendUtf8CodePoint(std::string& out, char32_t c);

} // namespace qw
