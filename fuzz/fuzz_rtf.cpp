// Text through the RTF reader (tips, welcome and task pages, reports), then
// through what the program does with a page it read: the tip lookup and
// splice, the link marking, and writing it as RTF again, which must read back
// to the same text.

#include "app/tips.h"
#include "fuzz_check.h"
#include "platform/rich_text.h"
#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    qw::RichDocument document;
    const qw::RtfReadResult result = qw::ReadRtf(rtf, document);
    FUZZ_CHECK(result.offset <= size);

    const std::string written = qw::WriteRtf(document);
    qw::RichDocument again;
    FUZZ_CHECK(qw::ReadRtf(written, again).ok());
    FUZZ_CHECK(again.Text() == document.Text());

    // The page as a tips text: each tip set into a template.
    for (int n = 0; n < 3; ++n) {
        bool wrapped = false;
        const auto tip = FindTip(document, n, wrapped);
        if (!tip) break;
        FUZZ_CHECK(tip->start <= tip->end && tip->end <= document.Length());
        qw::RichDocument page;
        qw::ReadRtf("{\\rtf1 Tip: _TECHTIP_ end.\\par}", page);
        const std::size_t slot = page.Find(kTipMarker, 0);
        SpliceRichText(page, slot, slot + kTipMarker.size(), document, tip->start, tip->end);
    }

    for (const qw::HyperlinkRecord& link : qw::MarkHyperlinks(document))
        FUZZ_CHECK(link.start <= link.end && link.end <= document.Length());
    return 0;
}
