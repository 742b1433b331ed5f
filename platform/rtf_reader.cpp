#include "platform/rtf_reader.h"

#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qw {
namespace {

enum class Destination { Text, Skip, FontTable, ColourTable };

// What a group saves and its closing brace restores.
struct GroupState {
    Destination destination = Destination::Text;
    int font = -1; // font table number; -1 before any \f
    int sizeHalfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int colour = 0; // colour table index; 0 is the automatic colour
    int unicodeSkip = 1;
    ParaFormat para;
};

struct Colour {
    int red = -1, green = -1, blue = -1;
};

const std::array<char32_t, 256>& Cp1252Table() {
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            std::u32string cp = Utf8ToUtf32(Cp1252ToUtf8(std::string_view(&byte, 1)));
            t[static_cast<std::size_t>(b)] = cp.empty() ? U'?' : cp[0];
        }
        return t;
    }();
    return table;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    Reader(std::string_view rtf, RichDocument& doc) : in_(rtf), doc_(doc) {}

    RtfReadResult Run() {
        doc_.Clear();
        std::size_t start = in_.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos || in_.substr(start, 5) != "{\\rtf") {
            return {RtfReadResult::NotRtf, 0};
        }
        pos_ = start;
        while (pos_ < in_.size()) {
            char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                if (stack_.size() >= static_cast<std::size_t>(kRtfMaxDepth))
                    return Finish(RtfReadResult::TooDeep);
                stack_.push_back(state_);
                skipCount_ = 0;
            } else if (c == '}') {
                ++pos_;
                EndGroup();
                // The outer group keeps its state: the last paragraph takes its format.
                if (stack_.size() == 1) return Finish(RtfReadResult::Ok);
                state_ = stack_.back();
                stack_.pop_back();
                skipCount_ = 0;
            } else if (c == '\\') {
                ControlSequence();
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ++pos_;
                Character(Cp1252Table()[static_cast<unsigned char>(c)]);
            }
        }
        return Finish(RtfReadResult::Unterminated);
    }

private:
    RtfReadResult Finish(RtfReadResult::Status status) {
        FlushText();
        doc_.LastParagraphFormat() = state_.para;
        return {status, pos_};
    }

    // A group is closing: a font-table entry without its ';' still names the font.
    void EndGroup() {
        if (state_.destination == Destination::FontTable && !fontName_.empty()) {
            fonts_[pendingFont_] = Trim(fontName_);
            fontName_.clear();
        }
    }

    static std::string Trim(const std::string& s) {
        std::size_t a = s.find_first_not_of(' ');
        std::size_t b = s.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }

    // One character of text, after \uN fallback skipping.
    void Character(char32_t c) {
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        Emit(c);
    }

    void Emit(char32_t c) {
        switch (state_.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (c == U';') {
                fonts_[pendingFont_] = Trim(fontName_);
                fontName_.clear();
            } else {
                fontName_ += Utf32ToUtf8(std::u32string_view(&c, 1));
            }
            return;
        case Destination::ColourTable:
            if (c == U';') {
                colours_.push_back(pendingColour_);
                pendingColour_ = Colour{};
            }
            return;
        case Destination::Text:
            break;
        }
        // Control characters other than the tab are not page text (a stray
        // NUL from a damaged file would cut the text wherever it is passed
        // on as a C string); the writer drops them too.
        if (c < 0x20 && c != U'\t') return;
        if (c >= 0xDC00 && c <= 0xDFFF && highSurrogate_) {
            c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (c - 0xDC00);
            highSurrogate_ = 0;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            highSurrogate_ = c;
            return;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        CharFormat f = CurrentFormat();
        if (!pending_.empty() && !(f == pendingFormat_)) FlushText();
        pendingFormat_ = f;
        pending_.push_back(c);
    }

    CharFormat CurrentFormat() const {
        CharFormat f;
        auto font = fonts_.find(state_.font);
        if (font != fonts_.end()) f.font = font->second;
        f.sizeHalfPoints = state_.sizeHalfPoints;
        f.bold = state_.bold;
        f.italic = state_.italic;
        f.underline = state_.underline;
        f.strike = state_.strike;
        if (state_.colour > 0 && static_cast<std::size_t>(state_.colour) < colours_.size()) {
            const Colour& c = colours_[static_cast<std::size_t>(state_.colour)];
            if (c.red >= 0 || c.green >= 0 || c.blue >= 0) {
                f.colour = static_cast<std::uint32_t>(std::max(c.red, 0)) |
                           static_cast<std::uint32_t>(std::max(c.green, 0)) << 8 |
                           static_cast<std::uint32_t>(std::max(c.blue, 0)) << 16;
            }
        }
        return f;
    }

    void FlushText() {
        if (pending_.empty()) return;
        doc_.Append(pending_, pendingFormat_);
        pending_.clear();
    }

    void Paragraph() {
        if (state_.destination != Destination::Text) return;
        FlushText();
        doc_.LastParagraphFormat() = state_.para;
        doc_.BreakParagraph(state_.para);
    }

    void ControlSequence() {
        ++pos_; // the backslash
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        std::size_t wordStart = pos_;
        while (pos_ < in_.size() && pos_ - wordStart < 32 &&
               std::isalpha(static_cast<unsigned char>(in_[pos_])))
            ++pos_;
        std::string_view word = in_.substr(wordStart, pos_ - wordStart);
        // Skip any letters beyond the longest word we accept.
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        std::optional<int> param;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
            std::isdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        if (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
            long long v = 0;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
                if (v < INT_MAX) v = v * 10 + (in_[pos_] - '0');
                ++pos_;
            }
            v = std::min<long long>(v, INT_MAX);
            param = static_cast<int>(negative ? -v : v);
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        ControlWord(word, param);
    }

    void ControlSymbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Character(static_cast<char32_t>(c));
            break;
        case '~':
            Character(0x00A0);
            break;
        case '_':
            Character(0x2011);
            break;
        case '\'': {
            int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
            int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) {
                // A damaged escape: take what digits there are and go on.
                if (hi >= 0) ++pos_;
                break;
            }
            pos_ += 2;
            Character(Cp1252Table()[static_cast<std::size_t>(hi * 16 + lo)]);
            break;
        }
        case '*':
            state_.destination = Destination::Skip;
            break;
        case '\r':
        case '\n':
            Paragraph();
            break;
        default: // \- optional hyphen, \| \: index marks and anything unknown
            break;
        }
    }

    void ControlWord(std::string_view w, std::optional<int> param) {
        const int p = param.value_or(1);
        const bool on = !param || *param != 0;
        // Words that are one character of text count against \uN fallback skipping.
        static const std::map<std::string_view, char32_t> symbols = {
            {"tab", U'\t'},           {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},
            {"lquote", 0x2018},       {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
            {"emspace", 0x2003},      {"enspace", 0x2002}, {"qmspace", 0x2005},   {"cell", U'\t'},
            {"line", kLineSeparator},
        };
        if (auto s = symbols.find(w); s != symbols.end()) {
            Character(s->second);
            return;
        }
        if (w == "u") {
            int v = param.value_or(0);
            if (v < 0) v += 65536;
            Emit(static_cast<char32_t>(std::clamp(v, 0, 0xFFFF)));
            skipCount_ = state_.unicodeSkip;
            return;
        }
        if (w == "bin") {
            // Binary data: skip the stated number of bytes.
            std::size_t n = static_cast<std::size_t>(std::max(p, 0));
            pos_ = std::min(in_.size(), pos_ + n);
            return;
        }
        if (w == "par" || w == "row") {
            Paragraph();
            return;
        }
        // Destinations whose text is not page text.
        static const std::array<std::string_view, 16> skipped = {
            "info",      "stylesheet",        "pict",      "object",  "header",   "footer",
            "headerl",   "headerr",           "footerl",   "footerr", "footnote", "fldinst",
            "listtable", "listoverridetable", "themedata", "filetbl"};
        if (std::find(skipped.begin(), skipped.end(), w) != skipped.end()) {
            state_.destination = Destination::Skip;
            return;
        }
        if (w == "fonttbl") {
            state_.destination = Destination::FontTable;
            return;
        }
        if (w == "colortbl") {
            state_.destination = Destination::ColourTable;
            pendingColour_ = Colour{};
            return;
        }
        if (state_.destination == Destination::ColourTable) {
            int v = std::clamp(p, 0, 255);
            if (w == "red") pendingColour_.red = v;
            if (w == "green") pendingColour_.green = v;
            if (w == "blue") pendingColour_.blue = v;
            return;
        }
        if (w == "f") {
            if (state_.destination == Destination::FontTable) {
                if (!fontName_.empty()) fonts_[pendingFont_] = Trim(fontName_);
                fontName_.clear();
                pendingFont_ = p;
            } else {
                state_.font = p;
            }
            return;
        }
        if (state_.destination != Destination::Text) return;

        if (w == "deff") {
            defaultFont_ = p;
            state_.font = p;
        } else if (w == "uc") {
            state_.unicodeSkip = std::clamp(p, 0, 16);
        } else if (w == "plain") {
            GroupState fresh;
            fresh.destination = state_.destination;
            fresh.unicodeSkip = state_.unicodeSkip;
            fresh.para = state_.para;
            fresh.font = defaultFont_;
            state_ = fresh;
        } else if (w == "pard") {
            state_.para = ParaFormat{};
        } else if (w == "b") {
            state_.bold = on;
        } else if (w == "i") {
            state_.italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash") {
            state_.underline = on;
        } else if (w == "ulnone") {
            state_.underline = false;
        } else if (w == "strike") {
            state_.strike = on;
        } else if (w == "fs") {
            state_.sizeHalfPoints = param && *param > 0 ? std::min(*param, 3276) : 24;
        } else if (w == "cf") {
            state_.colour = std::max(p, 0);
        } else if (w == "tx") {
            auto& tabs = state_.para.tabStops;
            if (p > 0 && tabs.size() < 64 && (tabs.empty() || p > tabs.back())) tabs.push_back(p);
        } else if (w == "ql") {
            state_.para.align = ParaFormat::Left;
        } else if (w == "qc") {
            state_.para.align = ParaFormat::Centre;
        } else if (w == "qr") {
            state_.para.align = ParaFormat::Right;
        } else if (w == "qj") {
            state_.para.align = ParaFormat::Justify;
        } else if (w == "li") {
            state_.para.leftIndent = p;
        } else if (w == "ri") {
            state_.para.rightIndent = p;
        } else if (w == "fi") {
            state_.para.firstIndent = p;
        } else if (w == "sb") {
            state_.para.spaceBefore = p;
        } else if (w == "sa") {
            state_.para.spaceAfter = p;
        }
        // Everything else (\rtf, \ansi, \ansicpg, \lang, \viewkind, table and
        // section words, and words we do not know) changes nothing we show.
    }

    std::string_view in_;
    RichDocument& doc_;
    std::size_t pos_ = 0;
    GroupState state_;
    std::vector<GroupState> stack_;
    int skipCount_ = 0;
    char32_t highSurrogate_ = 0;
    std::map<int, std::string> fonts_;
    int pendingFont_ = 0;
    int defaultFont_ = -1;
    std::string fontName_;
    std::vector<Colour> colours_;
    Colour pendingColour_;
    std::u32string pending_;
    CharFormat pendingFormat_;
};

} // namespace

RtfReadResult ReadRtf(std::string_view rtf, RichDocument& document) {
    return Reader(rtf, document).Run();
}

} // namespace qw
