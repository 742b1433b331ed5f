/*
 * Turns one library model block into field values: ParseModel runs the block's statements through
 * a SymbolParser, then the template links let each typed field, LibDouble or LibString, take the
 * symbol of its own name and mark it used, and every symbol left unmarked is reported. Fields
 * clear their state flags before each read, so one object can parse one text after another. Errors
 * are collected as text instead of being thrown past ParseModel. The getters read the fields back
 * later and refuse undefined fields; the single-value getters also refuse vector fields.
 */
#include "elements/library_object.h"

#include "elements/object_templates.h"
#include "elements/symbol_parser.h"
#include "platform/numbers.h"

#include <cmath>

namespace {

// %.15g keeps up to 15 significant digits, so 0.1 prints as 0.1 and 1e20 as 1e+20.
std::string Num(double v) {
    return qw::CFormat("%.15g", v);
}

const char kRule[] = "---------------------------------------\n"; // 39 dashes

// The bits of a number taken as an integer; false when it cannot be one.
bool AsBits(double v, std::uint32_t& bits) {
    // The number is truncated toward zero first, so 5.7 gives 5 and -0.5 gives 0. The negated
    // range test also refuses NaN, because every compare with NaN is false.
    double t = std::trunc(v);
    if (!(t >= 0.0 && t <= 4294967295.0)) return false;
    bits = static_cast<std::uint32_t>(t);
    return true;
}

// A field's values as a list: its vector, or its single value as a list of
// one. Returns the count.
template <class T>
int ValuesAsList(std::uint32_t fieldFlags, const Vector<T>& vector, const T& single, Vector<T>& out) {
    // With kVector set, the single value is ignored even when it holds a vector default: values
    // {1, 2} with default 3 give the list {1, 2} and the count 2.
    if (fieldFlags & LibVariable::kVector) {
        out = vector;
        return out.Size();
    }
    out.dimension(1);
    out[0] = single;
    return 1;
}

} // namespace

// ---- Fields -------------------------------------------------------------------

void LibVariable::SetTemplate(ELTemplate* newEntry) {
    // Setting the same entry again does not rerun OnTemplateSet, and clearing to null stores null
    // without calling it.
    if (newEntry == entry) return;
    entry = newEntry;
    if (entry) OnTemplateSet();
}

Symbol* LibVariable::FindSymbol(SymbolParser& parser) const {
    return parser.symbols.Find(name);
}

bool LibVariable::TakeDefaultForMissing(std::string& errors) {
    // The template's default stands in for a missing symbol, so that it can be
    // read like a value that the model wrote.
    if (entry->flags & ELTemplate::kLibraryDefault) {
        fieldFlags |= kDefaultUsed;
        return true;
    }
    // Without a library default the field is undefined. An optional entry leaves it undefined
    // silently, so ReadFromParser still succeeds because no error was added.
    fieldFlags |= kUndefined;
    if (!(entry->flags & ELTemplate::kOptional))
        errors += qw::CFormat("Symbol \"%s\" must be defined\n", name.c_str());
    return false;
}

void LibVariable::RefuseSymbolType(std::string& errors, const char* wanted) {
    fieldFlags |= kUndefined;
    errors += qw::CFormat("Symbol \"%s\" must be %s\n", name.c_str(), wanted);
}

void LibVariable::DumpHead(std::ostream& out, const char* kind) const {
    out << kind << ": " << name << " (" << (entry ? entry->GetTypeName() : std::string("no template"))
        << ") flags " << fieldFlags << " = ";
}

int LibDouble::GetNumber(double& out) const {
    out = value;
    return 1;
}

void LibDouble::Dump(std::ostream& out) const {
    DumpHead(out, "LibDouble");
    if (fieldFlags & kVector) {
        out << "{";
        for (int i = 0; i < values.Size(); ++i) out << (i ? ", " : "") << Num(values[i]);
        out << "}";
        if (fieldFlags & kVectorDefault) out << " default " << Num(value);
    } else {
        out << Num(value);
    }
    out << "\n";
}

void LibDouble::WriteModelText(std::ostream& out) const {
    out << name << " = ";
    if (fieldFlags & kVector) {
        out << "{";
        for (int i = 0; i < values.Size(); ++i) out << (i ? ", " : "") << Num(values[i]);
        if (fieldFlags & kVectorDefault) out << "; " << Num(value);
        out << "}\n";
    } else {
        out << Num(value) << "\n";
    }
}

bool LibDouble::ReadFromParser(SymbolParser& parser, std::string& errors) {
    // Only the state flags are reset; value and values keep the previous model's contents, so a
    // missing symbol without a default leaves the old value behind kUndefined.
    fieldFlags &= ~(kDefaultUsed | kVector | kVectorDefault | kUndefined);
    if (!entry) return true;
    // Success means that this call added nothing to errors; text that earlier fields put there
    // does not count.
    const std::size_t before = errors.size();
    Symbol* s = FindSymbol(parser);
    switch (entry->type) {
    case ELTemplate::Double:
        if (!s) {
            if (TakeDefaultForMissing(errors)) value = entry->defaultValue;
        } else if (s->GetType() == Symbol::Number) {
            value = s->value;
            s->flags |= Symbol::kUsed;
        } else if (s->GetType() == Symbol::NumberVector) {
            auto* v = static_cast<VectorSymbol*>(s);
            v->GetVector(values);
            s->flags |= Symbol::kUsed;
            fieldFlags |= kVector;
            if (v->hasDefault) {
                fieldFlags |= kVectorDefault;
                value = v->value;
            }
        } else {
            RefuseSymbolType(errors, "NUMBER");
        }
        break;
    // The number is kept even when it selects unknown options; only an error is added. With
    // optionMask 0x5, the value 6 gives 6 & ~5 = 2, which is reported, and -1 or 2^32 fail AsBits
    // and are reported too.
    case ELTemplate::Options:
        if (!s) {
            if (TakeDefaultForMissing(errors)) value = entry->defaultValue;
        } else if (s->GetType() == Symbol::Number) {
            value = s->value;
            s->flags |= Symbol::kUsed;
            std::uint32_t bits = 0;
            if (!AsBits(value, bits) || (bits & ~entry->optionMask) != 0)
                errors += qw::CFormat("Symbol \"%s\" has unknown options selected\n", name.c_str());
        } else {
            RefuseSymbolType(errors, "NUMBER");
        }
        break;
    case ELTemplate::Selector: {
        // The selections are tried by rank 1, 2, 3 ... while a selection of the
        // next rank exists.
        bool found = false;
        // Ranks are tried in rising order and the search stops at the first rank that no selection
        // has, so with ranks 1, 2 and 4 the rank-4 selection is never tried. Within a rank only
        // the first selection in the list counts, and the symbol named like the field is never
        // looked up.
        for (int order = 1; !found; ++order) {
            ELSelection* ranked = nullptr;
            for (ELSelection* sel = entry->selections.head; sel && !ranked; sel = sel->next)
                if (sel->order == order) ranked = sel;
            if (!ranked) break;
            if (ranked->CheckNames(parser.symbols)) {
                value = ranked->id;
                found = true;
            }
        }
        if (!found) {
            fieldFlags |= kUndefined;
            errors +=
                qw::CFormat("Unable to determine value of \"%s\" from defined parameters\n", name.c_str());
        }
        break;
    }
    // Other entry types leave the field with cleared flags and report no error.
    default:
        break;
    }
    return errors.size() == before;
}

void LibString::Dump(std::ostream& out) const {
    DumpHead(out, "LibString");
    if (fieldFlags & kVector) {
        out << "{";
        for (int i = 0; i < texts.Size(); ++i) out << (i ? ", " : "") << "\"" << texts[i] << "\"";
        out << "}";
        if (fieldFlags & kVectorDefault) out << " default \"" << text << "\"";
    } else {
        out << "\"" << text << "\"";
    }
    out << "\n";
}

void LibString::WriteModelText(std::ostream& out) const {
    out << name << " = ";
    if (fieldFlags & kVector) {
        out << "{";
        for (int i = 0; i < texts.Size(); ++i) out << (i ? ", " : "") << "\"" << texts[i] << "\"";
        if (fieldFlags & kVectorDefault) out << "; \"" << text << "\"";
        out << "}\n";
    } else {
        out << "\"" << text << "\"\n";
    }
}

bool LibString::ReadFromParser(SymbolParser& parser, std::string& errors) {
    fieldFlags &= ~(kDefaultUsed | kVector | kVectorDefault | kUndefined);
    if (!entry) return true;
    const std::size_t before = errors.size();
    Symbol* s = FindSymbol(parser);
    if (!s) {
        if (TakeDefaultForMissing(errors)) text = entry->defaultText;
    } else if (s->GetType() == Symbol::StringVector) {
        auto* v = static_cast<VectorOfStringsSymbol*>(s);
        v->GetStrings(texts);
        s->flags |= Symbol::kUsed;
        fieldFlags |= kVector;
        if (!v->defaultText.empty()) {
            text = v->defaultText;
            fieldFlags |= kVectorDefault;
        }
    } else if (s->GetType() == Symbol::String) {
        text = static_cast<StringSymbol*>(s)->text;
        s->flags |= Symbol::kUsed;
    } else {
        RefuseSymbolType(errors, "type STRING");
    }
    return errors.size() == before;
}

// ---- Template entries and fields ------------------------------------------------------

LibVariable* ELTemplate::CreateLibField() {
    LibVariable* field = nullptr;
    // Options and Selector entries share LibDouble with Double because all three hold a number.
    // Any other type gets no field and null. The field is named after libraryName, which is the
    // name FindSymbol looks up.
    if (type == Double || type == Options || type == Selector) {
        field = new LibDouble(libraryName);
    } else if (type == String) {
        field = new LibString(libraryName);
    } else {
        return nullptr;
    }
    field->SetTemplate(this);
    return field;
}

LibVariable* ELTemplate::BindExistingLibField(LibVariable* field) {
    if (!field) return nullptr;
    const bool number = type == Double || type == Options || type == Selector;
    // The field is bound only when its class matches what CreateLibField would make for this type;
    // on a mismatch null comes back and the field keeps its old entry.
    if (number ? !dynamic_cast<LibDouble*>(field) : (type != String || !dynamic_cast<LibString*>(field)))
        return nullptr;
    field->SetTemplate(this);
    return field;
}

// ---- Library objects --------------------------------------------------------------

LibraryObject::~LibraryObject() {
    links.reset();
}

void LibraryObject::AfterParse(std::string&) {}

void LibraryObject::BindTemplate(ELObjTemplate* t) {
    // A non-null argument wins. A missing manager or a failed lookup leaves objectTemplate null,
    // and the links are rebuilt (to none) in every case.
    if (!t) {
        ELObjTemplateManager* manager = GetTemplateManager();
        t = manager ? manager->Find(name) : nullptr;
    }
    objectTemplate = t;
    RebuildTemplateLinks();
}

void LibraryObject::RebuildTemplateLinks() {
    // Old links are dropped first, so an unbound object keeps no links to its previous template.
    links.reset();
    if (!objectTemplate) return;
    links = std::make_unique<ELTemplateBlockLink>();
    links->BuildForLibrary(objectTemplate, this, -1);
}

void LibraryObject::Dump(std::ostream& out) const {
    // Children that are not LibVariable get a marker line with their name, so the dump does not
    // stop at them.
    for (YASymbol* child = FirstChild(); child; child = NextChild(child)) {
        if (auto* field = dynamic_cast<LibVariable*>(child)) {
            field->Dump(out);
        } else {
            out << "Non LibVariable symbol: \"" << child->GetName() << "\"\n";
        }
    }
}

bool LibraryObject::ParseModel(const std::string* text, std::string& errorText) {
    std::string semantic; // E1
    std::string syntax;   // E2
    std::string model;    // N
    if (text) {
        // The stream over the text and the empty stream are declared before the parser, so they
        // outlive it.
        CharStream stream(*text);
        const std::string empty;
        CharStream nothing(empty);
        std::unique_ptr<SymbolParser> parser;
        try {
            parser = std::make_unique<SymbolParser>(stream);
            if (objectTemplate) objectTemplate->DefineSeeds(*parser);
            parser->SkipCR();
            // The control word is skipped without checking which keyword it is. The name after it
            // may be a quoted string or an identifier.
            parser->Advance(false); // past the model line's control word
            model = parser->token == TOKEN_STRING ? parser->ExpectString() : parser->ExpectName();
            parser->SkipCR();
            // A BadSyntax stops parsing here. The parser, if it was built, is kept, and the fields
            // read its table as it stands.
            parser->ParseStatements();
        } catch (const BadSyntax& e) {
            syntax = qw::CFormat("Syntax Error in model %s: %s %s", model.c_str(), e.message.c_str(),
                                 e.detail.c_str());
        }
        // A text whose very first token is bad leaves no parser; the fields are
        // then read from an empty table and report what is missing.
        if (!parser) {
            parser = std::make_unique<SymbolParser>(nothing);
            if (objectTemplate) objectTemplate->DefineSeeds(*parser);
        }

        // _model and _file are defined after the parse, so a model that assigns either of them
        // itself is reported. _file is always empty here.
        if (!parser->DefineString("_model", model))
            semantic +=
                qw::CFormat("\nError in model \"%s\" - variable \"_model\" already defined\n", model.c_str());
        if (!parser->DefineString("_file", ""))
            semantic +=
                qw::CFormat("\nError in model \"%s\" - variable \"_file\" already defined\n", model.c_str());

        // Marks are cleared just before the fields read, so only reads made by the linked fields
        // count as uses in the unused-symbol list below.
        parser->ClearUsedMarks();
        // Without links, which is the case when no template is bound, no field marks any symbol
        // used.
        if (links) links->ApplyLibrary(*parser, semantic);

        std::vector<std::string> unused;
        if (parser->ListUnusedSymbols(unused)) {
            semantic += qw::CFormat("Error in model \"%s\" - unused symbols:\n", model.c_str());
            for (std::size_t i = 0; i < unused.size(); ++i)
                semantic += unused[i] + (i % 4 == 3 ? "\n" : "\t\t");
            semantic += "\n";
        }
    }

    // AfterParse also runs for a null text and after a syntax error, so its checks see whatever
    // the fields hold.
    AfterParse(semantic);

    if (semantic.empty() && syntax.empty()) return true;
    // The model name is empty when text is null or the parse failed before the name. Semantic
    // errors are listed before the syntax error, although the syntax error came first.
    errorText += qw::CFormat("\n%sErrors in model \"%s\"\n%s", kRule, model.c_str(), kRule);
    errorText += semantic;
    errorText += syntax;
    errorText += kRule;
    return false;
}

template <class T>
T* LibraryObject::Field(const std::string& fieldName) const {
    // The dynamic_cast makes a child of the wrong kind look absent; asking GetDouble for a
    // LibString field answers false.
    return dynamic_cast<T*>(FindChild(fieldName));
}

bool LibraryObject::GetDouble(const std::string& fieldName, double& out) const {
    LibDouble* f = Field<LibDouble>(fieldName);
    // A vector field is refused even when value holds its default; GetDoubleVector reads such
    // fields.
    if (!f || (f->fieldFlags & (LibVariable::kVector | LibVariable::kUndefined))) return false;
    out = f->value;
    return true;
}

int LibraryObject::GetDoubleVector(const std::string& fieldName, Vector<double>& out) const {
    LibDouble* f = Field<LibDouble>(fieldName);
    if (!f || (f->fieldFlags & LibVariable::kUndefined)) return 0;
    return ValuesAsList(f->fieldFlags, f->values, f->value, out);
}

bool LibraryObject::GetString(const std::string& fieldName, std::string& out) const {
    LibString* f = Field<LibString>(fieldName);
    if (!f || (f->fieldFlags & (LibVariable::kVector | LibVariable::kUndefined))) return false;
    out = f->text;
    return true;
}

bool LibraryObject::GetViewList(std::vector<std::string>& list, std::string* defaultOut) const {
    // Unlike the other getters, this one appends to list instead of replacing it. Only a missing
    // "views" field answers false.
    LibString* f = Field<LibString>("views");
    if (!f) return false;
    if (f->fieldFlags & LibVariable::kUndefined) return true;
    if (f->fieldFlags & LibVariable::kVector) {
        for (const std::string& t : f->texts) list.push_back(t);
        if (defaultOut && (f->fieldFlags & LibVariable::kVectorDefault)) *defaultOut = f->text;
        return true;
    }
    list.push_back(f->text);
    return true;
}

int LibraryObject::GetModeNames(Vector<std::string>& out) const {
    LibString* f = Field<LibString>("Mode");
    if (!f || (f->fieldFlags & LibVariable::kUndefined)) return 0;
    // A single Mode text comes back as a list of one.
    return ValuesAsList(f->fieldFlags, f->texts, f->text, out);
}
