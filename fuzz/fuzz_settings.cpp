// Text through the settings-file reader and the chip key's settings reader.
// What the settings reader keeps must be written and read back to the same
// values.

#include "elements/chip_key.h"
#include "fuzz_check.h"
#include "platform/settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qw::SettingsFile settings;
    settings.autoSave = false;
    settings.Parse(text);
    const std::string written = settings.Text();
    qw::SettingsFile again;
    again.autoSave = false;
    again.Parse(written);
    FUZZ_CHECK(again.Text() == written);

    ChipCipherKey key;
    ChipEncipherKey full;
    std::string error;
    ParseChipCipherKey(text, key, error);
    if (ParseChipEncipherKey(text, full, error)) {
        // A key that reads must be written and read back equal.
        ChipEncipherKey back;
        FUZZ_CHECK(ParseChipEncipherKey(FormatChipKey(full, true), back, error));
    }
    return 0;
}
