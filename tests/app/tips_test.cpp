/*
 * Tests how the next tip is picked and placed. ShowNextTip splits a tips document at _TECHTIP_
 * markers, takes the tip after the one the counter names, and splices it into the page at the
 * page's marker or at its start. TipCounter keeps the position as ctr0 in "2.00 Settings" through
 * RegistrySettings. Each test sets writeBuildDate off on its RegistrySettings before use.
 */
#include "app/tips.h"

#include "app/app_profile.h"
#include "platform/rtf_reader.h"

#include <gtest/gtest.h>

namespace {

// A parse failure fails the test, but the document is still returned.
qw::RichDocument FromRtf(std::string_view rtf) {
    qw::RichDocument d;
    EXPECT_TRUE(qw::ReadRtf(rtf, d).ok());
    return d;
}

// Five tips M0..M4, each one paragraph "tip k".
qw::RichDocument FiveTips() {
    // Each marker begins a paragraph, so tip k is the text "tip k" followed by its paragraph end.
    std::string rtf = "{\\rtf1 ";
    for (int k = 0; k < 5; ++k) rtf += "_TECHTIP_tip " + std::to_string(k) + "\\par ";
    return FromRtf(rtf + "}");
}

std::string ShownTip(const qw::RichDocument& tips, TipCounter& counter) {
    // The brackets around the slot show where the tip landed. The tip's paragraph end appears as
    // "\n" before "]".
    qw::RichDocument page = FromRtf("{\\rtf1 [_TECHTIP_]}");
    if (!ShowNextTip(page, tips, counter)) return "none";
    return page.TextUtf8();
}

} // namespace

// With no stored counter the first tip shown is tip 1. After tip 4 the sequence wraps to tip 0 and
// stores 1, so tip 2 is next and the stored value ends at 2.
TEST(Tips, EachShownTipAdvancesAndTheSequenceWraps) {
    qw::SettingsFile store;
    RegistrySettings settings(store);
    settings.writeBuildDate = false;
    TipCounter counter(settings);
    const qw::RichDocument tips = FiveTips();
    // Counter 0: the tip after M1 first; after M4 comes M0 with the counter
    // reset to 1, so that M2 follows.
    const char* expected[] = {"[tip 1\n]", "[tip 2\n]", "[tip 3\n]", "[tip 4\n]", "[tip 0\n]", "[tip 2\n]"};
    for (const char* e : expected) EXPECT_EQ(ShownTip(tips, counter), e);
    EXPECT_EQ(store.GetInt("2.00 Settings", "ctr0", -1), 2);
}

TEST(Tips, TheCounterContinuesFromTheStoredValue) {
    qw::SettingsFile store;
    store.Parse("[2.00 Settings]\nctr0=2\n");
    RegistrySettings settings(store);
    settings.writeBuildDate = false;
    TipCounter counter(settings);
    EXPECT_EQ(ShownTip(FiveTips(), counter), "[tip 3\n]");
    EXPECT_EQ(store.GetInt("2.00 Settings", "ctr0", -1), 3);
}

// Neither a tips document without markers nor an empty one changes the page or creates ctr0.
TEST(Tips, WithoutMarkersNothingIsShownAndTheCounterStays) {
    qw::SettingsFile store;
    RegistrySettings settings(store);
    settings.writeBuildDate = false;
    TipCounter counter(settings);
    qw::RichDocument page = FromRtf("{\\rtf1 [_TECHTIP_]}");
    EXPECT_FALSE(ShowNextTip(page, FromRtf("{\\rtf1 no tips here}"), counter));
    EXPECT_FALSE(ShowNextTip(page, qw::RichDocument(), counter));
    EXPECT_EQ(page.TextUtf8(), "[_TECHTIP_]");
    EXPECT_FALSE(store.Has("2.00 Settings", "ctr0"));
}

TEST(Tips, TheTipKeepsItsFormatsAndTheTemplateKeepsItsOwn) {
    const qw::RichDocument tips = FromRtf("{\\rtf1 _TECHTIP_{\\b Bold} plain\\par second_TECHTIP_other}");
    qw::RichDocument page = FromRtf("{\\rtf1 {\\i Head}\\par\\qc before _TECHTIP_ after\\par\\qr tail}");
    // Offsets 9 and 26 select the first tip: "_TECHTIP_" is 9 characters long. "Bold plain", the
    // paragraph end and "second" add 4+6+1+6 = 17, so the tip ends at 26, where the second marker
    // starts.
    SpliceRichText(page, page.Find(kTipMarker, 0), page.Find(kTipMarker, 0) + kTipMarker.size(), tips, 9, 26);
    EXPECT_EQ(page.TextUtf8(), "Head\nbefore Bold plain\nsecond after\ntail");
    EXPECT_TRUE(page.FormatAt(0).italic);
    EXPECT_FALSE(page.FormatAt(5).bold);  // "before"
    EXPECT_TRUE(page.FormatAt(12).bold);  // "Bold"
    EXPECT_FALSE(page.FormatAt(17).bold); // " plain"
    // The four paragraphs are Head, "before Bold plain", "second after" and tail. The tip's
    // paragraphs take the slot paragraph's centre alignment, and tail keeps its right alignment.
    EXPECT_EQ(page.ParagraphCount(), 4u);
    EXPECT_EQ(page.GetParagraphFormat(1).align, qw::ParaFormat::Centre) << "the slot's paragraph";
    EXPECT_EQ(page.GetParagraphFormat(3).align, qw::ParaFormat::Right);
}

TEST(Tips, ATemplateWithoutTheSlotGetsTheTipFirst) {
    qw::SettingsFile store;
    RegistrySettings settings(store);
    settings.writeBuildDate = false;
    TipCounter counter(settings);
    qw::RichDocument page = FromRtf("{\\rtf1 page}");
    ASSERT_TRUE(ShowNextTip(page, FiveTips(), counter));
    // Without a slot, the tip goes before the page's text as a paragraph of its own.
    EXPECT_EQ(page.TextUtf8(), "tip 1\npage");
}
