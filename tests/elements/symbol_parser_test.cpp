/*
 * Exercises the symbol parser end to end. Each case builds a Parsed, which owns the text, a
 * CharStream over it and a SymbolParser reading that stream, and runs ParseStatements in its
 * constructor, so a syntax error surfaces as a BadSyntax thrown during construction. Results are
 * read back through the parser's query methods, or by finding symbol objects in symbols and
 * casting them to the kind the text should have produced. Error checks compare message and detail
 * separately, because the offending name travels in detail.
 */
#include "elements/symbol_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A parser over its own copy of a text, with the statements parsed.
struct Parsed {
    // Members initialise in declaration order, so text is filled before stream is built on it, and
    // stream before parser; the stream is built on the member, not on the moved-from argument.
    explicit Parsed(std::string body) : text(std::move(body)), stream(text), parser(stream) {
        parser.ParseStatements();
    }
    std::string text;
    CharStream stream;
    SymbolParser parser;
};

// One statement text, the symbol to read after parsing it, and the number that symbol must yield.
struct ValueCase {
    const char* text;
    const char* name;
    double value;
};

// These cases pin precedence and kinds. ^ groups left like - and /. A vector read by name gives
// its ';' default (9), and a string read as a number gives 0.
TEST(SymbolParser, Evaluation) {
    const ValueCase cases[] = {
        {"a = 2 * 3 + 1", "a", 7},
        {"a = 2 * 3 + 1; b = a ^ 2", "b", 49},
        {"a = 7\nc = -a", "c", -7},
        {"d = 2^-1", "d", 0.5},
        {"e = 2^3^2", "e", 64},     // (2^3)^2, left to right
        {"f = 10 - 4 - 3", "f", 3}, // left to right
        {"g = 12 / 3 / 2", "g", 2},
        {"h = (1 + 2) * 3", "h", 9},
        {"i = +4", "i", 4},
        {"j = 4.7k / 1k", "j", 4.7},
        {"k = 1\nk = k + 1", "k", 2},
        {"x = 1 y = x + 1", "y", 2},         // statements need no separator
        {"m = 1 +\n+ 2", "m", 3},            // a continued line
        {"v = {1, 2, 3; 9}\nw = v", "w", 9}, // a vector by name is its default
        {"s = \"t\"\nn = s", "n", 0},
        {"arr.dim = 3\narr[1] = 5\nq = arr[1]", "q", 5},
        {"arr.dim = 3\nn = arr.dim", "n", 3},
        {"p = (a = 3) + 1", "p", 4}, // an assignment is an expression
        {"a = 1\np = (a = 5) + 1", "a", 5},
    };
    // A fresh parser per case keeps symbols from leaking between cases; GetNumber on a missing
    // name throws, which would fail the test as an uncaught exception.
    for (const ValueCase& c : cases) {
        Parsed p(c.text);
        EXPECT_DOUBLE_EQ(p.parser.GetNumber(c.name), c.value) << c.text;
    }
}

// message is the fixed text of the error; detail holds the name reported with it, empty when the
// error names none.
struct ErrorCase {
    const char* text;
    const char* message;
    const char* detail;
};

// Messages keep their leading and trailing blanks exactly as the parser builds them, so they must
// match character for character. In "-2^2" the minus applies first, so the base is -2 and the
// power is refused.
TEST(SymbolParser, Errors) {
    const ErrorCase cases[] = {
        {"x = 1/0", "Divide by zero", ""},
        {"y = 0^2", "power of negative or zero", ""},
        {"z = -2^2", "power of negative or zero", ""}, // unary minus binds tighter
        {"f = sin(1)", "Undefined Function - ", "sin"},
        {"u = {0:1:500}", "> 200 entries in array syntax {start:inc:stop[;default]} ", ""},
        {"t = {1:1:1}", "< 2 entries in array syntax {start:inc:stop[;default]} ", ""},
        {"t = {1:0:5}", "Zero 'inc' value in array syntax {start:inc:stop[;default]} ", ""},
        {"t = {1:1,5}", "Bad array syntax {start:inc:stop[;default]} ", ""},
        {"t = {1:1:5 5}", "Missing '}' after array definition", ""},
        {"t = {1, 2", "Missing '}' ", ""},
        {"t = {1 2}", "Missing ',' ", ""},
        {"t = {1; 2 3}", "Missing '}' after default value ", ""},
        {"t = {\"a\", 2}", "all elements must be strings ", ""},
        {"t = {\"a\"; 2}", "default element must be string ", ""},
        {"t = {\"a\"; \"b\" \"c\"}", "Missing '}' after default value ", ""},
        {"t = {\"a\" \"b\"}", "Missing ',' ", ""},
        {"t = {\"a\"", "Missing '}' ", ""},
        {"v = {1}\nv = {2}", "Vector Name already used: ", "v"},
        {"arr.dim = 3\nr = arr[0]", "Undefined array element of - ", "arr"},
        {"arr.dim = 101", "bad .dim for ", "arr"},
        {"arr.dim = x", "bad .dim for ", "arr"},
        {"arr.size", "Undefined property of - ", "arr"},
        {"a = 1\nb = a.dim", "Undefined property of - ", "a"},
        {"arr.dim = 2\nb = arr[x]", "Bad index for - ", "arr"},
        {"b = arr[0]", "Dimension array before using subscripts - ", "arr"},
        {"arr.dim = 2\nb = arr[0 = 1", "missing ']' for - ", "arr"},
        {"b = c + 1", "Undefined Symbol - ", "c"},
        {"b = (1 + 2", " ) expected", ""},
        {"b = * 2", "Bad syntax - primary expected", ""},
        {"<a b>", " Missing '>' after Block name", ""},
        {"<1>", " Block name expected", ""},
        {"<a:1>", " Inherited Block name expected", ""},
        {"<a:b>x</a>", " Missing Inherited Block definition", ""},
        {"<a>x</1>", " Block name expected after '</'", ""},
        {"<a>x</a b", " Missing '>' after Block name", ""},
        {"<d>text </x> more", " Missing end of block for <d> ", ""},
        // Malformed text that would otherwise pass quietly.
        {"a =", "Bad syntax - value missing at end of model", ""},
        {"a = 2 +", "Bad syntax - value missing at end of model", ""},
        {"arr.dim = 3\narr[3] = 1", "Array index out of range for - ", "arr"},
        {"v = {(w = {1, 2}), 3}", "Vector definition inside a vector for - ", "w"},
        {"v = {1, 2:3:4}", "Bad array syntax {start:inc:stop[;default]} ", ""},
    };
    for (const ErrorCase& c : cases) {
        try {
            // If construction throws, p never exists, so ADD_FAILURE is reached only when the
            // whole text parsed without error.
            Parsed p(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const BadSyntax& e) {
            EXPECT_EQ(e.message, c.message) << c.text;
            EXPECT_EQ(e.detail, c.detail) << c.text;
            // Only a non-negative position is required here; exact offsets are checked in
            // ErrorCarriesTokenPosition and ExpectReportsPositionInLine.
            EXPECT_GE(e.position, 0) << c.text;
        }
    }
}

TEST(SymbolParser, ErrorCarriesTokenPosition) {
    try {
        // "a = 1\n" fills offsets 0 to 5 and "b = 4 / 0" fills 6 to 14, so the newline after "0"
        // sits at 15.
        Parsed p("a = 1\nb = 4 / 0\n");
        FAIL();
    } catch (const BadSyntax& e) {
        // The divisor "0" was read; the token after it (the line end at offset
        // 15) is current when the division is refused.
        EXPECT_EQ(e.position, 15);
    }
}

// 200 signs is an even count, so they cancel to 1. The 100000-parenthesis text hits the bound
// before any missing ')' is noticed.
TEST(SymbolParser, NestingIsBounded) {
    // Within the bound: 200 parentheses and signs; beyond it an error, not a
    // stack overflow.
    Parsed p("a = " + std::string(200, '(') + "1" + std::string(200, ')') + "\nb = " + std::string(200, '-') +
             "1");
    EXPECT_DOUBLE_EQ(p.parser.GetNumber("a"), 1);
    EXPECT_DOUBLE_EQ(p.parser.GetNumber("b"), 1); // an even number of signs
    std::string chain = "x";
    // Each " = b" makes the previous b the target of a new assignment, and since an assignment is
    // an expression, the right side recurses once per link. This shows the depth bound covers
    // assignments as well as parentheses and signs.
    for (int i = 0; i < 20000; ++i) chain += " = b"; // x = (b = (b = ...))
    const std::string deep[] = {"a = " + std::string(100000, '('), "a = " + std::string(100000, '-') + "1",
                                chain};
    for (const std::string& text : deep) {
        try {
            Parsed q(text);
            ADD_FAILURE() << "accepted";
        } catch (const BadSyntax& e) {
            EXPECT_EQ(e.message, "Syntax error - expression nested too deeply");
        }
    }
}

TEST(SymbolParser, Vectors) {
    Parsed p("v = {0:0.5:2}\nw = {1, 2, 3; 9}\nr = {0:4:10}\nn = {0:1:10}\ne = {}\n"
             "l = {1,\n 2,\n 3\n}\ns = {\"a\", \"b\"; \"b\"}\nt = {\"x\"}");
    Vector<double> out;
    // For {0:0.5:2} the count is floor((2 - 0)/0.5 + 1.5) = floor(5.5) = 5, giving 0, 0.5, 1, 1.5
    // and 2.
    EXPECT_EQ(p.parser.GetVectorElement("v", out), 5);
    const double v[] = {0, 0.5, 1, 1.5, 2};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(out[i], v[i]);
    EXPECT_DOUBLE_EQ(p.parser.GetNumber("v"), 0);

    EXPECT_EQ(p.parser.GetVectorElement("w", out), 3);
    EXPECT_DOUBLE_EQ(out[2], 3);
    // The value after ';' is stored as the symbol's value, with hasDefault set.
    auto* w = static_cast<VectorSymbol*>(p.parser.symbols.Find("w"));
    EXPECT_TRUE(w->hasDefault);
    EXPECT_DOUBLE_EQ(w->value, 9);

    // floor((10 - 0)/4 + 1.5) = 4 elements: the last passes the stop value.
    EXPECT_EQ(p.parser.GetVectorElement("r", out), 4);
    EXPECT_DOUBLE_EQ(out[3], 12);
    // {0:1:10} gives floor(10 + 1.5) = 11 elements. {} gives none, and l shows that newlines
    // inside braces are skipped.
    EXPECT_EQ(p.parser.GetVectorElement("n", out), 11);
    EXPECT_EQ(p.parser.GetVectorElement("e", out), 0);
    EXPECT_EQ(p.parser.GetVectorElement("l", out), 3);

    // A vector of strings keeps its elements, its ';' text in defaultText and a value of 0; t,
    // which has no ';', has an empty defaultText.
    auto* s = static_cast<VectorOfStringsSymbol*>(p.parser.symbols.Find("s"));
    ASSERT_EQ(s->GetType(), Symbol::StringVector);
    EXPECT_EQ(s->count, 2);
    EXPECT_EQ(s->elements[1], "b");
    EXPECT_EQ(s->defaultText, "b");
    EXPECT_DOUBLE_EQ(s->value, 0);
    auto* t = static_cast<VectorOfStringsSymbol*>(p.parser.symbols.Find("t"));
    EXPECT_EQ(t->count, 1);
    EXPECT_EQ(t->defaultText, "");

    // IsVector is true only for a numeric vector; for a string vector or an unknown name it
    // returns false rather than throwing.
    EXPECT_TRUE(p.parser.IsVector("v"));
    EXPECT_FALSE(p.parser.IsVector("s"));
    EXPECT_FALSE(p.parser.IsVector("absent"));
}

// 300 entries pass here, so the 200-entry limit of the start:inc:stop form does not apply to a
// comma list.
TEST(SymbolParser, LongVectorGrowsItsBuffer) {
    std::string text = "v = {0";
    for (int i = 1; i < 300; ++i) text += ", " + std::to_string(i);
    Parsed p(text + "}");
    Vector<double> out;
    ASSERT_EQ(p.parser.GetVectorElement("v", out), 300);
    EXPECT_DOUBLE_EQ(out[299], 299);
}

// The sequence covers each way an element is written. A string replaces a number in slot 0, slot 1
// holds a vector, and slot 2 is rewritten with a number. The second arr.dim leaves the count at 3,
// and a zero .dim is accepted.
TEST(SymbolParser, ArrayElements) {
    Parsed p("arr.dim = 3\narr[0] = 1\narr[0] = \"text\"\narr[1] = {1, 2}\narr[2] = 4\narr[2] = 6\n"
             "arr.dim = 5\nz.dim = 0");
    auto* arr = static_cast<ArraySymbol*>(p.parser.symbols.Find("arr"));
    ASSERT_EQ(arr->GetType(), Symbol::Array);
    EXPECT_EQ(arr->count, 3); // a second .dim keeps the existing array
    // A string replaces a filled element.
    ASSERT_EQ(arr->GetItem(0)->GetType(), Symbol::String);
    EXPECT_EQ(static_cast<StringSymbol*>(arr->GetItem(0))->text, "text");
    EXPECT_EQ(arr->GetItem(1)->GetType(), Symbol::NumberVector);
    EXPECT_DOUBLE_EQ(arr->GetItem(2)->value, 6); // updated in place
    auto* z = static_cast<ArraySymbol*>(p.parser.symbols.Find("z"));
    // On a zero-dimension array, GetItem(0) yields nullptr rather than throwing.
    EXPECT_EQ(z->GetItem(0), nullptr);
}

// Assigning a number to an existing string keeps the String kind and only sets its value to 3.
// Assigning a string to a number replaces the symbol.
TEST(SymbolParser, AssignmentKeepsKindOfExistingSymbol) {
    Parsed p("s = \"x\"\ns = 3\nn = 1\nn = \"y\"");
    Symbol* s = p.parser.symbols.Find("s");
    EXPECT_EQ(s->GetType(), Symbol::String);
    EXPECT_DOUBLE_EQ(s->value, 3);
    EXPECT_EQ(p.parser.GetString("n"), "y"); // a string always replaces
}

// In a = (a = "x") + 2, the inner assignment makes a a string, whose value reads as 0. The outer
// numeric assignment then keeps the String kind and sets the value to 0 + 2 = 2. The array slot
// follows the same path to 3. In the last case the right side replaces the whole array with a
// string, so the outer subscript finds no array.
TEST(SymbolParser, RightSideThatReplacesItsTarget) {
    // The right side replaces or removes the symbol being assigned; nothing
    // may refer to the removed symbol afterwards.
    Parsed p("a = 1\na = (a = \"x\") + 2\narr.dim = 2\narr[0] = 1\narr[0] = (arr[0] = \"s\") + 3");
    EXPECT_EQ(p.parser.symbols.Find("a")->GetType(), Symbol::String);
    EXPECT_DOUBLE_EQ(p.parser.GetNumber("a"), 2);
    auto* arr = static_cast<ArraySymbol*>(p.parser.symbols.Find("arr"));
    EXPECT_DOUBLE_EQ(arr->GetItem(0)->value, 3);
    try {
        Parsed q("arr.dim = 2\narr[0] = (arr = \"gone\")");
        FAIL();
    } catch (const BadSyntax& e) {
        EXPECT_EQ(e.message, "Dimension array before using subscripts - ");
    }
}

// b:a starts from a's text and appends its own, giving "hello" + " world"; c:a, with an empty
// body, gets "hello" alone. A closing tag with another name stays as text. GetBlockText returns
// nullptr both for a non-block symbol and for an unknown name.
TEST(SymbolParser, Blocks) {
    Parsed p("<a>hello</a>\n<b:a> world</b>\n<c:a></c>\n<e>x </other> y</e>\n<a>again</a>\nn = 1");
    EXPECT_EQ(*p.parser.GetBlockText("a"), "hello"); // the first definition stays
    EXPECT_EQ(*p.parser.GetBlockText("b"), "hello world");
    EXPECT_EQ(*p.parser.GetBlockText("c"), "hello");
    EXPECT_EQ(*p.parser.GetBlockText("e"), "x </other> y");
    EXPECT_EQ(p.parser.GetBlockText("n"), nullptr);
    EXPECT_EQ(p.parser.GetBlockText("absent"), nullptr);
    EXPECT_DOUBLE_EQ(p.parser.GetNumber("n"), 1);
}

// The caller steps past the control line itself. ParseStatements then stops at the next control
// token and leaves it current, so b on the following line is never parsed.
TEST(SymbolParser, StatementsStopAtControlLine) {
    std::string text = ".model m1\na = 1\n.endmodel\nb = 2\n";
    CharStream stream(text);
    SymbolParser p(stream);
    p.SkipCR();
    ASSERT_EQ(p.token, TOKEN_CONTROL);
    p.Advance(false);
    EXPECT_EQ(p.ExpectName(), "m1");
    p.SkipCR();
    p.ParseStatements();
    EXPECT_EQ(p.token, TOKEN_CONTROL);
    EXPECT_EQ(p.text, "endmodel");
    EXPECT_EQ(p.symbols.Find("b"), nullptr);
}

// GetNumberOrDefault creates a missing symbol with the default, so the later GetNumber("new")
// finds 5. Tuning table slot 0 was never set and slot 2 is beyond the .dim of 2, and both give
// nullptr.
TEST(SymbolParser, Queries) {
    Parsed p("n = 2\ns = \"t\"\nv = {1, 2}\nTuningBands = {\"lo\", \"hi\"}\nTuningTable.dim = 2\n"
             "TuningTable[1] = 7");
    EXPECT_TRUE(p.parser.IsString("s"));
    EXPECT_FALSE(p.parser.IsString("n"));
    EXPECT_EQ(p.parser.GetString("s"), "t");
    EXPECT_DOUBLE_EQ(p.parser.GetNumberOrDefault("n", 5), 2);
    EXPECT_DOUBLE_EQ(p.parser.GetNumberOrDefault("new", 5), 5);
    EXPECT_DOUBLE_EQ(p.parser.GetNumber("new"), 5);

    Vector<std::string> bands;
    EXPECT_EQ(p.parser.GetTuningBands(bands), 2);
    EXPECT_EQ(bands[1], "hi");
    EXPECT_EQ(p.parser.GetTuningTableSize(), 2);
    EXPECT_EQ(p.parser.GetTuningTableItem(0), nullptr);
    EXPECT_DOUBLE_EQ(p.parser.GetTuningTableItem(1)->value, 7);
    EXPECT_EQ(p.parser.GetTuningTableItem(2), nullptr);

    // DefineNumber and DefineString return false and leave the symbol alone when the name exists,
    // and return true when they create it.
    EXPECT_FALSE(p.parser.DefineNumber("n", true, 9));
    EXPECT_TRUE(p.parser.DefineNumber("seed", true, 9));
    EXPECT_FALSE(p.parser.DefineString("s", "u"));
    EXPECT_TRUE(p.parser.DefineString("_model", "m"));

    struct QueryError {
        std::function<void()> call;
        const char* message;
        const char* detail;
    };
    Vector<double> out;
    // GetNumber reports the position in the current line: parsing ended after "TuningTable[1] =
    // 7", whose 18 characters put it at position 18. For the "should be" errors the name is the
    // message and the complaint is the detail.
    const QueryError errors[] = {
        {[&] { p.parser.GetNumber("absent"); },
         "Undefined symbol \"absent\" at position 18 in line \"TuningTable[1] = 7\"", ""},
        {[&] { p.parser.GetVectorElement("absent", out); }, "Undefined Symbol: ", "absent"},
        {[&] { p.parser.GetVectorElement("s", out); }, "s", " should be vector"},
        {[&] { p.parser.IsString("absent"); }, "Undefined Symbol: ", "absent"},
        {[&] { p.parser.GetString("absent"); }, "Undefined Symbol: ", "absent"},
        {[&] { p.parser.GetString("n"); }, "n", " should be string"},
    };
    for (const QueryError& e : errors) {
        try {
            e.call();
            ADD_FAILURE() << e.message;
        } catch (const BadSyntax& x) {
            EXPECT_EQ(x.message, e.message);
            EXPECT_EQ(x.detail, e.detail);
        }
    }
}

// Symbols marked kUsed and the seed added by DefineNumber are left out. ClearUsedMarks brings a
// back, and the second call refills the list rather than appending, giving three names instead of
// five.
TEST(SymbolParser, UnusedSymbolsSkipUsedAndPredefined) {
    Parsed p("b = 1\na = 2\nc = 3");
    p.parser.DefineNumber("seed", true, 1);
    p.parser.symbols.Find("a")->flags |= Symbol::kUsed;
    std::vector<std::string> unused;
    EXPECT_TRUE(p.parser.ListUnusedSymbols(unused));
    EXPECT_EQ(unused, (std::vector<std::string>{"b", "c"}));
    p.parser.ClearUsedMarks();
    p.parser.ListUnusedSymbols(unused);
    EXPECT_EQ(unused, (std::vector<std::string>{"b", "a", "c"})); // definition order
}

} // namespace
