#pragma once
// The printer setting that every print of the program starts from: which
// printer, which paper and which way up. The user chooses it with Print
// Setup; it is kept in the per-user settings between runs.

#include "platform/settings.h"

#include <string>
#include <string_view>

namespace qw {

enum class PageOrientation { Unset = 0, Portrait = 1, Landscape = 2 };

struct PrintSetting {
    // Empty: the system's default printer.
    std::string printer;
    // A standard paper by its short name ("A4", "Letter"); empty until chosen.
    std::string paper;
    PageOrientation orientation = PageOrientation::Unset;

    // Whether a paper and an orientation have been chosen. Until then each
    // print keeps its own page: a worksheet the page it was drawn for, text
    // and lists the printer's default.
    bool HasPage() const { return !paper.empty() && orientation != PageOrientation::Unset; }
    bool operator==(const PrintSetting&) const = default;
};

// The values "Printer", "Paper" and "Orientation" ("Portrait" or
// "Landscape") of a settings section. An unknown orientation counts as unset.
PrintSetting ReadPrintSetting(const SettingsFile& store, std::string_view section);
// Writes the three values; an empty printer or paper removes its value.
void WritePrintSetting(SettingsFile& store, std::string_view section, const PrintSetting& setting);

} // namespace qw
