// The parser half of SymbolParser: evaluates statements while reading them.

#include "elements/symbol_parser.h"

#include "platform/numbers.h"

#include <cmath>
#include <functional>

namespace {

// Appended to every range error; its trailing space separates it from further text.
const char kRangeSyntax[] = "{start:inc:stop[;default]} ";

// Restores a flag or counter when a construct ends, also by an exception.
template <class T>
class ScopedValue {
public:
    // Saves the old value before setting the new one. The destructor puts it back, including when
    // Fail unwinds through nested constructs.
    ScopedValue(T& target, T value) : target_(target), saved_(target) { target_ = value; }
    ~ScopedValue() { target_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& target_;
    T saved_;
};

} // namespace

// token starts as TOKEN_CR, the state NextToken treats as the start of a line. The element buffer
// starts at 64 entries and grows in StoreElement.
SymbolParser::SymbolParser(CharStream& input) : stream(input), elementBuffer(64), symbols(1), functions(15) {
    colonAllowed = false;
    token = TOKEN_CR;
    Advance(false);
}

SymbolParser::~SymbolParser() = default;

// ---- Statements and expressions ----------------------------------------------

void SymbolParser::ParseStatements() {
    // Skips the control token that opened this section. It stops at the next control token or END
    // and leaves that token current for the caller.
    if (token == TOKEN_CONTROL) Advance(false);
    for (;;) {
        if (token == ';' || token == TOKEN_CR) {
            Advance(false);
            continue;
        }
        if (token == TOKEN_END || token == TOKEN_CONTROL) return;
        // A statement is an expression whose value is dropped. Assignments take effect inside
        // NamePrimary.
        Expression();
    }
}

double SymbolParser::Expression() {
    // A '<' at the start of an expression defines a block, which evaluates to 0.
    if (token == '<') return BlockDefinition();
    double value = Term();
    // '+' and '-' bind loosest, then '*' and '/', then '^'. All of them are applied left to right,
    // so "8-2-1" gives 5.
    while (token == '+' || token == '-') {
        int op = token;
        Advance(false);
        double rhs = Term();
        value = op == '+' ? value + rhs : value - rhs;
    }
    return value;
}

double SymbolParser::Term() {
    double value = Power();
    while (token == '*' || token == '/') {
        int op = token;
        Advance(false);
        double rhs = Power();
        if (op == '*') {
            value *= rhs;
        } else {
            // Only an exact zero divisor fails.
            if (rhs == 0.0) Fail("Divide by zero");
            value /= rhs;
        }
    }
    return value;
}

double SymbolParser::Power() {
    double base = Primary();
    while (token == '^') {
        Advance(false);
        // The check also rejects NaN. The exponent is a Primary, not a Power, so "2^3^2" is
        // (2^3)^2 = 64, and "2^-1" gives 0.5 through the unary minus.
        if (!(base > 0.0)) Fail("power of negative or zero");
        double exponent = Primary();
        base = std::pow(base, exponent);
    }
    return base;
}

double SymbolParser::Primary() {
    // Each Primary adds one level, so "((1))" uses three. The counter drops back on return or on
    // an exception.
    if (nesting_ >= kMaxNesting) Fail("Syntax error - expression nested too deeply");
    ScopedValue<int> nesting(nesting_, nesting_ + 1);
    double value = 0.0;
    switch (token) {
    case TOKEN_NUMBER:
        value = number;
        Advance(false);
        return value;
    case TOKEN_INTEGER:
        value = integer;
        Advance(false);
        return value;
    // Fail throws, so this case never falls into '('.
    case TOKEN_END:
        // An expression cut off by the end of the model (such as "a =" on its
        // last line) is an error, not a silent value.
        Fail("Bad syntax - value missing at end of model");
    case '(':
        Advance(false);
        value = Expression();
        if (token != ')') Fail(" ) expected");
        Advance(false);
        return value;
    case '+':
        Advance(false);
        return Primary();
    // The sign binds tighter than '^'. "-2^2" therefore raises -2 and fails as a power of a
    // negative number.
    case '-':
        Advance(false);
        return -Primary();
    case TOKEN_NAME:
        return NamePrimary();
    default:
        Fail("Bad syntax - primary expected");
    }
}

// Copies the name before Advance replaces text. What follows the name selects the action: '('
// calls a function, '.' handles dim, '[' takes an element, '=' assigns, and anything else reads
// the value.
double SymbolParser::NamePrimary() {
    const std::string name = text;
    Advance(false);

    if (token == '(') {
        FunctionName* f = functions.Find(name);
        if (!f) Fail("Undefined Function - ", name);
        // Primary parses the whole parenthesised argument, so "f(4+5)" passes 9 to f.
        return f->function(Primary());
    }

    if (token == '.') {
        Advance(false);
        if (token != TOKEN_NAME || text != "dim") Fail("Undefined property of - ", name);
        Advance(false);
        if (token == '=') {
            Advance(false);
            // The count must be an integer literal no larger than kMaxArrayDimension. If the name
            // already exists, whatever its kind, nothing changes but the count is still returned.
            if (token != TOKEN_INTEGER || integer > kMaxArrayDimension) Fail("bad .dim for ", name);
            int count = integer;
            if (!symbols.Find(name)) {
                auto array = std::make_unique<ArraySymbol>(name);
                array->SetDimension(count);
                symbols.Add(array.release());
            }
            Advance(false);
            return count;
        }
        Symbol* s = symbols.Find(name);
        if (!s || s->GetType() != Symbol::Array) Fail("Undefined property of - ", name);
        return static_cast<ArraySymbol*>(s)->count;
    }

    if (token == '[') {
        Advance(false);
        // The subscript must be an integer literal, so "a[i]" fails. A literal cannot be negative,
        // since '-' lexes as its own token.
        if (token != TOKEN_INTEGER) Fail("Bad index for - ", name);
        const int index = integer;
        auto findArray = [this, &name]() -> ArraySymbol* {
            Symbol* s = symbols.Find(name);
            return s && s->GetType() == Symbol::Array ? static_cast<ArraySymbol*>(s) : nullptr;
        };
        ArraySymbol* array = findArray();
        if (!array) Fail("Dimension array before using subscripts - ", name);
        Advance(false);
        if (token != ']') Fail("missing ']' for - ", name);
        Advance(false);
        if (token == '=') {
            // A store outside the array would be lost; it is an error instead.
            if (index >= array->count) Fail("Array index out of range for - ", name);
            double value = 0.0;
            // The right side may replace or remove symbols, the array included,
            // so the element and the array are looked up again afterwards.
            std::unique_ptr<Symbol> fresh = RightSide(
                name, [&]() -> Symbol* { return findArray() ? findArray()->GetItem(index) : nullptr; },
                value);
            if (fresh) {
                array = findArray();
                if (!array) Fail("Dimension array before using subscripts - ", name);
                if (index >= array->count) Fail("Array index out of range for - ", name);
                value = fresh->value;
                // The old element is removed before the new symbol goes into its slot.
                array->RemoveItem(index);
                array->SetItem(index, fresh);
            }
            return value;
        }
        Symbol* element = array->GetItem(index);
        if (!element) Fail("Undefined array element of - ", name);
        return element->value;
    }

    if (token == '=') {
        double value = 0.0;
        std::unique_ptr<Symbol> fresh = RightSide(
            name, [&]() { return symbols.Find(name); }, value);
        // A string or vector replaces any existing symbol of that name, deleting the old one. A
        // number is written into the existing symbol's value, and the symbol keeps its object and
        // flags.
        if (fresh) {
            value = fresh->value;
            if (Symbol* old = symbols.Find(name)) {
                symbols.Remove(old);
                delete old;
            }
            symbols.Add(fresh.release());
        }
        return value;
    }

    Symbol* s = symbols.Find(name);
    // Reading an undefined name fails rather than yielding 0.
    if (!s) Fail("Undefined Symbol - ", name);
    return s->value;
}

std::unique_ptr<Symbol> SymbolParser::RightSide(const std::string& name,
                                                const std::function<Symbol*()>& existing, double& value) {
    // Called with '=' current. It returns a new symbol, or null when an existing symbol was
    // updated in place, and sets `value` to the result of the statement.
    Advance(false);
    if (token == TOKEN_STRING) {
        auto s = std::make_unique<StringSymbol>(name, text);
        Advance(false);
        // A string assignment evaluates to 0.
        value = 0.0;
        return s;
    }
    if (token == '{') {
        // A vector cannot reuse a name that is already defined.
        if (existing()) Fail("Vector Name already used: ", name);
        // A literal inside an element of another would share its element
        // buffer; such text is refused.
        if (vectorDepth_ > 0) Fail("Vector definition inside a vector for - ", name);
        ScopedValue<int> depth(vectorDepth_, vectorDepth_ + 1);
        Advance(true);
        // The first token inside the braces decides the kind: a string gives a string vector, and
        // anything else a numeric one.
        std::unique_ptr<Symbol> s = token == TOKEN_STRING ? StringVector(name) : NumberVector(name);
        value = s->value;
        return s;
    }
    // Evaluated before the lookup, so a symbol created inside the expression is found and updated
    // rather than duplicated.
    value = Expression();
    if (Symbol* s = existing()) {
        s->value = value;
        return nullptr;
    }
    return std::make_unique<Symbol>(name, value);
}

void SymbolParser::StoreElement(int index, double value) {
    // Indices arrive one after another, so a single doubling always makes room. For example, at
    // size 64 index 64 resizes the buffer to 128.
    if (index >= elementBuffer.Size()) elementBuffer.Resize(elementBuffer.Size() * 2);
    elementBuffer[index] = value;
}

std::unique_ptr<Symbol> SymbolParser::NumberVector(const std::string& name) {
    // Lets ':' lex for the range form until the vector ends. The accepted forms are {}, {a, b},
    // {a, b; default}, {start:inc:stop} and {start:inc:stop; default}.
    ScopedValue<bool> colon(colonAllowed, true);
    auto vector = std::make_unique<VectorSymbol>(name);
    int count = 0;
    auto readDefault = [&] {
        Advance(true);
        vector->value = Expression();
        vector->hasDefault = true;
        SkipCR();
        if (token != '}') Fail("Missing '}' after default value ");
        Advance(false);
    };

    if (token == '}') {
        Advance(false);
    } else {
        StoreElement(count++, Expression());
        SkipCR();
        for (bool done = false; !done;) {
            switch (token) {
            case '}':
                Advance(false);
                done = true;
                break;
            case ':': {
                // A range replaces the list, so it may follow only one element.
                if (count != 1) Fail(std::string("Bad array syntax ") + kRangeSyntax);
                double start = elementBuffer[0];
                Advance(true);
                double inc = Expression();
                SkipCR();
                if (inc == 0.0) Fail(std::string("Zero 'inc' value in array syntax ") + kRangeSyntax);
                if (token != ':') Fail(std::string("Bad array syntax ") + kRangeSyntax);
                Advance(true);
                double stop = Expression();
                SkipCR();
                // Rounds the step count to the nearest whole step. For {0:0.5:2}: 4 + 1.5 gives 5
                // entries, 0 to 2. For {0:1:2.6}: 2.6 + 1.5 gives 4 entries, 0 to 3. For {5:-1:3}:
                // 2 + 1.5 gives 3 entries, 5 to 3. An increment pointing away from stop gives n <
                // 2.
                double n = std::floor((stop - start) / inc + 1.5);
                // Written negated so that a NaN count fails too.
                if (!(n <= kMaxRangeEntries))
                    Fail(std::string("> 200 entries in array syntax ") + kRangeSyntax);
                if (n < 2) Fail(std::string("< 2 entries in array syntax ") + kRangeSyntax);
                count = 0;
                // Each entry is start + k*inc, computed afresh, so rounding errors do not
                // accumulate along the range.
                for (int k = 0; k < static_cast<int>(n); ++k) StoreElement(count++, start + k * inc);
                if (token == ';') {
                    readDefault();
                } else if (token == '}') {
                    Advance(false);
                } else {
                    Fail("Missing '}' after array definition");
                }
                done = true;
                break;
            }
            case ';':
                readDefault();
                done = true;
                break;
            // Fail throws, so this case never falls into ','.
            case TOKEN_END:
                Fail("Missing '}' ");
            case ',':
                Advance(true);
                StoreElement(count++, Expression());
                SkipCR();
                break;
            default:
                Fail("Missing ',' ");
            }
        }
    }
    // The shared buffer is copied into storage of exactly count entries. This sharing is why a
    // vector literal inside another is refused.
    vector->elements.dimension(count);
    for (int i = 0; i < count; ++i) vector->elements[i] = elementBuffer[i];
    vector->count = count;
    return vector;
}

// Called with the first string current. Every element and the optional default after ';' must be
// string literals.
std::unique_ptr<Symbol> SymbolParser::StringVector(const std::string& name) {
    auto vector = std::make_unique<VectorOfStringsSymbol>(name);
    std::vector<std::string> texts;
    for (;;) {
        texts.push_back(text);
        Advance(true);
        if (token == '}') {
            Advance(false);
            break;
        }
        if (token == ',') {
            Advance(true);
            if (token != TOKEN_STRING) Fail("all elements must be strings ");
            continue;
        }
        if (token == ';') {
            Advance(true);
            if (token != TOKEN_STRING) Fail("default element must be string ");
            vector->defaultText = text;
            Advance(true);
            if (token != '}') Fail("Missing '}' after default value ");
            Advance(false);
            break;
        }
        if (token == TOKEN_END) Fail("Missing '}' ");
        Fail("Missing ',' ");
    }
    vector->count = static_cast<int>(texts.size());
    vector->elements.dimension(vector->count);
    for (int i = 0; i < vector->count; ++i)
        vector->elements[i] = std::move(texts[static_cast<std::size_t>(i)]);
    return vector;
}

// Accepts "<name> ... </name>" or "<name:parent> ... </name>". The stored text is the parent's
// text followed by the block's own text, copied when the block is defined.
double SymbolParser::BlockDefinition() {
    std::string name;
    std::string parentText;
    {
        ScopedValue<bool> colon(colonAllowed, true);
        Advance(false);
        if (token != TOKEN_NAME) Fail(" Block name expected");
        name = text;
        Advance(false);
        if (token == ':') {
            Advance(false);
            if (token != TOKEN_NAME) Fail(" Inherited Block name expected");
            const std::string* parent = GetBlockText(text);
            if (!parent) Fail(" Missing Inherited Block definition");
            parentText = *parent;
            Advance(false);
        }
        if (token != '>') Fail(" Missing '>' after Block name");
    }

    // The block's own text is read raw up to its closing tag; closing tags of
    // other names belong to the text.
    const std::size_t textStart = stream.Tell();
    std::string ownText;
    for (;;) {
        const std::size_t here = stream.Tell();
        int c = stream.Get();
        if (c == CharStream::kEnd) Fail(qw::CFormat(" Missing end of block for <%s> ", name.c_str()));
        // Only "</" starts a tag check. The name after it is read by the lexer, so blanks before
        // it are allowed.
        if (c != '<' || stream.Peek() != '/') continue;
        stream.Get();
        if (NextToken(false) != TOKEN_NAME) Fail(" Block name expected after '</'");
        // A closing tag of another name stays in the text, and scanning resumes after that name.
        // The first closing tag with the block's own name ends it.
        if (text != name) continue;
        // The text ends just before the '<' of the closing tag.
        ownText.assign(stream.Text().substr(textStart, here - textStart));
        if (NextToken(false) != '>') Fail(" Missing '>' after Block name");
        break;
    }

    // If the name is already taken, whatever its kind, the new block is dropped and the earlier
    // symbol stays.
    if (!symbols.Find(name)) symbols.Add(new BlockSymbol(name, parentText + ownText));
    Advance(false);
    return 0.0;
}

// ---- Queries -----------------------------------------------------------------

double SymbolParser::GetNumber(const std::string& name) {
    Symbol* s = symbols.Find(name);
    // Unlike the Primary path, the message says where parsing stood when the lookup failed.
    if (!s) Fail(qw::CFormat("Undefined symbol \"%s\" at %s", name.c_str(), DescribePosition().c_str()));
    return s->value;
}

double SymbolParser::GetNumberOrDefault(const std::string& name, double def) {
    if (Symbol* s = symbols.Find(name)) return s->value;
    // A missing name is defined with the default, so later lookups return the same value.
    symbols.Add(new Symbol(name, def));
    return def;
}

bool SymbolParser::IsVector(const std::string& name) const {
    Symbol* s = symbols.Find(name);
    return s && s->GetType() == Symbol::NumberVector;
}

int SymbolParser::GetVectorElement(const std::string& name, Vector<double>& out) const {
    Symbol* s = symbols.Find(name);
    if (!s) Fail("Undefined Symbol: ", name);
    if (s->GetType() != Symbol::NumberVector) throw BadSyntax(name, tokenPosition, " should be vector");
    return s->GetVector(out);
}

bool SymbolParser::IsString(const std::string& name) const {
    Symbol* s = symbols.Find(name);
    if (!s) Fail("Undefined Symbol: ", name);
    return s->GetType() == Symbol::String;
}

std::string SymbolParser::GetString(const std::string& name) const {
    Symbol* s = symbols.Find(name);
    if (!s) Fail("Undefined Symbol: ", name);
    if (s->GetType() != Symbol::String) throw BadSyntax(name, tokenPosition, " should be string");
    return static_cast<StringSymbol*>(s)->text;
}

int SymbolParser::GetTuningBands(Vector<std::string>& out) const {
    Symbol* s = symbols.Find("TuningBands");
    // A missing TuningBands, or one that is not a string vector, gives 0 entries rather than an
    // error.
    if (!s || s->GetType() != Symbol::StringVector) return 0;
    return static_cast<VectorOfStringsSymbol*>(s)->GetStrings(out);
}

Symbol* SymbolParser::GetTuningTableItem(int i) const {
    Symbol* s = symbols.Find("TuningTable");
    // The same rule applies to TuningTable: absence or the wrong kind gives null, and 0 from
    // GetTuningTableSize.
    if (!s || s->GetType() != Symbol::Array) return nullptr;
    return static_cast<ArraySymbol*>(s)->GetItem(i);
}

int SymbolParser::GetTuningTableSize() const {
    Symbol* s = symbols.Find("TuningTable");
    if (!s || s->GetType() != Symbol::Array) return 0;
    return static_cast<ArraySymbol*>(s)->count;
}

bool SymbolParser::DefineNumber(const std::string& name, bool predefined, double value) {
    // Never overwrites an existing symbol; it reports false when the name is taken. The predefined
    // flag keeps the symbol out of ListUnusedSymbols.
    if (symbols.Find(name)) return false;
    auto s = new Symbol(name, value);
    if (predefined) s->flags |= Symbol::kPredefined;
    symbols.Add(s);
    return true;
}

bool SymbolParser::DefineString(const std::string& name, const std::string& value) {
    if (symbols.Find(name)) return false;
    auto s = new StringSymbol(name, value);
    // Strings defined from outside are always marked predefined.
    s->flags |= Symbol::kPredefined;
    symbols.Add(s);
    return true;
}

const std::string* SymbolParser::GetBlockText(const std::string& name) const {
    Symbol* s = symbols.Find(name);
    if (!s || s->GetType() != Symbol::Block) return nullptr;
    return &static_cast<BlockSymbol*>(s)->text;
}

void SymbolParser::ClearUsedMarks() {
    // Clears kUsed on every symbol, so that ListUnusedSymbols reflects only later uses.
    for (Symbol* s = symbols.First(); s; s = symbols.Next(s)) s->flags &= ~Symbol::kUsed;
}

bool SymbolParser::ListUnusedSymbols(std::vector<std::string>& out) const {
    out.clear();
    for (Symbol* s = symbols.First(); s; s = symbols.Next(s))
        if ((s->flags & (Symbol::kUsed | Symbol::kPredefined)) == 0) out.push_back(s->name);
    return !out.empty();
}
