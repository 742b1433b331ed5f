/*
 * Maps a PrintSetting to and from three string values in one settings section. Reading turns the
 * orientation text back into the enum, and writing turns the enum into text. Empty printer, paper
 * or orientation text is removed from the section rather than stored.
 */
#include "platform/print_setting.h"

namespace qw {
namespace {

constexpr std::string_view kPrinter = "Printer";
constexpr std::string_view kPaper = "Paper";
constexpr std::string_view kOrientation = "Orientation";

// An empty value deletes the entry instead of writing an empty string.
void SetOrRemove(SettingsFile& store, std::string_view section, std::string_view name,
                 const std::string& value) {
    if (value.empty()) {
        store.Remove(section, name);
    } else {
        store.SetString(section, name, value);
    }
}

} // namespace

PrintSetting ReadPrintSetting(const SettingsFile& store, std::string_view section) {
    PrintSetting s;
    s.printer = store.GetString(section, kPrinter);
    s.paper = store.GetString(section, kPaper);
    const std::string orientation = store.GetString(section, kOrientation);
    // Only the exact, case-sensitive words match; anything else, such as "portrait", leaves
    // orientation Unset.
    if (orientation == "Portrait") s.orientation = PageOrientation::Portrait;
    if (orientation == "Landscape") s.orientation = PageOrientation::Landscape;
    return s;
}

void WritePrintSetting(SettingsFile& store, std::string_view section, const PrintSetting& s) {
    SetOrRemove(store, section, kPrinter, s.printer);
    SetOrRemove(store, section, kPaper, s.paper);
    // Unset becomes empty text, which SetOrRemove turns into removing the entry.
    const char* orientation = s.orientation == PageOrientation::Portrait    ? "Portrait"
                              : s.orientation == PageOrientation::Landscape ? "Landscape"
                                                                            : "";
    SetOrRemove(store, section, kOrientation, orientation);
}

} // namespace qw
