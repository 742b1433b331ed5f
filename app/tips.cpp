/*
 * Picks one tip out of a rich-text tips document and sets it into a page template, keeping
 * character and paragraph formats. ShowNextTip advances the stored counter, asks FindTip for the
 * tip that many markers past the first, and resets the counter when FindTip wraps. SpliceRichText
 * then rebuilds the page from three ranges: the page before the slot, the tip, and the page after
 * the slot. Each range is copied by AppendRange, which uses ParagraphOf to know which paragraph
 * format to apply at each break.
 */
#include "app/tips.h"

#include "app/app_profile.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::string_view kTipCounterName = "ctr0";

// Counts the line breaks before the position, which is capped at the text length. For "a\nb\nc"
// and position 4 there are two breaks, so the result is paragraph 2.
std::size_t ParagraphOf(const qw::RichDocument& doc, std::size_t position) {
    const std::u32string& t = doc.Text();
    return static_cast<std::size_t>(std::count(t.begin(), t.begin() + std::min(position, t.size()), U'\n'));
}

// Appends [from, to) of `source` to `out`, keeping character formats; each
// paragraph break starts a paragraph with the format of the source paragraph
// that follows it.
void AppendRange(qw::RichDocument& out, const qw::RichDocument& source, std::size_t from, std::size_t to) {
    const std::u32string& text = source.Text();
    to = std::min(to, text.size());
    std::size_t paragraph = ParagraphOf(source, from);
    std::size_t i = from;
    while (i < to) {
        if (text[i] == U'\n') {
            ++paragraph;
            // The index is capped at the last paragraph, so a break is never given a paragraph
            // index past the source's list.
            out.BreakParagraph(source.GetParagraphFormat(std::min(paragraph, source.ParagraphCount() - 1)));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < to && text[j] != U'\n' && source.FormatAt(j) == source.FormatAt(i)) ++j;
        out.Append(std::u32string_view(text).substr(i, j - i), source.FormatAt(i));
        i = j;
    }
}

} // namespace

int TipCounter::NextTipNumber() {
    int n = settings_.GetSettingsInt(kTipCounterName, 0);
    // A negative stored value, or INT_MAX, restarts at 1, so the increment can never overflow. A
    // stored 3 gives 4.
    n = n < 0 || n == INT_MAX ? 1 : n + 1;
    settings_.store.SetInt(settings_.settingsSection, kTipCounterName, n);
    return n;
}

void TipCounter::ResetTipCounter() {
    settings_.store.SetInt(settings_.settingsSection, kTipCounterName, 1);
}

std::optional<TipRange> FindTip(const qw::RichDocument& tips, int n, bool& wrapped) {
    wrapped = false;
    const std::size_t first = tips.Find(kTipMarker, 0);
    if (first == qw::RichDocument::npos) return std::nullopt;
    std::size_t marker = first;
    // Steps from the first marker n times. With three markers, n = 1 gives the second tip and n =
    // 2 the third; at n = 3 there is no next marker on the last step, so the first tip is used and
    // wrapped is set.
    for (int step = 0; step < n; ++step) {
        std::size_t next = tips.Find(kTipMarker, marker + kTipMarker.size());
        if (next == qw::RichDocument::npos) {
            marker = first;
            wrapped = true;
            break;
        }
        marker = next;
    }
    TipRange range;
    range.start = marker + kTipMarker.size();
    std::size_t end = tips.Find(kTipMarker, range.start);
    // The last tip runs to the end of the document.
    range.end = end == qw::RichDocument::npos ? tips.Length() : end;
    return range;
}

bool ShowNextTip(qw::RichDocument& page, const qw::RichDocument& tips, TipCounter& counter) {
    // Checked before NextTipNumber so that a tips text with no markers leaves the counter
    // unchanged.
    if (tips.Find(kTipMarker, 0) == qw::RichDocument::npos) return false;
    bool wrapped = false;
    std::optional<TipRange> tip = FindTip(tips, counter.NextTipNumber(), wrapped);
    if (wrapped) counter.ResetTipCounter();
    if (!tip) return false;
    std::size_t slot = page.Find(kTipMarker, 0);
    if (slot == qw::RichDocument::npos) {
        // Without a slot, nothing of the template is removed; the tip goes in front of it.
        SpliceRichText(page, 0, 0, tips, tip->start, tip->end);
    } else {
        SpliceRichText(page, slot, slot + kTipMarker.size(), tips, tip->start, tip->end);
    }
    return true;
}

void SpliceRichText(qw::RichDocument& page, std::size_t start, std::size_t end,
                    const qw::RichDocument& source, std::size_t from, std::size_t to) {
    start = std::min(start, page.Length());
    // Both ends are kept within the page, with end never below start.
    end = std::clamp(end, start, page.Length());
    qw::RichDocument out;
    // The new document starts with one paragraph, and AppendRange sets formats only at breaks, so
    // the first paragraph's format is copied here.
    out.SetParagraphFormat(0, page.GetParagraphFormat(0));
    AppendRange(out, page, 0, start);
    AppendRange(out, source, from, to);
    // The rest of the template continues the paragraph the tip ended in.
    AppendRange(out, page, end, page.Length());
    page = std::move(out);
}
