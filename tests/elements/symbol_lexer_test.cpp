#include "elements/symbol_parser.h"

#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tokens of a text as one line of text: NAME(x) NUM(4700) INT(42) CTRL(w)
// STR(s) CR END, single-character tokens as themselves.
std::string Lex(const std::string& text, bool colon = false, bool skipNewlines = false) {
    CharStream stream(text);
    SymbolParser p(stream);
    p.colonAllowed = colon;
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
        if (!out.empty()) out += ' ';
        switch (p.token) {
        case TOKEN_NAME:
            out += "NAME(" + p.text + ")";
            break;
        case TOKEN_NUMBER:
            out += "NUM(" + qw::CFormat("%.15g", p.number) + ")";
            break;
        case TOKEN_INTEGER:
            out += "INT(" + std::to_string(p.integer) + ")";
            break;
        case TOKEN_CONTROL:
            out += "CTRL(" + p.text + ")";
            break;
        case TOKEN_STRING:
            out += "STR(" + p.text + ")";
            break;
        case TOKEN_CR:
            out += "CR";
            break;
        case TOKEN_END:
            out += "END";
            return out;
        default:
            out += static_cast<char>(p.token);
        }
        p.NextToken(skipNewlines);
    }
    return out + " (no end)";
}

struct LexCase {
    const char* text;
    const char* tokens;
};

TEST(SymbolLexer, TokenTable) {
    const LexCase cases[] = {
        // Numbers: the kind is decided by the character after the digit run.
        {"4.7k", "NUM(4700) END"},        // 4.7 * 10^3
        {"10p", "NUM(1e-11) END"},        // 10 * 10^-12
        {"1e3", "NUM(1000) END"},         // exponent form
        {"42", "INT(42) END"},            // no fraction, exponent or prefix
        {"2.0", "NUM(2) END"},            // a fraction makes a NUMBER
        {"10dB", "INT(10) NAME(dB) END"}, // d is not a prefix
        {"1.5GHz", "NUM(1500000000) NAME(Hz) END"},
        {"x .5", "NAME(x) NUM(0.5) END"},
        {".5", "CTRL(5) END"},            // at the start of a line "." begins a control word
        {"0x1F", "INT(0) NAME(x1F) END"}, // no hexadecimal notation
        {"3T 3G 3M 3m 3u 3n 3f", "NUM(3000000000000) NUM(3000000000) NUM(3000000) NUM(0.003) NUM(3e-06) "
                                 "NUM(3e-09) NUM(3e-15) END"},
        {"2E2 2e-1k", "NUM(200) NUM(200) END"}, // 0.2 * 10^3
        {"5mV", "NUM(0.005) NAME(V) END"},
        // Control words only at the start of a line.
        {".model abc", "CTRL(model) NAME(abc) END"},
        {" .model abc", ". NAME(model) NAME(abc) END"},
        {"a\n.endmodel\n", "NAME(a) CR CTRL(endmodel) END"},
        {". x", "CTRL() NAME(x) END"},
        // Comments end in a single CR.
        {";comment\nx", "CR NAME(x) END"},
        {"x = 1 // note\ny", "NAME(x) = INT(1) CR NAME(y) END"},
        {"x // note", "NAME(x) END"},
        {"a / b", "NAME(a) / NAME(b) END"},
        // "+" at the start of a line continues the previous line.
        {"a = 1\n+ 2", "NAME(a) = INT(1) INT(2) END"},
        {"a = 1\n- 2", "NAME(a) = INT(1) CR - INT(2) END"},
        // Strings have no escapes and may run to the end of the text.
        {"\"a b\" \"open", "STR(a b) STR(open) END"},
        {"( ) * + , - < = > [ ] ^ { } ;", "( ) * + , - < = > [ ] ^ { } ; END"},
        {"a.dim", "NAME(a) . NAME(dim) END"},
        {"x_1 y2", "NAME(x_1) NAME(y2) END"},
        {"\r\n", "END"}, // a line end right before the end of the text gives no CR
        {"a\r\nb", "NAME(a) CR NAME(b) END"},
    };
    for (const LexCase& c : cases) EXPECT_EQ(Lex(c.text), c.tokens) << "input: " << c.text;
}

TEST(SymbolLexer, ColonOnlyWhereAllowed) {
    EXPECT_EQ(Lex("1 : 2", true), "INT(1) : INT(2) END");
    try {
        Lex("a : b");
        FAIL() << "colon accepted";
    } catch (const BadSyntax& e) {
        EXPECT_EQ(e.message, "Syntax error - bad token");
        EXPECT_EQ(e.position, 1); // the blank after "a" starts the token
        EXPECT_EQ(e.detail, "");
    }
}

TEST(SymbolLexer, NewlinesSkippedOnRequest) {
    EXPECT_EQ(Lex("{1,\n2}", false, true), "{ INT(1) , INT(2) } END");
}

struct ErrorCase {
    std::string text;
    const char* message;
    int position;
};

TEST(SymbolLexer, LexicalErrors) {
    const std::string name510(510, 'a');
    const std::string name511(511, 'a');
    const std::string digits511(511, '0');
    const std::string digits512(512, '1');
    EXPECT_EQ(Lex(name510), "NAME(" + name510 + ") END");
    EXPECT_EQ(Lex("." + name510.substr(1)), "CTRL(" + name510.substr(1) + ") END");
    const ErrorCase cases[] = {
        {"x = " + name511, "Syntax error - Name too long", 3},
        {"." + name511, "Syntax error - Name too long", 0},
        {"x = " + digits512 + ".0", "Syntax error - Number has too many digits", 3},
        {"a # b", "Syntax error - bad token", 1},
        {"_a", "Syntax error - bad token", 0},
        {"a = \xc3\xa9", "Syntax error - bad token", 3},
        {"a = \x01", "Syntax error - bad token", 3},
        {"a = !", "Syntax error - bad token", 3},
        // An integer beyond 32 bits is an error at its own position.
        {"a = 2147483648", "Syntax error - Integer too large", 3},
        {"a = 1e999", "Syntax error - Number out of range", 3},
    };
    for (const ErrorCase& c : cases) {
        try {
            Lex(c.text);
            ADD_FAILURE() << "no error for: " << c.text.substr(0, 40);
        } catch (const BadSyntax& e) {
            EXPECT_EQ(e.message, c.message) << c.text.substr(0, 40);
            EXPECT_EQ(e.position, c.position) << c.text.substr(0, 40);
        }
    }
    // 511 digits are still one number.
    EXPECT_NO_THROW(Lex("x = " + digits511 + ".0"));
    EXPECT_EQ(Lex("2147483647"), "INT(2147483647) END");
}

TEST(SymbolLexer, LongStringIsReadWhole) {
    const std::string body(5000, 'q');
    EXPECT_EQ(Lex("s = \"" + body + "\""), "NAME(s) = STR(" + body + ") END");
}

TEST(SymbolLexer, EndRepeats) {
    std::string text = "a";
    CharStream stream(text);
    SymbolParser p(stream);
    EXPECT_EQ(p.Advance(false), TOKEN_END);
    EXPECT_EQ(p.Advance(false), TOKEN_END);
    EXPECT_EQ(p.Advance(true), TOKEN_END);
}

TEST(SymbolLexer, ExpectReportsPositionInLine) {
    std::string text = "first\n  x = 5\n";
    CharStream stream(text);
    SymbolParser p(stream);
    p.Advance(false); // CR
    p.Advance(false); // x
    EXPECT_EQ(p.ExpectName(), "x");
    EXPECT_EQ(p.token, '=');
    try {
        p.Expect(TOKEN_STRING);
        FAIL();
    } catch (const BadSyntax& e) {
        EXPECT_EQ(e.message,
                  "unexpected token: \"string\" expected \"=\" received at position 3 in line \"  x = 5\"");
        EXPECT_EQ(e.position, 9); // offset of the blank before "=" in the whole text
    }
    EXPECT_EQ(p.DescribePosition(), "position 3 in line \"  x = 5\"");
    EXPECT_EQ(p.Advance(false), TOKEN_INTEGER); // reading the line did not move the stream
}

TEST(SymbolLexer, LineTextIsCutAt255) {
    std::string text = std::string(300, 'a') + " =";
    CharStream stream(text);
    SymbolParser p(stream);
    EXPECT_EQ(p.GetLineText(), std::string(255, 'a'));
}

TEST(SymbolLexer, TokenTypeNames) {
    EXPECT_EQ(SymbolParser::TokenTypeName(TOKEN_NAME), "name");
    EXPECT_EQ(SymbolParser::TokenTypeName(TOKEN_NUMBER), "number");
    EXPECT_EQ(SymbolParser::TokenTypeName(TOKEN_END), "end");
    EXPECT_EQ(SymbolParser::TokenTypeName(TOKEN_CONTROL), "control");
    EXPECT_EQ(SymbolParser::TokenTypeName(TOKEN_STRING), "string");
    EXPECT_EQ(SymbolParser::TokenTypeName(TOKEN_CR), "CR");
    EXPECT_EQ(SymbolParser::TokenTypeName(TOKEN_INTEGER), "integer");
    EXPECT_EQ(SymbolParser::TokenTypeName('{'), "{");
}

} // namespace
