/*
 * Indexes a model library text. A line lexer finds ".model name" and ".endmodel" control lines and
 * passes over other lines and raw <name>...</name> blocks. The index records each model's name and
 * its byte range in the text. YALibraryManager reads a library file, scans it, and later reads one
 * model's bytes back from the file at those offsets, so the file must stay unchanged between Scan
 * and ReadBlock. Errors come as BadSyntax carrying the offset where the failing token started, and
 * a failed scan leaves the index empty.
 */
#include "elements/library_index.h"

#include "elements/library_reporter.h"
#include "framework/numeric_helpers.h"
#include "platform/files.h"
#include "platform/numbers.h"

#include <fstream>
#include <limits>

namespace {

bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsWordChar(int c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '_';
}
// Blanks inside a line; a carriage return counts as one so that files with
// CR LF line ends index like the others.
bool IsLineBlank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// Compares case-insensitively for ASCII letters only, so "EndModel" equals "endmodel"; all other
// bytes must match exactly.
bool KeywordEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// ---- Line lexer ----------------------------------------------------------------

YALibraryParser::YALibraryParser(CharStream& input) : stream(input) {
    // Starting in the CR state makes the first NextToken read the text as the start of a line.
    token = CR;
    line = 1;
    NextToken();
}

void YALibraryParser::Fail(const std::string& message) const {
    throw BadSyntax(message, tokenStart);
}

int YALibraryParser::NextToken() {
    // Only at the start of a line are '.', '<' and other first characters significant; inside a
    // line the in-line lexer runs.
    if (token != CR) return ReadInLine();
    // tokenStart is the token's byte offset, used both for error positions and for model ranges.
    tokenStart = static_cast<int>(stream.Tell());
    int c = stream.Get();
    if (c == CharStream::kEnd) return token = END;
    if (c == '\n') {
        ++line;
        return token = CR;
    }
    // A '.' in column one starts a control word, which must begin with a letter; ".model" gives
    // CONTROL with name "model".
    if (c == '.') {
        int d = stream.Get();
        if (!IsLetter(d)) Fail(qw::CFormat("Line %d: non-alpha character following '.'", line));
        ReadName(d);
        return token = CONTROL;
    }
    // LT marks only a '<' in column one; SkipBlock reads the block name that follows it.
    if (c == '<') return token = LT;
    // Any other line is not examined.
    if (stream.SkipLine() == CharStream::kEnd) return token = END;
    ++line;
    return token = CR;
}

int YALibraryParser::ReadInLine() {
    tokenStart = static_cast<int>(stream.Tell());
    int c = stream.Get();
    while (IsLineBlank(c)) c = stream.Get();
    if (c == CharStream::kEnd) return token = END;
    if (c == '\n') {
        ++line;
        return token = CR;
    }
    // A name either starts with a letter or is quoted; ReadName handles both.
    if (IsLetter(c) || c == '"') {
        ReadName(c);
        return token = NAME;
    }
    // Inside a line only "//" comments are allowed; the rest of the line is skipped and counts as
    // a line end. A '/' as the last character of the text ends the scan.
    if (c == '/') {
        int d = stream.Get();
        if (d == CharStream::kEnd) return token = END;
        if (d != '/') Fail(qw::CFormat("Line %d: unexpected '/'", line));
        if (stream.SkipLine() == CharStream::kEnd) return token = END;
        ++line;
        return token = CR;
    }
    Fail(qw::CFormat("Line %d: unexpected character '%c'", line, static_cast<char>(c)));
}

void YALibraryParser::ReadName(int first) {
    name.clear();
    auto tooLong = [this] {
        Fail(qw::CFormat("Line %d: identifier too long - %s...", line, name.substr(0, 15).c_str()));
    };
    // A quoted name keeps every character up to the closing quote or the end of the text; the
    // quotes themselves are not stored.
    if (first == '"') {
        for (int c = stream.Get(); c != CharStream::kEnd && c != '"'; c = stream.Get()) {
            name.push_back(static_cast<char>(c));
            // Fails as soon as the name reaches the limit, so the longest accepted name is one
            // shorter than it.
            if (static_cast<int>(name.size()) >= kMaxQuotedName) tooLong();
        }
        return;
    }
    name.push_back(static_cast<char>(first));
    int c = stream.Get();
    while (IsWordChar(c)) {
        name.push_back(static_cast<char>(c));
        if (static_cast<int>(name.size()) >= kMaxName) tooLong();
        c = stream.Get();
    }
    // The character that ended the name is put back for the next token; at the end of the text
    // there is nothing to put back.
    if (c != CharStream::kEnd) stream.Unget();
}

std::string YALibraryParser::ExpectName() {
    if (token != NAME) Fail("identifier expected");
    std::string result = name;
    Advance();
    return result;
}

void YALibraryParser::SkipCR() {
    while (token == CR) Advance();
}

// Only blank lines and raw blocks are skipped; any other token stops the loop for the caller to
// check.
void YALibraryParser::SkipEmpty() {
    for (;;) {
        if (token == CR) {
            Advance();
        } else if (token == LT) {
            SkipBlock();
        } else {
            return;
        }
    }
}

void YALibraryParser::SkipBlock() {
    // The '<' offset is kept so that a missing end tag reports where the block opened.
    const int blockStart = tokenStart;
    if (ReadInLine() != NAME) Fail(" Block name expected");
    const std::string blockName = name;
    // The name must be followed directly by '>', with no blanks between them.
    if (stream.Get() != '>') Fail(" Missing '>' after Block name");
    for (;;) {
        int c = stream.Get();
        if (c == CharStream::kEnd)
            throw BadSyntax(qw::CFormat(" Missing end of block for <%s> ", blockName.c_str()), blockStart);
        if (c == '\n') ++line;
        // Only "</" starts a closing tag. A closing tag with another name is passed over, and the
        // search goes on.
        if (c != '<' || stream.Peek() != '/') continue;
        stream.Get();
        if (ReadInLine() != NAME) Fail(" Block name expected after '</'");
        if (name != blockName) continue;
        if (stream.Get() != '>') Fail(" Missing '>' after Block name");
        break;
    }
    // After the block the lexer resumes in line-start mode, so any text after '>' on the same line
    // is read as if it began a line.
    token = CR;
    NextToken();
}

// ---- Index ---------------------------------------------------------------------

int LibraryIndex::FindModel(const std::string& model) const {
    // Searches only the first count names, by exact case-sensitive match; returns -1 when the name
    // is not found.
    for (std::size_t i = 0; i < names.size() && static_cast<int>(i) < count; ++i)
        if (names[i] == model) return static_cast<int>(i);
    return -1;
}

int LibraryIndex::ModelLength(int i) const {
    if (i < 0 || i >= count) return -1;
    return ends[i] - starts[i];
}

void LibraryIndex::ClearIndex() {
    names.clear();
    count = 0;
}

std::string LibraryIndex::LibraryPath(const std::string& folder) const {
    // A name without a dot gets the folder in front and ".lib" after, joined with no separator:
    // "pll" in "lib/" gives "lib/pll.lib". A name with a dot is used as it is, without the folder.
    if (fileName.find('.') == std::string::npos) return folder + fileName + ".lib";
    return fileName;
}

void LibraryIndex::ScanText(std::string_view text) {
    try {
        // Any exception clears the index before it passes on, so a half-built index is never kept.
        ScanBlocks(text);
    } catch (...) {
        ClearIndex();
        throw;
    }
}

void LibraryIndex::ScanBlocks(std::string_view text) {
    ClearIndex();
    // Both range arrays start with 64 entries and double once count reaches their size: the 65th
    // model grows them to 128.
    starts.dimension(64);
    ends.dimension(64);
    // Offsets are ints, so a longer text is refused before any scanning.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw BadSyntax("Library text too long", 0);
    CharStream stream(text);
    YALibraryParser lex(stream);
    for (;;) {
        if (lex.token == YALibraryParser::END) return;
        lex.SkipEmpty();
        // A library may end in free text or raw blocks after its last model.
        if (lex.token == YALibraryParser::END) return;
        if (lex.token != YALibraryParser::CONTROL || !KeywordEquals(lex.name, modelKeyword))
            throw BadSyntax(qw::CFormat("Line %d: .%s expected", lex.line, "model"), lex.tokenStart);
        // A model's range starts at the '.' of its .model line.
        const int start = lex.tokenStart;
        lex.Advance();
        if (lex.token != YALibraryParser::NAME)
            throw BadSyntax(qw::CFormat("Line %d: missing %s name", lex.line, "model"), lex.tokenStart);
        names.push_back(lex.ExpectName());
        if (count >= starts.Size()) {
            starts.Resize(starts.Size() * 2);
            ends.Resize(ends.Size() * 2);
        }
        starts[count] = start;
        // The name must be alone on its line, though a trailing "//" comment still gives CR.
        if (lex.token != YALibraryParser::CR)
            throw BadSyntax(qw::CFormat("Line %d: <cr> expected following .%s modelname", lex.line, "model"),
                            lex.tokenStart);
        // Body lines are passed over unexamined. The first control line after .model must be
        // .endmodel, so a body cannot hold another control line outside a raw block.
        lex.SkipEmpty();
        if (lex.token != YALibraryParser::CONTROL || !KeywordEquals(lex.name, endKeyword))
            throw BadSyntax(qw::CFormat("Line %d: .%s expected", lex.line, "endmodel"), lex.tokenStart);
        lex.Advance();
        if (lex.token != YALibraryParser::CR)
            throw BadSyntax(qw::CFormat("Line %d: <cr> expected following .%s", lex.line, "endmodel"),
                            lex.tokenStart);
        // Advancing past the CR puts tokenStart at the start of the next line, so the range ends
        // just after the .endmodel line's newline.
        lex.Advance();
        ends[count] = lex.tokenStart;
        lex.SkipCR();
        ++count;
    }
}

// ---- Plain library files -------------------------------------------------------

int YALibraryManager::Open(const std::string& name) {
    // Opening the same name again after a successful scan returns at once, without reading the
    // file.
    if (name == fileName && indexed == 1) return indexed;
    fileName = name;
    BeforeScan();
    indexed = Scan();
    // A failed scan forgets the name, so the next Open of it scans again.
    if (!indexed) fileName.clear();
    return indexed;
}

int YALibraryManager::Reindex() {
    std::string name = fileName;
    // Clearing the name and state forces Open to scan, even for the same file.
    fileName.clear();
    indexed = 0;
    return Open(name);
}

int YALibraryManager::Scan() {
    ClearIndex();
    if (fileName.empty()) return 0;
    // `path` is kept for ReadBlock, which reopens the file through it.
    path = LibraryPath(GetFolder());
    try {
        std::string text;
        try {
            text = qw::ReadFileText(path);
        } catch (const qw::FileError&) {
            // A read failure becomes a LibException, so each kind of error is reported below with
            // its own message.
            throw LibException(1);
        }
        ScanText(text);
        return 1;
    } catch (const BadSyntax& e) {
        GetLibraryReporter().ShowMessage("Error in file: " + path + "\n" + e.message + e.detail);
    } catch (const LibException&) {
        GetLibraryReporter().ShowMessage(qw::CFormat("Unable to open file %s", path.c_str()));
    }
    // Both error paths show one message and return 0 with an empty index.
    ClearIndex();
    return 0;
}

bool YALibraryManager::ReadBlock(int i, std::string& text) const {
    if (i < 0 || i >= count) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reads the model's bytes from starts[i] in binary mode; a failed open or short read returns
    // false and leaves `text` unchanged.
    const int length = ends[i] - starts[i];
    std::string block(static_cast<std::size_t>(length), '\0');
    in.seekg(starts[i]);
    if (!in.read(block.data(), length)) return false;
    text = std::move(block);
    return true;
}

std::uint32_t ModelTextChecksum(std::string_view text) {
    // Leading and trailing blanks are ignored, so texts that differ only in outer whitespace give
    // the same checksum.
    const char* blanks = " \t\n\v\f\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        // An all-blank text is checksummed as empty.
        text = {};
    } else {
        text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    }
    std::uint32_t crc = Crc32(text.size(), text.data());
    // A CRC of 0 is mapped to 1, so the result is never 0.
    return crc == 0 ? 1 : crc;
}
