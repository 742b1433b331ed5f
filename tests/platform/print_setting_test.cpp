// The printer setting's values in the per-user settings.

#include "platform/print_setting.h"

#include <gtest/gtest.h>

namespace {

using qw::PageOrientation;
using qw::PrintSetting;

// Each case is written over a store that already holds a stale printer name, then read back and
// compared whole.
TEST(PrintSetting, RoundTripsThroughItsSection) {
    const PrintSetting cases[] = {
        {"Office Laser", "A3", PageOrientation::Landscape},
        {"", "Letter", PageOrientation::Portrait},
        {"", "", PageOrientation::Unset},
    };
    for (const PrintSetting& s : cases) {
        qw::SettingsFile store;
        // The stale value shows that writing an empty printer removes it rather than leaving the
        // old one.
        store.SetString("2.00 Settings", "Printer", "stale");
        qw::WritePrintSetting(store, "2.00 Settings", s);
        EXPECT_EQ(qw::ReadPrintSetting(store, "2.00 Settings"), s);
        // Empty values leave no value behind.
        EXPECT_EQ(store.Has("2.00 Settings", "Printer"), !s.printer.empty());
        EXPECT_EQ(store.Has("2.00 Settings", "Orientation"), s.orientation != PageOrientation::Unset);
    }
}

TEST(PrintSetting, ReadsTheStoredTextAndRefusesUnknownOrientations) {
    qw::SettingsFile store;
    // Keys and values are stored as plain text, one line each, under the section.
    store.Parse("[2.00 Settings]\nPrinter=Plotter 2\nPaper=A4\nOrientation=Landscape\n");
    PrintSetting s = qw::ReadPrintSetting(store, "2.00 Settings");
    EXPECT_EQ(s.printer, "Plotter 2");
    EXPECT_EQ(s.paper, "A4");
    EXPECT_EQ(s.orientation, PageOrientation::Landscape);
    EXPECT_TRUE(s.HasPage());

    // "sideways" names no known orientation, so it is read as Unset.
    store.Parse("[2.00 Settings]\nPaper=A4\nOrientation=sideways\n");
    s = qw::ReadPrintSetting(store, "2.00 Settings");
    EXPECT_EQ(s.orientation, PageOrientation::Unset);
    // A paper without an orientation is no page: prints keep their own.
    EXPECT_FALSE(s.HasPage());
}

} // namespace
