#include "platform/rich_text.h"

#include "platform/codepage.h"

#include <algorithm>

namespace qw {

namespace {

TextWidthMeasure& InstalledMeasure() {
    static TextWidthMeasure measure;
    return measure;
}

} // namespace

void SetTextWidthMeasure(TextWidthMeasure measure) {
    InstalledMeasure() = std::move(measure);
}

double TextWidthTwips(const CharFormat& format, std::string_view utf8) {
    if (InstalledMeasure()) return InstalledMeasure()(format, utf8);
    // A half point is 10 twips, so an em is 10 x sizeHalfPoints twips.
    const double em = 10.0 * format.sizeHalfPoints;
    return static_cast<double>(Utf8ToUtf32(utf8).size()) * 0.6 * em * (format.bold ? 1.1 : 1.0);
}

RichDocument::RichDocument() {
    Clear();
}

void RichDocument::Clear() {
    text_.clear();
    formatOf_.clear();
    formats_.assign(1, CharFormat{});
    paragraphs_.assign(1, ParaFormat{});
}

std::uint32_t RichDocument::Intern(const CharFormat& format) {
    for (std::size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i] == format) return static_cast<std::uint32_t>(i);
    formats_.push_back(format);
    return static_cast<std::uint32_t>(formats_.size() - 1);
}

void RichDocument::Append(std::u32string_view text, const CharFormat& format) {
    if (text.empty()) return;
    std::uint32_t f = Intern(format);
    for (char32_t c : text) {
        text_.push_back(c);
        formatOf_.push_back(f);
        if (c == U'\n') paragraphs_.push_back(paragraphs_.back());
    }
}

void RichDocument::AppendUtf8(std::string_view text, const CharFormat& format) {
    Append(Utf8ToUtf32(text), format);
}

void RichDocument::BreakParagraph(const ParaFormat& next) {
    // The separator takes the format of the character before it, so that an
    // empty line keeps the size of the text around it.
    std::uint32_t f = formatOf_.empty() ? 0 : formatOf_.back();
    text_.push_back(U'\n');
    formatOf_.push_back(f);
    paragraphs_.push_back(next);
}

std::string RichDocument::TextUtf8() const {
    return Utf32ToUtf8(text_);
}

std::string RichDocument::TextUtf8(std::size_t start, std::size_t end) const {
    start = std::min(start, text_.size());
    end = std::clamp(end, start, text_.size());
    return Utf32ToUtf8(std::u32string_view(text_).substr(start, end - start));
}

const CharFormat& RichDocument::FormatAt(std::size_t position) const {
    if (position >= formatOf_.size()) return formats_[0];
    return formats_[formatOf_[position]];
}

void RichDocument::SetParagraphFormat(std::size_t paragraph, const ParaFormat& format) {
    if (paragraph < paragraphs_.size()) paragraphs_[paragraph] = format;
}

std::vector<RichRun> RichDocument::ParagraphRuns(std::size_t paragraph) const {
    std::vector<RichRun> runs;
    std::size_t pos = 0;
    for (std::size_t p = 0; p < paragraph && pos < text_.size(); ++pos)
        if (text_[pos] == U'\n') ++p;
    for (; pos < text_.size() && text_[pos] != U'\n'; ++pos) {
        if (runs.empty() || !(runs.back().format == formats_[formatOf_[pos]])) {
            runs.push_back(RichRun{{}, formats_[formatOf_[pos]]});
        }
        runs.back().text.push_back(text_[pos]);
    }
    return runs;
}

std::size_t RichDocument::Find(std::u32string_view needle, std::size_t from) const {
    if (from > text_.size()) return npos;
    std::size_t at = text_.find(needle, from);
    return at == std::u32string::npos ? npos : at;
}

void RichDocument::Remove(std::size_t start, std::size_t end) {
    start = std::min(start, text_.size());
    end = std::clamp(end, start, text_.size());
    if (start == end) return;
    std::size_t paragraph = static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + start, U'\n'));
    std::size_t breaks =
        static_cast<std::size_t>(std::count(text_.begin() + start, text_.begin() + end, U'\n'));
    text_.erase(start, end - start);
    formatOf_.erase(formatOf_.begin() + static_cast<std::ptrdiff_t>(start),
                    formatOf_.begin() + static_cast<std::ptrdiff_t>(end));
    auto first = paragraphs_.begin() + static_cast<std::ptrdiff_t>(paragraph + 1);
    paragraphs_.erase(first, first + static_cast<std::ptrdiff_t>(breaks));
}

std::u32string Utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t extra = c < 0x80           ? 0
                            : (c >> 5) == 0x6  ? 1
                            : (c >> 4) == 0xE  ? 2
                            : (c >> 3) == 0x1E ? 3
                                               : 9;
        char32_t cp = extra == 0 ? c : static_cast<char32_t>(c & (0x3F >> extra));
        bool ok = extra < 4 && i + extra < s.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are refused too.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < kMinimum[extra]) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        AppendUtf8CodePoint(out, cp);
    }
    return out;
}

std::vector<HyperlinkRecord> MarkHyperlinks(RichDocument& doc) {
    std::vector<HyperlinkRecord> links;
    const std::u32string_view open = U"<a ";
    const std::u32string_view close = U"</a>";
    std::size_t s = doc.Find(open, 0);
    while (s != RichDocument::npos) {
        std::size_t e = s + open.size();
        std::size_t closeAt = doc.Find(close, e);
        if (closeAt == RichDocument::npos) break;
        std::u32string anchor = doc.Text().substr(s, closeAt + close.size() - s);
        // The '>' that ends the opening tag must come before the closing tag;
        // otherwise this is the '>' of "</a>" and the anchor has no opening end.
        std::size_t gt = doc.Find(U">", e);
        if (gt == RichDocument::npos || gt >= closeAt) break;
        doc.Remove(s, gt + 1);
        std::size_t end = doc.Find(close, s);
        if (end == RichDocument::npos) break;
        doc.Remove(end, end + close.size());
        doc.ChangeFormat(s, end, [](CharFormat& f) {
            f.colour = 0x00FF0000u; // pure blue in 0x00BBGGRR
            f.underline = true;
            f.link = true;
        });
        HyperlinkRecord record;
        record.index = static_cast<int>(links.size());
        record.start = s;
        record.end = end;
        std::size_t q1 = anchor.find(U'"');
        std::size_t q2 = q1 == std::u32string::npos ? q1 : anchor.find(U'"', q1 + 1);
        if (q2 != std::u32string::npos) record.target = Utf32ToUtf8(anchor.substr(q1 + 1, q2 - q1 - 1));
        links.push_back(std::move(record));
        s = doc.Find(open, s + 1);
    }
    return links;
}

} // namespace qw
