// Bytes as the welcome pages file: every page the reader hands out is loaded
// into a page document the way the welcome window does.

#include "app/welcome_file.h"
#include "framework/rich_edit_doc.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AdFile file(std::vector<std::uint8_t>(data, data + size));
    if (!file.IsValid()) return 0;
    FUZZ_CHECK(file.PageCount() >= 1 && file.PageCount() <= kMaxWelcomePages);
    // The window steps forwards and backwards through the pages.
    const int pages = std::min(file.PageCount(), 8);
    for (int k = -1; k <= pages; ++k) {
        auto archive = file.GetWelcomePage(k);
        if (!archive) continue;
        FUZZ_CHECK(!archive->IsStoring());
        YARichEditDoc page;
        page.Serialize(*archive);
    }
    return 0;
}
