#include "platform/rtf_writer.h"

#include "platform/codepage.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qw {
namespace {

void AppendEscaped(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        if (c == U'\\' || c == U'{' || c == U'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == U'\t') {
            out += "\\tab ";
        } else if (c == kLineSeparator) {
            out += "\\line ";
        } else if (c == U'\n' || c == U'\r') {
            out += "\\line ";
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            std::string utf8 = Utf32ToUtf8(std::u32string_view(&c, 1));
            std::string cp = Utf8ToCp1252(utf8);
            if (c >= 0x80 && cp.size() == 1 && cp != "?") {
                static const char* hex = "0123456789abcdef";
                unsigned char b = static_cast<unsigned char>(cp[0]);
                out += "\\'";
                out.push_back(hex[b >> 4]);
                out.push_back(hex[b & 0xF]);
            } else if (c < 0x20) {
                // Other control characters have no place in page text.
            } else if (c > 0xFFFF) {
                char32_t v = c - 0x10000;
                int hi = static_cast<int>(0xD800 + (v >> 10)) - 65536;
                int lo = static_cast<int>(0xDC00 + (v & 0x3FF)) - 65536;
                out += "\\u" + std::to_string(hi) + "?\\u" + std::to_string(lo) + "?";
            } else {
                int v = static_cast<int>(c);
                if (v > 32767) v -= 65536;
                out += "\\u" + std::to_string(v) + "?";
            }
        }
    }
}

} // namespace

std::string EscapeRtfText(std::string_view utf8) {
    std::string out;
    AppendEscaped(out, Utf8ToUtf32(utf8));
    return out;
}

// Font 0 is the empty face, so a run with no face finds index 0. Colour index 0 is the empty first
// entry of \colortbl, so a run's colour index is its position in `colours` plus one.
std::string WriteRtf(const RichDocument& doc) {
    // Tables of the faces and colours in use; font 0 and colour 0 are the defaults.
    std::vector<std::string> fonts{""};
    std::vector<std::uint32_t> colours;
    for (std::size_t p = 0; p < doc.ParagraphCount(); ++p) {
        for (const RichRun& run : doc.ParagraphRuns(p)) {
            if (!run.format.font.empty() &&
                std::find(fonts.begin(), fonts.end(), run.format.font) == fonts.end())
                fonts.push_back(run.format.font);
            if (run.format.colour &&
                std::find(colours.begin(), colours.end(), *run.format.colour) == colours.end())
                colours.push_back(*run.format.colour);
        }
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil ";
        AppendEscaped(out, Utf8ToUtf32(fonts[i]));
        out += ";}";
    }
    out += "}{\\colortbl;";
    for (std::uint32_t c : colours)
        out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
               std::to_string((c >> 16) & 0xFF) + ";";
    out += "}\n";
    for (std::size_t p = 0; p < doc.ParagraphCount(); ++p) {
        const ParaFormat& pf = doc.GetParagraphFormat(p);
        out += "\\pard";
        static const char* align[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
        // pf.align indexes this four-entry table directly, so it must be 0 to 3.
        out += align[pf.align];
        if (pf.leftIndent) out += "\\li" + std::to_string(pf.leftIndent);
        if (pf.rightIndent) out += "\\ri" + std::to_string(pf.rightIndent);
        if (pf.firstIndent) out += "\\fi" + std::to_string(pf.firstIndent);
        if (pf.spaceBefore) out += "\\sb" + std::to_string(pf.spaceBefore);
        if (pf.spaceAfter) out += "\\sa" + std::to_string(pf.spaceAfter);
        for (int t : pf.tabStops) out += "\\tx" + std::to_string(t);
        out += " ";
        for (const RichRun& run : doc.ParagraphRuns(p)) {
            const CharFormat& f = run.format;
            std::size_t font =
                static_cast<std::size_t>(std::find(fonts.begin(), fonts.end(), f.font) - fonts.begin());
            std::size_t colour =
                f.colour ? static_cast<std::size_t>(std::find(colours.begin(), colours.end(), *f.colour) -
                                                    colours.begin()) +
                               1
                         : 0;
            // Each run is its own group, so its bold, colour and other formats end at the closing
            // brace and need no explicit reset before the next run.
            out += "{\\f" + std::to_string(font) + "\\fs" + std::to_string(f.sizeHalfPoints);
            if (f.bold) out += "\\b";
            if (f.italic) out += "\\i";
            if (f.underline) out += "\\ul";
            if (f.strike) out += "\\strike";
            if (colour) out += "\\cf" + std::to_string(colour);
            out += " ";
            AppendEscaped(out, run.text);
            out += "}";
        }
        // \par goes only between paragraphs. A trailing \par would make the reader see one more,
        // empty paragraph.
        if (p + 1 < doc.ParagraphCount()) out += "\\par\n";
    }
    out += "}\n";
    return out;
}

} // namespace qw
