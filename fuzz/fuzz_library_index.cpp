// Library text through the block index. Every indexed model must lie inside
// the text, in order, and start with the "." of its model line.

#include "elements/library_index.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LibraryIndex index;
    try {
        index.ScanText(text);
    } catch (const BadSyntax&) {
        if (index.count != 0) __builtin_trap();
        return 0;
    }
    int previousEnd = 0;
    for (int i = 0; i < index.count; ++i) {
        const int start = index.starts[i];
        const int end = index.ends[i];
        if (start < previousEnd || end <= start || static_cast<std::size_t>(end) > size || text[start] != '.')
            __builtin_trap();
        if (index.FindModel(index.names[static_cast<std::size_t>(i)]) > i) __builtin_trap();
        previousEnd = end;
    }
    return 0;
}
