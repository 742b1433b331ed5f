/*
 * Checks the text SimpleIniFile renders. Each section appears once, as a blank line and then its
 * bracketed name, with its entries in the order they were first set. Setting a name again replaces
 * its value in place. The setters return false when no section is current or the name is null.
 * They throw XError when a name, value or section name holds a line break, and the text is left as
 * it was.
 */
#include "framework/ini_text.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Render appends rather than replaces, so starting from an empty string gives just the file's own
// text.
std::string Rendered(const SimpleIniFile& ini) {
    std::string out;
    ini.Render(out);
    return out;
}

TEST(IniText, RendersSectionsAndEntriesInFirstSetOrder) {
    SimpleIniFile ini;
    EXPECT_EQ(Rendered(ini), "");

    EXPECT_TRUE(ini.SetSection("File"));
    EXPECT_TRUE(ini.SetString("path", "\"/home/a/b.qor\""));
    EXPECT_TRUE(ini.SetInt("Version", 1));
    EXPECT_TRUE(ini.SetSection("Phy"));
    EXPECT_TRUE(ini.SetDouble("BaudRate", 9600));
    EXPECT_TRUE(ini.SetSection("Empty"));
    // Clearing the current section does not remove it: [Empty] still renders as a header with no
    // entries.
    ini.ClearCurrentSection();
    // SetDouble writes fixed notation with six decimals, so 9600 renders as 9600.000000, while
    // SetInt writes plain digits.
    EXPECT_EQ(Rendered(ini), "\n[File]\npath=\"/home/a/b.qor\"\nVersion=1\n"
                             "\n[Phy]\nBaudRate=9600.000000\n"
                             "\n[Empty]\n");
}

TEST(IniText, ReplacesInPlaceAndReturnsToEarlierSections) {
    SimpleIniFile ini;
    ini.SetSection("A");
    ini.SetString("a", "1");
    ini.SetString("b", "2");
    ini.SetSection("B");
    ini.SetString("a", "x");
    ini.SetSection("A"); // new entries go to A, not to the end of the text
    ini.SetString("c", "3");
    ini.SetString("a", "4"); // keeps its first position
    ini.SetSection("a");     // names are case-sensitive
    ini.SetString("A", "5");
    EXPECT_EQ(Rendered(ini), "\n[A]\na=4\nb=2\nc=3\n\n[B]\na=x\n\n[a]\nA=5\n");
}

TEST(IniText, RefusesEntriesWithoutACurrentSectionOrName) {
    SimpleIniFile ini;
    EXPECT_FALSE(ini.SetString("a", "1"));
    EXPECT_FALSE(ini.SetInt("a", 1));
    EXPECT_EQ(Rendered(ini), "");

    ini.SetSection("S");
    EXPECT_FALSE(ini.SetString(nullptr, "1"));
    EXPECT_TRUE(ini.SetString("a", "1"));
    EXPECT_TRUE(ini.SetString("a", nullptr)); // a null value empties the entry
    // Once no section is current, SetDouble refuses, so only the emptied entry a remains.
    ini.ClearCurrentSection();
    EXPECT_FALSE(ini.SetDouble("b", 2.0));
    EXPECT_EQ(Rendered(ini), "\n[S]\na=\n");
}

TEST(IniText, NumbersAreWrittenInTheCLocaleForm) {
    SimpleIniFile ini;
    ini.SetSection("N");
    ini.SetDouble("d", -1.5);
    ini.SetDouble("big", 3e9);
    ini.SetInt("i", -7);
    EXPECT_EQ(Rendered(ini), "\n[N]\nd=-1.500000\nbig=3000000000.000000\ni=-7\n");
}

TEST(IniText, LineBreaksCannotAddKeysOrSections) {
    SimpleIniFile ini;
    ini.SetSection("Phy");
    ini.SetString("Chip", "ZR401");
    const std::string before = Rendered(ini);

    // A \n or \r in a value, a name or a section name would start a new line in the text; each is
    // refused before anything is stored.
    EXPECT_THROW(ini.SetString("Chip", "ZR401\n[Evil]\nkey=1"), XError);
    EXPECT_THROW(ini.SetString("Chip", "ZR401\rkey=1"), XError);
    EXPECT_THROW(ini.SetString("a\nb", "1"), XError);
    EXPECT_THROW(ini.SetString(std::string("x"), std::string("1\n2")), XError);
    EXPECT_THROW(ini.SetSection("A]\n[B"), XError);
    EXPECT_EQ(Rendered(ini), before);
    EXPECT_TRUE(ini.SetString("Chip", "ZR402")); // the section is still current
}

TEST(IniText, RenderAppendsToExistingText) {
    SimpleIniFile ini;
    ini.SetSection("S");
    // The first section's leading blank line follows the existing text directly, giving
    // head\n[S]\n.
    std::string out = "head";
    ini.Render(out);
    EXPECT_EQ(out, "head\n[S]\n");
}

} // namespace
