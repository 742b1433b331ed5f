/*
 * Tests RichDocument, which holds text with a format for each character and one for each
 * paragraph. The tests cover removal across paragraph breaks and UTF-8 conversion with replacement
 * characters. They also cover MarkHyperlinks, which rewrites anchor markup in the document: only
 * the link text stays, it is formatted as a link, and each link is returned with its target, its
 * index and its character span.
 */
#include "platform/rich_text.h"

#include <gtest/gtest.h>

namespace {

using qw::CharFormat;
using qw::MarkHyperlinks;
using qw::RichDocument;

// The 20 half-point size lets the link tests check that marking keeps the other format fields.
RichDocument Page(const std::string& text) {
    RichDocument doc;
    CharFormat f;
    f.sizeHalfPoints = 20;
    doc.AppendUtf8(text, f);
    return doc;
}

TEST(RichDocument, RemoveAcrossParagraphsMergesTheirFormats) {
    RichDocument doc;
    doc.AppendUtf8("one", {});
    qw::ParaFormat centred;
    centred.align = qw::ParaFormat::Centre;
    doc.BreakParagraph(centred);
    doc.AppendUtf8("two", {});
    qw::ParaFormat right;
    right.align = qw::ParaFormat::Right;
    doc.BreakParagraph(right);
    doc.AppendUtf8("three", {});
    ASSERT_EQ(doc.ParagraphCount(), 3u);

    // Start and end are character positions, end excluded: in "one\ntwo\nthree" positions 2 to 8
    // go, both breaks with them.
    doc.Remove(2, 9); // "e\ntwo\nt"
    EXPECT_EQ(doc.TextUtf8(), "onhree");
    ASSERT_EQ(doc.ParagraphCount(), 1u);
    // The one paragraph left is Left-aligned, which neither given format was.
    EXPECT_EQ(doc.GetParagraphFormat(0).align, qw::ParaFormat::Left);
}

TEST(RichDocument, Utf8RoundTripAndBadSequences) {
    // One ASCII byte, then sequences of two, three and four bytes, must come back byte for byte.
    EXPECT_EQ(qw::Utf32ToUtf8(qw::Utf8ToUtf32("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
              "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A lone continuation byte, a truncated sequence and an overlong form.
    EXPECT_EQ(qw::Utf8ToUtf32("\x80"
                              "a\xE2\x82"),
              (std::u32string{0xFFFD, U'a', 0xFFFD, 0xFFFD}));
    // The overlong two-byte form gives one replacement for each of its bytes.
    EXPECT_EQ(qw::Utf8ToUtf32("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));
}

// The markup is stripped in place, and the link span [6, 15) counts characters of the shown text.
TEST(Hyperlinks, AnchorShowsOnlyItsTextInBlueUnderlinedWithItsTarget) {
    RichDocument doc = Page("Go to <a \"task3\">Next task</a> now.");
    auto links = MarkHyperlinks(doc);
    EXPECT_EQ(doc.TextUtf8(), "Go to Next task now.");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].target, "task3");
    // "Go to " is 6 characters, and "Next task" adds 9 more, ending at 15.
    EXPECT_EQ(links[0].start, 6u);
    EXPECT_EQ(links[0].end, 15u);
    EXPECT_EQ(doc.TextUtf8(links[0].start, links[0].end), "Next task");
    for (std::size_t i = 6; i < 15; ++i) {
        const CharFormat& f = doc.FormatAt(i);
        EXPECT_EQ(f.colour, 0x00FF0000u); // pure blue, 0x00BBGGRR
        EXPECT_TRUE(f.underline);
        EXPECT_TRUE(f.link);
        EXPECT_EQ(f.sizeHalfPoints, 20); // the rest of the format is kept
    }
    EXPECT_FALSE(doc.FormatAt(5).link);
    EXPECT_FALSE(doc.FormatAt(15).link);
}

// The target is the first quoted text, or empty without a closing quote; a missing '>' or "</a>"
// stops all marking, leaving the rest as written.
TEST(Hyperlinks, TargetsAndDamagedAnchors) {
    struct Case {
        const char* page;
        const char* shown;
        std::vector<std::string> targets;
    };
    const Case cases[] = {
        {"<a href>plain</a>", "plain", {""}},                       // no quotes: empty target
        {"<a \"x\" title=\"y\">t</a>", "t", {"x"}},                 // the first quoted text only
        {"<a \"one>two</a>", "two", {""}},                          // one quote only: empty target
        {"<a \"a\">A</a> <a \"b\"B</a>", "A <a \"b\"B</a>", {"a"}}, // no '>': marking stops
        {"<a \"a\">A</a> <a \"b\">B", "A <a \"b\">B", {"a"}},       // no "</a>": marking stops
        {"no anchors <b>here</b>", "no anchors <b>here</b>", {}},
        {"<a \"p\">two\nlines</a>", "two\nlines", {"p"}},
    };
    for (const Case& c : cases) {
        RichDocument doc = Page(c.page);
        auto links = MarkHyperlinks(doc);
        std::vector<std::string> targets;
        for (auto& l : links) targets.push_back(l.target);
        EXPECT_EQ(doc.TextUtf8(), c.shown) << c.page;
        EXPECT_EQ(targets, c.targets) << c.page;
    }
}

TEST(Hyperlinks, ManyAnchorsAreAllMarked) {
    std::string page;
    // Twenty-five anchors, each followed by a space, must come back in order with indexes 0 to 24.
    for (int i = 0; i < 25; ++i) page += "<a \"t" + std::to_string(i) + "\">L" + std::to_string(i) + "</a> ";
    RichDocument doc = Page(page);
    auto links = MarkHyperlinks(doc);
    ASSERT_EQ(links.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(links[static_cast<std::size_t>(i)].index, i);
        EXPECT_EQ(links[static_cast<std::size_t>(i)].target, "t" + std::to_string(i));
        EXPECT_EQ(
            doc.TextUtf8(links[static_cast<std::size_t>(i)].start, links[static_cast<std::size_t>(i)].end),
            "L" + std::to_string(i));
    }
}

} // namespace
