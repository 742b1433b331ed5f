// The lexer half of SymbolParser: cuts model text into tokens.

#include "elements/symbol_parser.h"

#include "framework/eng_numbers.h"
#include "platform/numbers.h"

namespace {

// 10^p by repeated squaring, and the reciprocal for negative p.
double PowerOfTen(int p) {
    // Works on the magnitude of p, one bit at a time, squaring the base at each step. For p = 5
    // (binary 101) the result takes 10, then 10^4, giving 10^5. For p = -3 it builds 1000 and
    // returns 1/1000.
    int n = p < 0 ? -p : p;
    double result = 1.0;
    double base = 10.0;
    while (n) {
        if (n & 1) result *= base;
        base *= base;
        n >>= 1;
    }
    return p < 0 ? 1.0 / result : result;
}

bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
// Only ASCII letters, digits and '_'. A name can still begin only with a letter, because ReadToken
// calls ReadWord only after IsLetter.
bool IsWordChar(int c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}
// Includes '\n'. ReadToken's blank loop stops at it unless skipNewlines is set.
bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// Throws every time, so callers may put a Fail where control would otherwise fall through. The
// position is tokenPosition, the start of the current token.
void SymbolParser::Fail(const std::string& message, const std::string& detail) const {
    throw BadSyntax(message, tokenPosition, detail);
}

// Start-of-line handling applies only when the previous token was a CR. A '.' or ';' later on a
// line therefore lexes as an ordinary token.
int SymbolParser::NextToken(bool skipNewlines) {
    return ReadToken(skipNewlines, token == TOKEN_CR);
}

int SymbolParser::ReadToken(bool skipNewlines, bool atLineStart) {
    for (;;) {
        // Taken again on every pass, so after a skipped comment or continuation the position is
        // that of the token actually returned.
        tokenPosition = static_cast<int>(stream.Tell());
        if (atLineStart) {
            // At a line start, '.' opens a control word and ';' comments out the whole line. For
            // example ".model" gives TOKEN_CONTROL with text "model".
            int c = stream.Get();
            if (c == CharStream::kEnd) return token = TOKEN_END;
            if (c == '.') {
                text.clear();
                int d = stream.Get();
                while (IsWordChar(d)) {
                    // Refuses the character that would make the word kMaxNameLength long, so a
                    // control word holds at most kMaxNameLength - 1 characters.
                    if (static_cast<int>(text.size()) + 1 >= kMaxNameLength)
                        Fail("Syntax error - Name too long");
                    text.push_back(static_cast<char>(d));
                    d = stream.Get();
                }
                // Puts back the character that ended the word, unless the stream ran out.
                if (d != CharStream::kEnd) stream.Unget();
                return token = TOKEN_CONTROL;
            }
            if (c == ';') {
                if (stream.SkipLine() == CharStream::kEnd) return token = TOKEN_END;
                stream.Unget();
                continue; // again from the start: yields the CR that ends the comment line
            }
            stream.Unget();
        }

        int c = stream.Get();
        while (c != CharStream::kEnd && IsBlank(c) && (c != '\n' || skipNewlines)) c = stream.Get();
        if (c == CharStream::kEnd) return token = TOKEN_END;

        switch (c) {
        case '\n': {
            // A newline that is the last character gives END, not a CR.
            int d = stream.Get();
            if (d == CharStream::kEnd) return token = TOKEN_END;
            if (d == '+') {
                // A line that begins with "+" continues the previous one; the
                // continuation gets no start-of-line handling.
                atLineStart = false;
                // The '+' is used up as the continuation marker and is not returned as an
                // operator.
                continue;
            }
            stream.Unget();
            // Marks where the new line starts. Expect, DescribePosition and GetLineText measure
            // columns and fetch the line text from here.
            lineStart = static_cast<int>(stream.Tell());
            return token = TOKEN_CR;
        }
        case '"': {
            // Takes everything up to the next '"', newlines included, with no escapes. The closing
            // quote is used up.
            text.clear();
            int d = stream.Get();
            while (d != CharStream::kEnd && d != '"') {
                text.push_back(static_cast<char>(d));
                d = stream.Get();
            }
            return token = TOKEN_STRING;
        }
        case '/': {
            // "//" skips the rest of the line, and the newline is put back so that it still yields
            // a CR. A lone '/' is division.
            int d = stream.Get();
            if (d == CharStream::kEnd) return token = TOKEN_END;
            if (d == '/') {
                if (stream.SkipLine() == CharStream::kEnd) return token = TOKEN_END;
                stream.Unget();
                continue;
            }
            stream.Unget();
            return token = '/';
        }
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case '-':
        case '<':
        case '=':
        case '>':
        case '[':
        case ']':
        case '^':
        case '{':
        case '}':
        case ';':
            return token = c;
        case ':':
            // ':' is a token only while colonAllowed is set; elsewhere it is a syntax error.
            if (!colonAllowed) Fail("Syntax error - bad token");
            return token = ':';
        case '.': {
            // ".5" starts a number, while a '.' before a name (as in "a.dim") is its own token.
            int d = stream.Peek();
            if (!IsDigit(d)) return token = '.';
            return ReadNumber(c);
        }
        default:
            break;
        }
        if (IsDigit(c)) return ReadNumber(c);
        if (IsLetter(c)) {
            ReadWord(c);
            return token = TOKEN_NAME;
        }
        // Any other character, such as a leading '_' or '$', fails.
        Fail("Syntax error - bad token");
    }
}

void SymbolParser::ReadWord(int first) {
    text.clear();
    text.push_back(static_cast<char>(first));
    int d = stream.Get();
    while (IsWordChar(d)) {
        if (static_cast<int>(text.size()) + 1 >= kMaxNameLength) Fail("Syntax error - Name too long");
        text.push_back(static_cast<char>(d));
        d = stream.Get();
    }
    if (d != CharStream::kEnd) stream.Unget();
}

int SymbolParser::ReadNumber(int first) {
    // The stream stands just after `first`; go back to the number's start and
    // look at the character after the leading digit run to decide its kind.
    stream.Unget();
    std::size_t start = stream.Tell();
    // With a leading '.', the digit scan is skipped and the number goes the floating-point way.
    int after = '.';
    if (first != '.') {
        int digits = 0;
        int d = stream.Get();
        while (IsDigit(d)) {
            // Fails once the leading run reaches kMaxDigits digits.
            if (++digits >= kMaxDigits) Fail("Syntax error - Number has too many digits");
            d = stream.Get();
        }
        after = d;
        // Goes back to the start so that ReadDouble or ReadInt32 reads the whole number.
        stream.Seek(start);
    }

    auto readDouble = [&] {
        CharStream::NumberResult r = stream.ReadDouble(number);
        if (r == CharStream::NumberResult::OutOfRange) Fail("Syntax error - Number out of range");
        if (r != CharStream::NumberResult::Ok) Fail("Syntax error - bad token");
    };
    // The kind follows the character after the digits. '.', 'E' or 'e' gives a double, a prefix
    // letter gives a scaled double, and anything else gives an integer. With a letter whose
    // PrefixExponent is 3, "47" and that letter gives 47000.
    if (after == '.' || after == 'E' || after == 'e') {
        readDouble();
        // A prefix letter may also follow a decimal, as in "4.7" and a letter. A character that is
        // not a prefix is put back unless the stream ended.
        int p = stream.Get();
        if (PrefixExponent(static_cast<char>(p)) != 0) {
            number *= PowerOfTen(PrefixExponent(static_cast<char>(p)));
        } else if (p != CharStream::kEnd) {
            stream.Unget();
        }
    } else if (PrefixExponent(static_cast<char>(after)) != 0) {
        readDouble();
        // Steps over the prefix letter after reading the digits before it.
        stream.Get();
        number *= PowerOfTen(PrefixExponent(static_cast<char>(after)));
    } else {
        CharStream::NumberResult r = stream.ReadInt32(integer);
        if (r == CharStream::NumberResult::OutOfRange) Fail("Syntax error - Integer too large");
        if (r != CharStream::NumberResult::Ok) Fail("Syntax error - bad token");
        // Keeps the spelling of the number as written.
        text.assign(stream.Text().substr(start, stream.Tell() - start));
        return token = TOKEN_INTEGER;
    }
    text.assign(stream.Text().substr(start, stream.Tell() - start));
    return token = TOKEN_NUMBER;
}

// Leaves the token in place. The caller advances once it has taken what it needs.
void SymbolParser::Expect(int type) {
    if (token == type) return;
    Fail(qw::CFormat("unexpected token: \"%s\" expected \"%s\" received at position %d in line \"%s\"",
                     TokenTypeName(type).c_str(), TokenTypeName(token).c_str(), tokenPosition - lineStart,
                     GetLineText().c_str()));
}

// Copies text before Advance replaces it with the next token's text.
std::string SymbolParser::ExpectName() {
    Expect(TOKEN_NAME);
    std::string result = text;
    Advance(false);
    return result;
}

std::string SymbolParser::ExpectString() {
    Expect(TOKEN_STRING);
    std::string result = text;
    Advance(false);
    return result;
}

void SymbolParser::SkipCR() {
    while (token == TOKEN_CR) Advance(false);
}

std::string SymbolParser::TokenTypeName(int type) {
    switch (type) {
    case TOKEN_NAME:
        return "name";
    case TOKEN_NUMBER:
        return "number";
    case TOKEN_END:
        return "end";
    case TOKEN_CONTROL:
        return "control";
    case TOKEN_STRING:
        return "string";
    case TOKEN_CR:
        return "CR";
    case TOKEN_INTEGER:
        return "integer";
    default:
        // Single-character tokens use the character itself as their type, so '(' is named "(".
        return std::string(1, static_cast<char>(type));
    }
}

std::string SymbolParser::DescribePosition() {
    return qw::CFormat("position %d in line \"%s\"", tokenPosition - lineStart, GetLineText().c_str());
}

// Re-reads the current line from lineStart, up to a newline or 255 characters, then restores the
// stream position so that lexing goes on undisturbed.
std::string SymbolParser::GetLineText() {
    std::size_t here = stream.Tell();
    stream.Seek(static_cast<std::size_t>(lineStart));
    std::string line;
    for (int c = stream.Get(); c != CharStream::kEnd && c != '\n' && line.size() < 255; c = stream.Get())
        line.push_back(static_cast<char>(c));
    stream.Seek(here);
    return line;
}
