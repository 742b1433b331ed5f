/*
 * Reads a line-based text source of object templates into the template manager. Each line is split
 * into blank-separated tokens, and the first token picks the statement. Double quotes let a token
 * hold blanks and backslash escapes, and a '#' at the start of a token ends the line. A stack of
 * scopes tracks nesting. "template" opens a top-level object, "entry" opens an entry inside an
 * object, "block" opens a nested object inside a switch entry, and "end" closes the innermost
 * scope. Any other word sets a property of the entry in scope. Errors throw TemplateSourceError
 * with the line number, and objects appended before the error stay in the manager.
 */
#include "elements/template_source.h"

#include "platform/numbers.h"

#include <charconv>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct FlagName {
    const char* name;
    std::uint32_t bit;
};

// FlagBits searches this table in order. A flag word that is not listed may still be given as a
// number.
const FlagName kFlagNames[] = {
    {"integer", ELTemplate::kInteger},
    {"auto-digits", ELTemplate::kAutoDigits},
    {"mark", ELTemplate::kMarkBit},
    {"min-inclusive", ELTemplate::kMinInclusive},
    {"min-exclusive", ELTemplate::kMinExclusive},
    {"max-inclusive", ELTemplate::kMaxInclusive},
    {"max-exclusive", ELTemplate::kMaxExclusive},
    {"smart-exponents", ELTemplate::kSmartExponents},
    {"add-step", ELTemplate::kAddStep},
    {"multiply-step", ELTemplate::kMultiplyStep},
    {"library-default", ELTemplate::kLibraryDefault},
    {"optional", ELTemplate::kOptional},
    {"hidden", ELTemplate::kHidden},
    {"editable", ELTemplate::kEditable},
    {"snap-step", ELTemplate::kSnapStep},
    {"check-icon", ELTemplate::kCheckIcon},
    {"second-icon", ELTemplate::kSecondIcon},
    {"help-icon", ELTemplate::kHelpIcon},
    {"flat-switch", ELTemplate::kFlatSwitch},
};

// The type stored for an entry is its index here plus one, so "double" becomes 1 and "switch"
// becomes 5.
const char* const kTypeNames[] = {"double", "string", "options", "selector", "switch", "format"};

class SourceReader {
public:
    explicit SourceReader(ELObjTemplateManager& manager) : manager_(manager) {}

    void Read(std::string_view text) {
        std::size_t from = 0;
        // Using <= also reads a last line that has no line end. Text "a\n" gives the lines "a" and
        // "", and the empty one is ignored.
        while (from <= text.size()) {
            std::size_t to = text.find('\n', from);
            if (to == std::string_view::npos) to = text.size();
            // The counter is raised before the line is parsed, so errors carry one-based line
            // numbers.
            ++line_;
            Statement(Tokens(text.substr(from, to - from)));
            from = to + 1;
        }
        // Every scope opened in this source must be closed inside the same source.
        if (!scopes_.empty()) Fail("\"end\" missing at the end of the source");
    }

private:
    // Exactly one of the two members is set: an object scope or an entry scope.
    struct Scope {
        ELObjTemplate* object = nullptr; // a template or block scope
        ELTemplate* entry = nullptr;     // an entry scope
    };

    [[noreturn]] void Fail(const std::string& message) const { throw TemplateSourceError(line_, message); }

    std::vector<std::string> Tokens(std::string_view s) const {
        std::vector<std::string> tokens;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
            // '#' only counts as a comment at the start of a token; inside a token it is kept.
            if (i >= s.size() || s[i] == '#') break;
            std::string token;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') {
                // A quote may start in the middle of a token, and its contents join the
                // neighbouring characters: ab"c d"e gives the token `abc de`, and "" gives an
                // empty token.
                if (s[i] != '"') {
                    token.push_back(s[i++]);
                    continue;
                }
                ++i;
                for (;;) {
                    if (i >= s.size()) Fail("unterminated text");
                    char c = s[i++];
                    if (c == '"') break;
                    // A backslash takes the next character literally, so \" puts a quote into the
                    // text.
                    if (c == '\\' && i < s.size()) c = s[i++];
                    token.push_back(c);
                }
            }
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

    double Number(const std::string& s) const {
        double v = 0;
        if (!qw::ParseDoubleExact(s, v)) Fail("not a number: " + s);
        return v;
    }

    // Accepts an optional '-' and a 0x prefix, for example "-0x10" gives -16. "0x" on its own is
    // read in base 10 and fails. The whole token must be used, and the range is checked after the
    // sign is applied.
    std::int64_t Integer(const std::string& s, std::int64_t low, std::int64_t high) const {
        std::string_view v = s;
        bool negative = !v.empty() && v[0] == '-';
        if (negative) v.remove_prefix(1);
        int base = 10;
        if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
            base = 16;
            v.remove_prefix(2);
        }
        std::int64_t n = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), n, base);
        if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) Fail("not an integer: " + s);
        if (negative) n = -n;
        if (n < low || n > high) Fail("integer out of range: " + s);
        return n;
    }

    std::int32_t Int32(const std::string& s) const {
        return static_cast<std::int32_t>(
            Integer(s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
    // For example "-1" and "0xFFFFFFFF" both give all 32 bits set, while "0x100000000" is out of
    // range.
    std::uint32_t Bits(const std::string& s) const {
        // Masks may be written as signed or unsigned 32-bit numbers.
        return static_cast<std::uint32_t>(
            Integer(s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max()));
    }

    // The count includes the statement word itself: "seed name value" is three tokens.
    void Arity(const std::vector<std::string>& t, std::size_t low, std::size_t high) const {
        if (t.size() < low || t.size() > high) Fail("wrong number of values for \"" + t[0] + "\"");
    }

    // Null when the innermost scope is an entry, so an entry cannot open directly inside another
    // entry.
    ELObjTemplate* ObjectScope() const { return scopes_.empty() ? nullptr : scopes_.back().object; }
    ELTemplate* EntryScope() const { return scopes_.empty() ? nullptr : scopes_.back().entry; }

    // "key" and "reserved" after a template's or block's name.
    void ObjectOptions(ELObjTemplate& t, const std::vector<std::string>& tokens, std::size_t from) const {
        // Options come in word-value pairs. A word without a value fails, and a later pair
        // overrides an earlier one.
        for (std::size_t i = from; i < tokens.size(); i += 2) {
            if (i + 1 >= tokens.size()) Fail("value missing after \"" + tokens[i] + "\"");
            if (tokens[i] == "key") {
                t.key = Int32(tokens[i + 1]);
            } else if (tokens[i] == "reserved") {
                t.reservedInt = Int32(tokens[i + 1]);
            } else {
                Fail("unknown word \"" + tokens[i] + "\"");
            }
        }
    }

    void Statement(const std::vector<std::string>& t) {
        if (t.empty()) return;
        const std::string& word = t[0];
        if (word == "end") {
            Arity(t, 1, 1);
            if (scopes_.empty()) Fail("\"end\" without an open template, entry or block");
            scopes_.pop_back();
            return;
        }
        if (word == "template") {
            // Templates open only at the top level; blocks are the way to nest objects.
            if (!scopes_.empty()) Fail("\"template\" inside another template");
            if (t.size() < 2) Fail("template name missing");
            // A template that an earlier source (or statement) opened goes on
            // with more entries: each area of the program adds the fields it
            // reads to a library kind that several areas share.
            if (ELObjTemplate* open = manager_.Find(t[1])) {
                ObjectOptions(*open, t, 2);
                scopes_.push_back({open, nullptr});
                return;
            }
            auto object = std::make_unique<ELObjTemplate>();
            object->name = t[1];
            ObjectOptions(*object, t, 2);
            ELObjTemplate* raw = object.get();
            // The manager takes ownership; the raw pointer is kept only as the scope's target.
            manager_.Append(object.release());
            scopes_.push_back({raw, nullptr});
            return;
        }
        if (word == "seed") {
            ELObjTemplate* object = ObjectScope();
            if (!object) Fail("\"seed\" outside a template");
            Arity(t, 3, 3);
            // Each seed grows the list by one. A repeated name is appended again, not replaced.
            int n = object->seeds.Size();
            object->seeds.Resize(n + 1);
            object->seeds[n].name = t[1];
            object->seeds[n].value = Number(t[2]);
            return;
        }
        if (word == "entry") {
            ELObjTemplate* object = ObjectScope();
            if (!object) Fail("\"entry\" outside a template or block");
            Arity(t, 3, 3);
            auto entry = std::make_unique<ELTemplate>();
            // -1 stays only when no type name matches, and that is rejected below.
            entry->type = -1;
            for (int i = 0; i < 6; ++i)
                if (t[1] == kTypeNames[i]) entry->type = i + 1;
            if (entry->type < 0) Fail("unknown entry type \"" + t[1] + "\"");
            entry->name = t[2];
            ELTemplate* raw = entry.get();
            object->AppendEntry(entry.release());
            scopes_.push_back({nullptr, raw});
            return;
        }
        if (word == "block") {
            ELTemplate* entry = EntryScope();
            // Blocks must sit directly in a switch entry's scope; a block inside a block's object
            // scope fails here.
            if (!entry || entry->type != ELTemplate::Switch) Fail("\"block\" outside a switch entry");
            if (t.size() < 2) Fail("block key missing");
            auto block = std::make_unique<ELObjTemplate>();
            block->key = Int32(t[1]);
            std::size_t from = 2;
            // The third token is the block name unless it is an option word, so the name may be
            // left out: "block 2 reserved 7" gives an unnamed block.
            if (t.size() > 2 && t[2] != "key" && t[2] != "reserved") block->name = t[from++];
            ObjectOptions(*block, t, from);
            // The block list is created when the first block arrives, so a switch with no blocks
            // keeps a null list.
            if (!entry->blocks) entry->blocks = std::make_unique<SimpleNameList<ELObjTemplate>>();
            ELObjTemplate* raw = block.get();
            entry->blocks->Append(block.release());
            scopes_.push_back({raw, nullptr});
            return;
        }
        // Any other word is a property of the innermost entry. Inside a template or block scope
        // there is no entry, so the word fails.
        ELTemplate* entry = EntryScope();
        if (!entry) Fail("unknown word \"" + word + "\" outside an entry");
        EntryProperty(*entry, t);
    }

    void EntryProperty(ELTemplate& e, const std::vector<std::string>& t) {
        const std::string& word = t[0];
        struct TextProperty {
            const char* word;
            std::string ELTemplate::*field;
        };
        // Each text property takes exactly one value, and a repeated property overwrites the
        // earlier one.
        static const TextProperty texts[] = {
            {"library", &ELTemplate::libraryName}, {"label", &ELTemplate::label},
            {"units", &ELTemplate::units},         {"tip", &ELTemplate::tipText},
            {"icon-tip", &ELTemplate::iconTip},    {"default-text", &ELTemplate::defaultText},
        };
        for (const TextProperty& p : texts) {
            if (word != p.word) continue;
            Arity(t, 2, 2);
            e.*p.field = t[1];
            return;
        }
        struct NumberProperty {
            const char* word;
            double ELTemplate::*field;
        };
        static const NumberProperty numbers[] = {
            {"default", &ELTemplate::defaultValue},
            {"step", &ELTemplate::step},
            {"min", &ELTemplate::minimum},
            {"max", &ELTemplate::maximum},
        };
        for (const NumberProperty& p : numbers) {
            if (word != p.word) continue;
            Arity(t, 2, 2);
            e.*p.field = Number(t[1]);
            return;
        }
        if (word == "flags") {
            // Up to 63 flag words may follow. They are ORed into the existing bits, so several
            // "flags" lines add up and never clear a bit.
            Arity(t, 2, 64);
            for (std::size_t i = 1; i < t.size(); ++i) e.flags |= FlagBits(t[i]);
            return;
        }
        if (word == "help" || word == "reserved" || word == "layout") {
            Arity(t, 2, 2);
            // These three properties are signed 32-bit integers; the masks below go through Bits.
            std::int32_t v = Int32(t[1]);
            (word == "help" ? e.helpId : word == "reserved" ? e.reservedInt : e.layoutStep) = v;
            return;
        }
        if (word == "option-mask" || word == "format" || word == "task-mask" || word == "expand-mask") {
            Arity(t, 2, 2);
            std::uint32_t v = Bits(t[1]);
            (word == "option-mask" ? e.optionMask
             : word == "format"    ? e.format
             : word == "task-mask" ? e.taskMask
                                   : e.expandMask) = v;
            return;
        }
        if (word == "option") {
            auto option = std::make_unique<ELOption>();
            // No count is checked: a bare "option" appends an option with default members. Options
            // are kept in source order.
            for (std::size_t i = 1; i < t.size(); ++i) {
                // The split is at the first '=', so the value may hold more: text=a=b gives the
                // key text and the value a=b.
                auto [key, value] = KeyValue(t[i]);
                if (key == "bit") {
                    option->bit = Bits(value);
                } else if (key == "value") {
                    option->value = Int32(value);
                } else if (key == "text") {
                    option->text = value;
                } else if (key == "description") {
                    option->description = value;
                } else {
                    Fail("unknown option key \"" + key + "\"");
                }
            }
            e.options.Append(option.release());
            return;
        }
        if (word == "selection") {
            // Works like "option". Every token is key=value, and unknown keys fail.
            auto selection = std::make_unique<ELSelection>();
            for (std::size_t i = 1; i < t.size(); ++i) {
                auto [key, value] = KeyValue(t[i]);
                if (key == "id") {
                    selection->id = Int32(value);
                } else if (key == "order") {
                    selection->order = Int32(value);
                } else if (key == "text") {
                    selection->text = value;
                } else if (key == "requires") {
                    selection->requiredNames = value;
                } else if (key == "excludes") {
                    selection->excludedNames = value;
                } else if (key == "reserved-a") {
                    selection->reservedA = Int32(value);
                } else if (key == "reserved-b") {
                    selection->reservedB = Int32(value);
                } else {
                    Fail("unknown selection key \"" + key + "\"");
                }
            }
            e.selections.Append(selection.release());
            return;
        }
        Fail("unknown entry property \"" + word + "\"");
    }

    std::pair<std::string, std::string> KeyValue(const std::string& token) const {
        std::size_t eq = token.find('=');
        if (eq == std::string::npos) Fail("key=value expected, found \"" + token + "\"");
        return {token.substr(0, eq), token.substr(eq + 1)};
    }

    std::uint32_t FlagBits(const std::string& word) const {
        for (const FlagName& f : kFlagNames)
            if (word == f.name) return f.bit;
        // A word that starts with a digit is read as a mask, such as "64" or "0x40". A negative
        // number starts with '-', so it fails as an unknown flag.
        if (!word.empty() && (word[0] >= '0' && word[0] <= '9')) return Bits(word);
        Fail("unknown flag \"" + word + "\"");
    }

    ELObjTemplateManager& manager_;
    std::vector<Scope> scopes_;
    int line_ = 0;
};

} // namespace

// Each call gets a new reader, so line numbers and scopes start afresh. Templates are still shared
// across calls through the manager, so a later source can reopen one.
void ReadTemplateSource(std::string_view text, ELObjTemplateManager& manager) {
    SourceReader(manager).Read(text);
}
