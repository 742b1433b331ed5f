#pragma once
// Object templates: what a model object shows in the parameter list (which
// parameters, in which order, with which labels, units, limits, formats,
// defaults, options and help) and which fields a library model of a kind has.
// One object template exists per model-object keyword and per library kind; it
// is a list of entries, and a "switch" entry carries blocks that are object
// templates again, so a template is a tree. All templates are read at start-up
// from "templates.dat" in the resource folder.

#include "framework/containers.h"
#include "platform/archive.h"

#include <cstdint>
#include <memory>
#include <string>

class ELObjTemplate;
class ELVariable;
class LibVariable;
class YASymbol;
class YAUpdateSource;
class SymbolParser;
class Symbol;

// One entry of a choice: an id and the text shown for it.
struct CStringWithID {
    int id = 0;
    std::string text;
};

class ELOption {
public:
    void Serialize(qw::Archive& ar);

    std::int32_t value = -1;
    std::string text;        // the entry shown in the choice
    std::string description; // used when a set of options is described
    std::uint32_t bit = 0;   // the option's bit, also its id; 0 = offered under every filter
    ELOption* next = nullptr;
};

class ELSelection {
public:
    void Serialize(qw::Archive& ar);
    // False when both name lists are empty; otherwise true when every name of
    // `requiredNames` and none of `excludedNames` is defined in `symbols`.
    bool CheckNames(const HashTable<Symbol>& symbols) const;

    std::string text; // the entry shown
    std::int32_t reservedA = 0;
    std::int32_t id = 0; // the value the selector takes
    std::int32_t reservedB = 0;
    std::int32_t order = 0;    // rank in which a library field tries it; 0 = never
    std::string requiredNames; // names separated by ";" that must all be defined
    std::string excludedNames; // names separated by ";" none of which may be defined
    ELSelection* next = nullptr;
};

class ELTemplate {
public:
    enum Type { Double = 1, String = 2, Options = 3, Selector = 4, Switch = 5, Format = 6 };

    // Flag bits.
    static constexpr std::uint32_t kInteger = 0x1;
    static constexpr std::uint32_t kAutoDigits = 0x2;
    static constexpr std::uint32_t kMarkBit = 0x8;
    static constexpr std::uint32_t kMinInclusive = 0x10;
    static constexpr std::uint32_t kMinExclusive = 0x20;
    static constexpr std::uint32_t kMaxInclusive = 0x40;
    static constexpr std::uint32_t kMaxExclusive = 0x80;
    static constexpr std::uint32_t kSmartExponents = 0x100;
    static constexpr std::uint32_t kAddStep = 0x200;
    static constexpr std::uint32_t kMultiplyStep = 0x400;
    static constexpr std::uint32_t kLibraryDefault = 0x1000;
    static constexpr std::uint32_t kOptional = 0x2000;
    static constexpr std::uint32_t kHidden = 0x4000;
    static constexpr std::uint32_t kEditable = 0x20000;
    static constexpr std::uint32_t kSnapStep = 0x80000;
    static constexpr std::uint32_t kCheckIcon = 0x100000;
    static constexpr std::uint32_t kSecondIcon = 0x200000;
    static constexpr std::uint32_t kHelpIcon = 0x800000;
    static constexpr std::uint32_t kFlatSwitch = 0x1000000;

    ELTemplate() = default;
    ELTemplate(const ELTemplate&) = delete;
    ELTemplate& operator=(const ELTemplate&) = delete;
    virtual ~ELTemplate();

    // Reading stops below `depth` nested blocks; see ELObjTemplate::Serialize.
    void Serialize(qw::Archive& ar, int depth = 0);
    std::string GetTypeName() const;

    // The library field of the entry: a LibDouble for double, options and
    // selector entries, a LibString for string entries; null for the others.
    // The caller owns the new field.
    LibVariable* CreateLibField();
    // Binds an existing field of the right class to this entry and returns it;
    // null when the field is of another class or the entry has no field.
    LibVariable* BindExistingLibField(LibVariable* field);

    // The parameter of a model object that the entry describes: a numeric
    // parameter for double entries, a choice parameter for string, options and
    // selector entries, null for the others. It takes this entry and `owner`
    // and initialises itself from the entry.
    std::unique_ptr<ELVariable> CreateVariable(YAUpdateSource* owner);
    // Binds an existing parameter of the right kind in the same way and
    // returns it; null (nothing bound) for any other symbol.
    ELVariable* BindExistingVariable(YASymbol* symbol, YAUpdateSource* owner);

    // Option and selection tables for a choice (options entries / selector
    // entries only; other entries leave `table` unchanged).
    void FillOptions(Vector<CStringWithID>& table, std::uint32_t mask) const;
    void FillSelections(Vector<CStringWithID>& table) const;
    // Describes a set of option bits ("A + C"); returns whether the bits of
    // `value` are all known options. Only for options entries (else 0).
    bool DescribeOptions(double value, std::string& out) const;

    std::uint32_t flags = 0;
    std::int32_t type = -1;
    std::string name;            // the parameter's name (a switch: the controlling choice)
    std::string libraryName;     // the field's name in library models
    std::string label;           // caption in the parameter list (empty: the name)
    std::int32_t layoutStep = 0; // format entries: -2 top level, -1 up, 1 down
    std::int32_t reservedInt = -1;
    std::int32_t helpId = 0;
    std::uint32_t taskMask = 0;
    std::uint32_t expandMask = 0;
    double step = 0.0;
    std::string units;
    double minimum = 0.0;
    double maximum = 0.0;
    std::uint32_t format = 0;
    double defaultValue = 0.0; // options and selector entries: the default bits or id
    std::string defaultText;   // default of a string entry
    Slist<ELOption> options;
    std::uint32_t optionMask = 0;
    Slist<ELSelection> selections;
    std::unique_ptr<SimpleNameList<ELObjTemplate>> blocks; // switch entries; null without blocks
    std::string tipText;
    std::string iconTip;
    ELTemplate* next = nullptr;
};

struct SymbolSeed {
    std::string name;
    double value = 0.0;
};

class ELObjTemplate : public SimpleNameList<ELTemplate> {
public:
    // Switch blocks nest at most this deep in a file.
    static constexpr int kMaxDepth = 32;

    ELObjTemplate() = default;
    ELObjTemplate(const ELObjTemplate&) = delete;
    ELObjTemplate& operator=(const ELObjTemplate&) = delete;
    ~ELObjTemplate() override = default;

    void Serialize(qw::Archive& ar, int depth = 0);
    // Defines every seed as a predefined number of the parser; names already
    // defined are left alone.
    void DefineSeeds(SymbolParser& parser) const;
    // Appends an entry at the end.
    void AppendEntry(ELTemplate* entry);
    int CountEntries() const;

    std::int32_t reservedInt = 0;
    std::string name;      // the keyword, or for a block any text
    std::int32_t key = -1; // -1 top level or default block; else the choice value that shows the block
    Vector<SymbolSeed> seeds;
    ELObjTemplate* next = nullptr;
};

class ELObjTemplateManager : public Slist<ELObjTemplate> {
public:
    ELObjTemplateManager() = default;

    // Reads "templates.dat" from the resource folder. A file that cannot be
    // opened leaves the manager as it was; a damaged file leaves it empty. Both
    // are reported to the library reporter. Returns 1 when the file was read.
    int LoadFile();
    // Reading first deletes every template held. Throws qw::ArchiveError.
    void Serialize(qw::Archive& ar);
    // The object template of that name (exact compare), or null.
    ELObjTemplate* Find(const std::string& name) const;
};

// The application's template manager, looked up by library objects that bind
// to their template by name. Null until the application installs one.
ELObjTemplateManager* GetTemplateManager();
void SetTemplateManager(ELObjTemplateManager* manager);
