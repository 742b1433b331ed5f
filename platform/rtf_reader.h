#pragma once
// A reader for the subset of RTF that the program's pages and reports use:
// groups, paragraphs and line breaks, character formats (face, size, bold,
// italic, underline, strike-through, colour), font and colour tables, tab stops
// and paragraph alignment and indents, escaped symbols, hexadecimal (\'hh, in
// Windows-1252) and Unicode (\uN with \ucN fallback skipping) characters.
// Unknown control words are skipped, unknown destinations marked with \* are
// dropped, and damaged input ends the reading without harm.

#include "platform/rich_text.h"

#include <cstddef>
#include <string_view>

namespace qw {

struct RtfReadResult {
    enum Status {
        Ok,           // the document's outer group closed
        NotRtf,       // the text does not start with "{\rtf"
        Unterminated, // the text ended inside a group (the text read so far is kept)
        TooDeep,      // groups nested deeper than the reader allows
    };
    Status status = Ok;
    std::size_t offset = 0; // where reading stopped
    bool ok() const { return status == Ok; }
};

// Groups nested deeper than this make the reader stop with TooDeep.
inline constexpr int kRtfMaxDepth = 256;

// Replaces the contents of `document` with the text read from `rtf`.
RtfReadResult ReadRtf(std::string_view rtf, RichDocument& document);

} // namespace qw
