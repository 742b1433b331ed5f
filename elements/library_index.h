#pragma once
// Text model libraries at block level. A library is a sequence of model blocks
//
//   .model Name            (or .model "quoted name"; an optional // comment)
//   ... statements in the model language ...
//   .endmodel
//
// with free text allowed between the blocks and raw "<name> ... </name>" blocks
// skipped whole. Instead of parsing a whole library, the program indexes it
// once (the name and byte range of every block) and later reads and parses only
// the block it needs.

#include "elements/bad_syntax.h"
#include "elements/char_stream.h"
#include "framework/containers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A library file could not be used. Code 1: it cannot be opened; code 2: it is
// damaged. The plain library index throws and catches LibException, the
// scrambled libraries EL_LibException.
class LibException {
public:
    explicit LibException(int code) : code(code) {}
    int code;
};
class EL_LibException {
public:
    explicit EL_LibException(int code) : code(code) {}
    int code;
};

// The line lexer of the index: it looks only at the start of every line.
class YALibraryParser {
public:
    enum Token { NAME = 0, END = 1, CONTROL = 2, CR = 3, LT = 4 };
    static constexpr int kMaxName = 127;       // an identifier reaches this only in error
    static constexpr int kMaxQuotedName = 126; // a quoted name reaches this only in error

    explicit YALibraryParser(CharStream& stream);

    int NextToken();
    int Advance() { return NextToken(); }
    // The current NAME; throws "identifier expected" for any other token.
    std::string ExpectName();
    void SkipCR();
    // Skips line ends and raw blocks.
    void SkipEmpty();
    // Skips the raw block that the current LT token begins.
    void SkipBlock();

    CharStream& stream;
    int tokenStart = 0;
    int token = CR;
    std::string name; // the last NAME or CONTROL word
    int line = 1;

private:
    int ReadInLine();
    void ReadName(int first);
    [[noreturn]] void Fail(const std::string& message) const;
};

// The index of a library: model names and the byte range of every model.
class LibraryIndex {
public:
    virtual ~LibraryIndex() = default;

    // The position of `name` in the index (exact compare, first match), or -1.
    int FindModel(const std::string& name) const;
    // Length in bytes of model i's text, or -1 for a bad index.
    int ModelLength(int i) const;

    // Builds the index of a library text; throws BadSyntax and then leaves the
    // index empty. Exposed so that
    // the build tools check a library source with the reader's own rules.
    void ScanText(std::string_view text);
    void ClearIndex();

    std::string modelKeyword = "model";
    std::string endKeyword = "endmodel";
    std::string fileName; // as last given to Open
    std::string path;     // the path actually opened
    int indexed = 0;
    int count = 0;
    std::vector<std::string> names;
    Vector<int> starts; // offset of the "." of model i's first line
    Vector<int> ends;   // offset of the first byte after model i's endmodel line

protected:
    // The path of a library name: a name without "." is a bare name, looked up
    // in `folder` with ".lib" appended; any other name is a path.
    std::string LibraryPath(const std::string& folder) const;

private:
    void ScanBlocks(std::string_view text);
};

// The index of a plain library file (op-amp and VCO libraries).
class YALibraryManager : public LibraryIndex {
public:
    YALibraryManager() = default;
    ~YALibraryManager() override = default;

    // Called after a new file name was stored and before it is scanned; may
    // empty the file name to refuse it.
    virtual void BeforeScan() {}
    // The folder put in front of a bare library name (ending with "/").
    virtual std::string GetFolder() const { return {}; }

    // Indexes the library unless it is already indexed under the same name.
    // Returns 1 when the index is valid.
    int Open(const std::string& name);
    // Builds the index of the stored file name; 1 on success. Problems are
    // reported to the library reporter and leave an empty index.
    int Scan();
    // Forgets the index and builds it again from the file, which may have
    // changed (after the user edited it).
    int Reindex();
    // Reads model i's text from the file; false for a bad index or when the
    // file cannot be read as indexed.
    bool ReadBlock(int i, std::string& text) const;
};

// A checksum of a model text that ignores white space at both ends: the CRC-32
// of the trimmed text, or 1 when that is 0.
std::uint32_t ModelTextChecksum(std::string_view text);

// Case-insensitive compare of keywords (ASCII).
bool KeywordEquals(std::string_view a, std::string_view b);
