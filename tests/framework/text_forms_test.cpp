/*
 * Tests the text forms of points, rects and strings. Points and rects are written as braced
 * key:value lists, and strings as a count, one blank and exactly that many characters. Each form
 * reads back to the value it came from, and a reader leaves the stream just after the form it
 * read, so forms can be read one after another. Every malformed input throws a QLM_error whose
 * construct names the form that failed. The diagnostic forms are a separate, parenthesised text.
 */
#include "framework/text_forms.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Runs `read` on `text` and returns the construct named by the QLM_error it
// throws, or "" when it reads without complaint.
template <class Read>
std::string FailureOf(const std::string& text, Read read) {
    std::istringstream in(text);
    try {
        read(in);
    } catch (const QLM_error& e) {
        // Only QLM_error is caught here, so an exception of any other type escapes and fails the
        // test.
        return e.construct;
    }
    return "";
}

TEST(TextForms, PointWritesAndReadsBack) {
    std::ostringstream out;
    WritePointText(qw::Point{10, -5}, out);
    EXPECT_EQ(out.str(), "{x:10,y:-5}");

    qw::Point p;
    // A second form after a blank shows that the first read stopped right after its closing brace.
    std::istringstream in(out.str() + " {x:0,y:7}");
    ReadPointText(p, in);
    EXPECT_EQ(p, (qw::Point{10, -5}));
    ReadPointText(p, in); // the stream stands just after the first form
    EXPECT_EQ(p, (qw::Point{0, 7}));

    std::istringstream spaced(" { x: 10 , y: -5 } ");
    ReadPointText(p, spaced);
    EXPECT_EQ(p, (qw::Point{10, -5}));
}

TEST(TextForms, MalformedPointsThrow) {
    auto read = [](std::istream& in) {
        qw::Point p;
        ReadPointText(p, in);
    };
    // The cases are a missing closing or opening brace, a non-numeric value, empty input, a
    // missing key, an empty value, an out-of-range number, and the parenthesised diagnostic form,
    // which the reader does not accept.
    for (const char* text : {"{x:10,y:-5", "x:10,y:-5}", "{x:ab,y:1}", "", "{x:10}", "{x:10,y:}",
                             "{x:99999999999,y:0}", "(10, -5)"})
        EXPECT_EQ(FailureOf(text, read), "point") << text;
}

TEST(TextForms, RectWritesAndReadsBack) {
    std::ostringstream out;
    WriteRectText(qw::Rect{1, -2, 300, -400}, out);
    EXPECT_EQ(out.str(), "{l:1,t:-2,r:300,b:-400}");
    qw::Rect r;
    std::istringstream in(out.str());
    ReadRectText(r, in);
    EXPECT_EQ(r, (qw::Rect{1, -2, 300, -400}));

    auto read = [](std::istream& s) {
        qw::Rect rect;
        ReadRectText(rect, s);
    };
    for (const char* text :
         {"{l:1,t:-2,r:300,b:-400", "{l:1,t:-2,r:300}", "{l:1,t:x,r:3,b:4}", "l:1,t:2,r:3,b:4}"})
        EXPECT_EQ(FailureOf(text, read), "rect") << text;
}

TEST(TextForms, StringsReadBackUnchanged) {
    // The texts cover a leading blank, braces, CR/LF, an embedded NUL and a text that looks like a
    // form. The NUL case needs the explicit length of 10, because a plain literal would stop at
    // the NUL.
    const std::string texts[] = {"",
                                 "plain",
                                 " begins with a blank",
                                 "holds } and {",
                                 "spans\nlines\r\n",
                                 std::string("nul\0inside", 10),
                                 "{3 abc}"};
    std::ostringstream out;
    for (const auto& t : texts) WriteStringText(t, out);
    // The empty string writes as "{0 }", and "plain" writes as "{5 plain}", so the count is
    // followed by one blank and then the text.
    EXPECT_EQ(out.str().substr(0, 12), "{0 }{5 plain");

    std::istringstream in(out.str());
    for (const auto& t : texts) {
        // Starting from "old" shows that the reader replaces the target rather than appending to
        // it.
        std::string back = "old";
        ReadStringText(in, back);
        EXPECT_EQ(back, t);
    }
}

TEST(TextForms, StringCountOfZeroOrLessIsEmpty) {
    // Both a count with no blank after it and a negative count give an empty string.
    for (const char* text : {"{0 }", "{0}", " {-3 }"}) {
        std::istringstream in(text);
        std::string back = "old";
        ReadStringText(in, back);
        EXPECT_EQ(back, "") << text;
    }
}

TEST(TextForms, MalformedStringsThrow) {
    auto read = [](std::istream& in) {
        std::string s;
        ReadStringText(in, s);
    };
    // A count larger or smaller than the text, a non-numeric count, a missing brace and empty
    // input all throw.
    for (const char* text : {"{5 abc}", "{3 abcd}", "{x abc}", "3 abc}", "{3 abc", "",
                             // a damaged count asks for more than the stream holds
                             "{999999999999 abc}", "{99999999999999999999999 a}"})
        EXPECT_EQ(FailureOf(text, read), "string") << text;
}

TEST(TextForms, DiagnosticForms) {
    // Coordinates are joined by ", " inside parentheses, with no keys, unlike the stream form.
    EXPECT_EQ(PointToText(qw::Point{10, -5}), "(10, -5)");
    EXPECT_EQ(RectToText(qw::Rect{1, 2, -3, 4}), "(1, 2, -3, 4)");
}

} // namespace
