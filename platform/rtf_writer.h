#pragma once
// Writes rich text as RTF that the reader of rtf_reader.h reads back to the
// same text and formats.

#include "platform/rich_text.h"

#include <string>
#include <string_view>

namespace qw {

// UTF-8 text as RTF text: backslash and braces escaped, a tab as \tab, a line
// break as \line, characters of Windows-1252 above 0x7F as \'hh and all others
// as \uN followed by a '?' for readers that do not know \u (so \uc1 applies).
std::string EscapeRtfText(std::string_view utf8);

// A whole document: header, font and colour tables, paragraphs.
std::string WriteRtf(const RichDocument& document);

} // namespace qw
