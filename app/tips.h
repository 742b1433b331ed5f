#pragma once
// Technical tips: one RTF document ("tips.rtf") holds every tip, each starting
// with the marker "_TECHTIP_"; a page template ("tiptemplate.rtf") holds the
// same text once as the slot where the tip goes. A counter in the settings
// section picks a different tip each time one is shown. The tip is set into
// the template in the document model, without the clipboard.

#include "platform/rich_text.h"

#include <cstddef>
#include <optional>
#include <string_view>

class RegistrySettings;

inline constexpr std::u32string_view kTipMarker = U"_TECHTIP_";
// At most this much of each file is read.
inline constexpr std::size_t kMaxTipsBytes = 100000;
inline constexpr std::size_t kMaxTipTemplateBytes = 30000;

// The tip counter, the settings value "ctr0".
class TipCounter {
public:
    explicit TipCounter(RegistrySettings& settings) : settings_(settings) {}
    // Reads the counter (0 when absent), stores it increased by 1 and returns
    // the increased value.
    int NextTipNumber();
    // Stores 1.
    void ResetTipCounter();

private:
    RegistrySettings& settings_;
};

// The characters [start, end) of the tips text that make one tip.
struct TipRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The tip `n` markers after the first one; when there are fewer markers, the
// tip after the first marker, with `wrapped` set. None without any marker.
std::optional<TipRange> FindTip(const qw::RichDocument& tips, int n, bool& wrapped);

// Chooses the next tip with the counter (resetting it after a wrap) and sets
// it into `page`, which holds the template: the slot is replaced by the tip
// with its formats. A template without the slot gets the tip at its start.
// False when the tips text has no tip (the page is left as it is).
bool ShowNextTip(qw::RichDocument& page, const qw::RichDocument& tips, TipCounter& counter);

// Replaces [start, end) of `page` by [from, to) of `source`, characters and
// paragraph breaks with their formats.
void SpliceRichText(qw::RichDocument& page, std::size_t start, std::size_t end,
                    const qw::RichDocument& source, std::size_t from, std::size_t to);
