#pragma once
// A toolkit-free rich-text document: the text of a page as code points with a
// character format per character and a paragraph format per paragraph. The RTF
// reader fills it, the page views render it, and the hyperlink marking edits it.
//
// Positions count code points; paragraphs are separated by one '\n', so a
// position here is the same as a character position in the rendered page.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// A line break inside a paragraph (the RTF \line).
inline constexpr char32_t kLineSeparator = 0x2028;

struct CharFormat {
    std::string font;        // face name; empty means the page's default face
    int sizeHalfPoints = 24; // 1 .. 3276 half points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<std::uint32_t> colour; // 0x00BBGGRR; none means the automatic colour
    bool link = false;                   // the text is a clickable link

    bool operator==(const CharFormat&) const = default;
};

struct ParaFormat {
    enum Align { Left, Centre, Right, Justify };
    Align align = Left;
    int leftIndent = 0;        // twips
    int rightIndent = 0;       // twips
    int firstIndent = 0;       // twips, relative to leftIndent
    int spaceBefore = 0;       // twips
    int spaceAfter = 0;        // twips
    std::vector<int> tabStops; // twips from the left margin, ascending

    bool operator==(const ParaFormat&) const = default;
};

// A stretch of one paragraph with one format.
struct RichRun {
    std::u32string text;
    CharFormat format;
};

class RichDocument {
public:
    RichDocument();

    void Clear();
    bool IsEmpty() const { return text_.empty(); }

    // Appends text in a format; '\n' in the text starts a new paragraph with
    // the format of the current last paragraph.
    void Append(std::u32string_view text, const CharFormat& format);
    void AppendUtf8(std::string_view text, const CharFormat& format);
    // Ends the current paragraph; the new one starts with `next`.
    void BreakParagraph(const ParaFormat& next);

    std::size_t Length() const { return text_.size(); }
    const std::u32string& Text() const { return text_; }
    std::string TextUtf8() const;
    std::string TextUtf8(std::size_t start, std::size_t end) const;
    const CharFormat& FormatAt(std::size_t position) const;

    std::size_t ParagraphCount() const { return paragraphs_.size(); }
    const ParaFormat& GetParagraphFormat(std::size_t paragraph) const { return paragraphs_[paragraph]; }
    void SetParagraphFormat(std::size_t paragraph, const ParaFormat& format);
    ParaFormat& LastParagraphFormat() { return paragraphs_.back(); }
    // The runs of one paragraph, without its separator.
    std::vector<RichRun> ParagraphRuns(std::size_t paragraph) const;

    // The first position at or after `from` where `needle` starts, or npos.
    std::size_t Find(std::u32string_view needle, std::size_t from) const;
    // Removes [start, end); paragraphs whose separators go are merged into the
    // paragraph before them.
    void Remove(std::size_t start, std::size_t end);
    // Calls `change` on a copy of the format of every character of [start, end).
    template <class F>
    void ChangeFormat(std::size_t start, std::size_t end, F change) {
        end = std::min(end, text_.size());
        for (std::size_t i = start; i < end; ++i) {
            CharFormat f = formats_[formatOf_[i]];
            change(f);
            formatOf_[i] = Intern(f);
        }
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::uint32_t Intern(const CharFormat& format);

    std::u32string text_;
    std::vector<std::uint32_t> formatOf_; // one entry per character
    std::vector<CharFormat> formats_;     // distinct formats in use
    std::vector<ParaFormat> paragraphs_;  // always at least one
};

// The width (twips) of one line of plain text set in `format`, as the page
// views lay it out: what a writer of a page needs to place a tab stop past a
// column of captions. The window layer installs the toolkit's measure; until
// then an estimate answers that errs wide for ordinary text (0.6 em a
// character, bold a tenth wider).
using TextWidthMeasure = std::function<double(const CharFormat& format, std::string_view utf8)>;
void SetTextWidthMeasure(TextWidthMeasure measure);
double TextWidthTwips(const CharFormat& format, std::string_view utf8);

std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view text);

// A link found by MarkHyperlinks: the characters [start, end) show its text.
struct HyperlinkRecord {
    std::string target; // the text between the first two double quotes of its opening tag
    std::size_t start = 0;
    std::size_t end = 0;
    int index = 0;
};

// Turns every anchor written in the page text as  <a ...>text</a>  into a link
// that shows only its text: the tags are removed, the text becomes blue,
// underlined and marked as a link, and the target is the first quoted text of
// the opening tag. An anchor that lacks its closing tag or the '>' of its
// opening tag ends the marking; the links found before it stay.
std::vector<HyperlinkRecord> MarkHyperlinks(RichDocument& document);

} // namespace qw
