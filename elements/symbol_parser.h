#pragma once
// The model language of the libraries: a lexer and a parser that evaluates
// while it parses. Every statement is an expression; assignments define named
// symbols (numbers, vectors, strings, raw blocks, arrays) in the parser's table,
// which the readers of the model query afterwards. A parser is created over the
// text of one model, used once and destroyed.
//
// All syntax and evaluation errors throw BadSyntax with the offset of the token
// at which they were found.

#include "elements/bad_syntax.h"
#include "elements/char_stream.h"
#include "elements/expression_symbols.h"
#include "framework/containers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TokenType : int {
    TOKEN_NAME = 0,
    TOKEN_NUMBER = 1,
    TOKEN_END = 2,
    TOKEN_CONTROL = 3, // "." and a word at the start of a line
    TOKEN_STRING = 4,
    TOKEN_CR = 5,
    TOKEN_INTEGER = 6,
    // Single-character tokens are their character code.
};

class SymbolParser {
public:
    // Names and control words reach this many characters only in error.
    static constexpr int kMaxNameLength = 511;
    // A leading digit run of a number reaches this many digits only in error.
    static constexpr int kMaxDigits = 512;
    // Bounds of the vector and array forms.
    static constexpr int kMaxRangeEntries = 200;
    static constexpr int kMaxArrayDimension = 100;
    // Parentheses, signs and assignments inside expressions nest at most this
    // deep, so that no text can exhaust the stack.
    static constexpr int kMaxNesting = 256;

    // Reads the first token. The stream must outlive the parser.
    explicit SymbolParser(CharStream& stream);
    SymbolParser(const SymbolParser&) = delete;
    SymbolParser& operator=(const SymbolParser&) = delete;
    ~SymbolParser();

    // ---- Lexer --------------------------------------------------------------
    // Reads the next token. With `skipNewlines`, line ends are skipped like blanks.
    int NextToken(bool skipNewlines);
    int Advance(bool skipNewlines) {
        NextToken(skipNewlines);
        return token;
    }
    // Throws the unexpected-token error unless the current token is `type`.
    void Expect(int type);
    std::string ExpectName();
    std::string ExpectString();
    // Advances over line ends.
    void SkipCR();
    static std::string TokenTypeName(int type);
    // "position %d in line \"%s\"" for the current token.
    std::string DescribePosition();
    // The current line, at most 255 characters.
    std::string GetLineText();

    // ---- Parser -------------------------------------------------------------
    // Parses statements up to the end of the text or the next control line. A
    // control token at the start is skipped.
    void ParseStatements();

    // ---- Queries (names compare exactly) ------------------------------------
    double GetNumber(const std::string& name);
    // The symbol's value; an absent name is defined as a number with `def`.
    double GetNumberOrDefault(const std::string& name, double def);
    bool IsVector(const std::string& name) const;
    int GetVectorElement(const std::string& name, Vector<double>& out) const;
    bool IsString(const std::string& name) const;
    std::string GetString(const std::string& name) const;
    int GetTuningBands(Vector<std::string>& out) const;
    Symbol* GetTuningTableItem(int i) const;
    int GetTuningTableSize() const;
    // Define a free name; false (nothing changed) when the name exists.
    bool DefineNumber(const std::string& name, bool predefined, double value);
    bool DefineString(const std::string& name, const std::string& text);
    // The text of a block symbol, or null.
    const std::string* GetBlockText(const std::string& name) const;
    void ClearUsedMarks();
    // Names of the symbols neither used nor predefined, in table order.
    bool ListUnusedSymbols(std::vector<std::string>& out) const;

    // ---- Lexer state ----------------------------------------------------------
    CharStream& stream;
    int tokenPosition = 0;    // offset at which reading of the current token began
    int lineStart = 0;        // offset of the first character of the current line
    int token = TOKEN_CR;     // current token type
    double number = 0.0;      // value of the last NUMBER
    std::int32_t integer = 0; // value of the last INTEGER
    std::string text;         // text of the last NAME, CONTROL or STRING
    bool colonAllowed = false;

    // ---- Parser state -------------------------------------------------------
    Vector<double> elementBuffer; // collects a numeric vector literal
    HashTable<Symbol> symbols;    // one bucket: a walk follows definition order
    HashTable<FunctionName> functions;

private:
    int ReadToken(bool skipNewlines, bool atLineStart);
    int ReadNumber(int first);
    void ReadWord(int first);
    [[noreturn]] void Fail(const std::string& message, const std::string& detail = {}) const;

    double Expression();
    double Term();
    double Power();
    double Primary();
    double NamePrimary();
    // The right side of an assignment to `name`; `existing` finds the symbol
    // being assigned (or null). Returns a new symbol, or null when the existing
    // one was updated in place; `value` receives the statement's value.
    std::unique_ptr<Symbol> RightSide(const std::string& name, const std::function<Symbol*()>& existing,
                                      double& value);
    std::unique_ptr<Symbol> NumberVector(const std::string& name);
    std::unique_ptr<Symbol> StringVector(const std::string& name);
    double BlockDefinition();
    void StoreElement(int index, double value);

    int vectorDepth_ = 0; // vector literals being read (they may not nest)
    int nesting_ = 0;     // primaries being read, one inside the other
};
