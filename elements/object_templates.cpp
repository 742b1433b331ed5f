/*
 * Reads and writes the object-template file with one Serialize method per record type, each
 * working in both directions, so the order of the Field calls is the file format. The manager
 * holds templates, a template holds entries, and an entry holds options, selections and optional
 * switch blocks, which are templates again. A depth counter runs through that recursion and is
 * capped at ELObjTemplate::kMaxDepth. Loading replaces the current contents and links records in
 * file order, after ReadCount has checked each count against a minimum record size. The file also
 * builds choice tables, describes option bit sets and holds the process-wide manager pointer.
 */
#include "elements/object_templates.h"

#include "elements/app_folders.h"
#include "elements/expression_symbols.h"
#include "elements/library_reporter.h"
#include "elements/symbol_parser.h"
#include "platform/files.h"
#include "platform/numbers.h"

#include <atomic>
#include <cmath>

namespace {

// Smallest record sizes in bytes, which bound the counts a reader accepts.
constexpr std::size_t kMinObjTemplateBytes = 2 + 1 + 4 + 4 + 4 + 4;
// Header 2, four doubles 32, nine 32-bit fields 36, seven strings at one byte each, and three
// counts 12: 89 bytes in total, matching the fields read by ELTemplate::Serialize.
constexpr std::size_t kMinEntryBytes = 2 + 4 * 8 + 9 * 4 + 7 * 1 + 3 * 4;
constexpr std::size_t kMinOptionBytes = 2 + 4 + 4 + 1 + 1;
constexpr std::size_t kMinSelectionBytes = 2 + 4 + 4 + 1 + 1 + 1 + 4 + 4;
constexpr std::size_t kMinSeedBytes = 1 + 8;
constexpr std::int32_t kMaxCount = 0x7FFFFFFF;

// Every record starts with a 16-bit word 1, which a reader skips.
void RecordHeader(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
    } else {
        ar.ReadUInt16();
    }
}

void Field(qw::Archive& ar, std::string& s) {
    if (ar.IsStoring()) {
        ar.WriteString(s);
    } else {
        s = ar.ReadString();
    }
}

// Uses the archive's stream operators, so the member's C++ type fixes its width in the file.
// Changing the type of a serialized member changes the format.
template <class T>
void Field(qw::Archive& ar, T& v) {
    if (ar.IsStoring()) {
        ar << v;
    } else {
        ar >> v;
    }
}

// Appends at the end of an intrusive list whose tail the caller tracks.
template <class List, class T>
void Link(List& list, T*& tail, T* item) {
    // Cleared so the new item always ends the list.
    item->next = nullptr;
    if (tail) {
        tail->next = item;
    } else {
        list.head = item;
    }
    tail = item;
}

// Atomic so that a reader on another thread sees either the old or the new pointer. The manager is
// not owned here.
std::atomic<ELObjTemplateManager*> globalManager{nullptr};

} // namespace

ELObjTemplateManager* GetTemplateManager() {
    return globalManager.load();
}
void SetTemplateManager(ELObjTemplateManager* manager) {
    globalManager.store(manager);
}

// ---- Options and selections -----------------------------------------------------

void ELOption::Serialize(qw::Archive& ar) {
    RecordHeader(ar);
    Field(ar, bit);
    Field(ar, value);
    Field(ar, description);
    Field(ar, text);
}

void ELSelection::Serialize(qw::Archive& ar) {
    RecordHeader(ar);
    Field(ar, reservedA);
    Field(ar, order);
    Field(ar, requiredNames);
    Field(ar, text);
    Field(ar, excludedNames);
    Field(ar, id);
    Field(ar, reservedB);
}

// Example: with excludedNames "A;B" and requiredNames "C", the result is false if A or B is
// defined, and otherwise true only if C is defined. "A;;B" checks only A.
bool ELSelection::CheckNames(const HashTable<Symbol>& symbols) const {
    if (requiredNames.empty() && excludedNames.empty()) return false;
    // Names are taken in order; an empty name ends a list.
    auto each = [](const std::string& list, auto&& visit) {
        std::size_t from = 0;
        while (from < list.size()) {
            std::size_t to = list.find(';', from);
            if (to == std::string::npos) to = list.size();
            // An empty segment, such as from ";;" or a leading ';', stops the list and counts as
            // passing.
            if (to == from) return true;
            if (!visit(list.substr(from, to - from))) return false;
            from = to + 1;
        }
        return true;
    };
    if (!each(excludedNames, [&](const std::string& n) { return symbols.Find(n) == nullptr; })) return false;
    return each(requiredNames, [&](const std::string& n) { return symbols.Find(n) != nullptr; });
}

// ---- Entries ----------------------------------------------------------------

ELTemplate::~ELTemplate() = default;

std::string ELTemplate::GetTypeName() const {
    switch (type) {
    case Double:
        return "double";
    case String:
        return "string";
    case Options:
        return "options";
    case Selector:
        return "selector";
    case Switch:
        return "switch";
    case Format:
        return "format";
    default:
        return "UNKNOWN - ERROR";
    }
}

void ELTemplate::Serialize(qw::Archive& ar, int depth) {
    RecordHeader(ar);
    Field(ar, defaultValue);
    Field(ar, step);
    Field(ar, maximum);
    Field(ar, minimum);
    Field(ar, flags);
    Field(ar, optionMask);
    Field(ar, helpId);
    Field(ar, reservedInt);
    Field(ar, layoutStep);
    Field(ar, format);
    Field(ar, type);
    Field(ar, taskMask);
    Field(ar, expandMask);
    Field(ar, defaultText);
    Field(ar, libraryName);
    Field(ar, label);
    Field(ar, name);
    Field(ar, units);
    Field(ar, tipText);
    Field(ar, iconTip);

    if (ar.IsStoring()) {
        ar.WriteInt32(options.Count());
        for (ELOption* o = options.head; o; o = o->next) o->Serialize(ar);
        ar.WriteInt32(selections.Count());
        for (ELSelection* s = selections.head; s; s = s->next) s->Serialize(ar);
        // A null `blocks` is written as count 0, and the reader turns 0 back into a null `blocks`.
        int blockCount = 0;
        if (blocks)
            for (ELObjTemplate* b = blocks->head; b; b = b->next) ++blockCount;
        ar.WriteInt32(blockCount);
        if (blocks)
            for (ELObjTemplate* b = blocks->head; b; b = b->next) b->Serialize(ar, depth + 1);
        return;
    }

    options.DeleteAll();
    std::int32_t n = ar.ReadCount(kMaxCount, kMinOptionBytes, "option count");
    for (std::int32_t i = 0; i < n; ++i) {
        auto option = std::make_unique<ELOption>();
        option->Serialize(ar);
        options.Append(option.release());
    }
    selections.DeleteAll();
    n = ar.ReadCount(kMaxCount, kMinSelectionBytes, "selection count");
    for (std::int32_t i = 0; i < n; ++i) {
        auto selection = std::make_unique<ELSelection>();
        selection->Serialize(ar);
        selections.Append(selection.release());
    }
    blocks.reset();
    n = ar.ReadCount(kMaxCount, kMinObjTemplateBytes, "block count");
    if (n == 0) return;
    // Checked only when blocks exist. A top-level template's entries read at depth 0 and their
    // blocks at depth 1. Example: an entry at depth 32 that has blocks gives 33 > 32 and is
    // rejected.
    if (depth + 1 > ELObjTemplate::kMaxDepth) ar.Malformed("switch blocks nested too deeply");
    blocks = std::make_unique<SimpleNameList<ELObjTemplate>>();
    ELObjTemplate* tail = nullptr;
    for (std::int32_t i = 0; i < n; ++i) {
        auto block = std::make_unique<ELObjTemplate>();
        block->Serialize(ar, depth + 1);
        Link(*blocks, tail, block.release());
    }
}

// Counts first so the table has exactly the needed size. Options with bit 0 are always taken; the
// rest only when their bit meets `mask`. Example: with mask 0x4 and option bits 0, 1 and 4, the
// entries kept are 0 and 4, giving size 2.
void ELTemplate::FillOptions(Vector<CStringWithID>& table, std::uint32_t mask) const {
    if (type != Options) return;
    int n = 0;
    for (ELOption* o = options.head; o; o = o->next)
        if (o->bit == 0 || (o->bit & mask)) ++n;
    table.dimension(n);
    int i = 0;
    for (ELOption* o = options.head; o; o = o->next) {
        if (o->bit != 0 && !(o->bit & mask)) continue;
        table[i].id = static_cast<int>(o->bit);
        table[i].text = o->text;
        ++i;
    }
}

void ELTemplate::FillSelections(Vector<CStringWithID>& table) const {
    if (type != Selector) return;
    table.dimension(selections.Count());
    int i = 0;
    for (ELSelection* s = selections.head; s; s = s->next, ++i) {
        table[i].id = s->id;
        table[i].text = s->text;
    }
}

// Example: value 5, with options of bits 1 and 4 described as "A" and "C", gives "A + C", and
// collected 5 equals b, so the result is true. Value 8 with no such option gives an empty text and
// false. Value 0 gives the bit-0 descriptions and true.
bool ELTemplate::DescribeOptions(double value, std::string& out) const {
    if (type != Options) return false;
    // Values outside the 32-bit range have no meaning as option bits.
    const double truncated = std::trunc(value);
    const std::uint32_t b =
        truncated >= 0 && truncated <= 4294967295.0 ? static_cast<std::uint32_t>(truncated) : 0xFFFFFFFFu;
    out.clear();
    std::uint32_t collected = 0;
    for (ELOption* o = options.head; o; o = o->next) {
        if (b == 0 && o->bit == 0) {
            out += o->description;
        } else if (o->bit & b) {
            if (!out.empty()) out += " + ";
            out += o->description;
            collected |= o->bit;
        }
    }
    return collected == b;
}

// ---- Object templates -------------------------------------------------------------

void ELObjTemplate::AppendEntry(ELTemplate* entry) {
    // Walks to the current tail on each call, so appending n entries costs quadratic time.
    ELTemplate* tail = head;
    while (tail && tail->next) tail = tail->next;
    Link(*this, tail, entry);
}

int ELObjTemplate::CountEntries() const {
    int n = 0;
    for (ELTemplate* e = head; e; e = e->next) ++n;
    return n;
}

// Entries use the template's own depth, and ELTemplate::Serialize adds one for its blocks.
void ELObjTemplate::Serialize(qw::Archive& ar, int depth) {
    RecordHeader(ar);
    Field(ar, name);
    Field(ar, key);
    Field(ar, reservedInt);
    if (ar.IsStoring()) {
        ar.WriteInt32(CountEntries());
        for (ELTemplate* e = head; e; e = e->next) e->Serialize(ar, depth);
        ar.WriteInt32(seeds.Size());
        for (SymbolSeed& s : seeds) {
            ar.WriteString(s.name);
            ar.WriteDouble(s.value);
        }
        return;
    }
    RemoveAll();
    std::int32_t n = ar.ReadCount(kMaxCount, kMinEntryBytes, "entry count");
    ELTemplate* tail = nullptr;
    for (std::int32_t i = 0; i < n; ++i) {
        auto entry = std::make_unique<ELTemplate>();
        entry->Serialize(ar, depth);
        Link(*this, tail, entry.release());
    }
    n = ar.ReadCount(kMaxCount, kMinSeedBytes, "seed count");
    // The seed vector is sized from the count before the name and value pairs are read into it.
    seeds.dimension(n);
    for (SymbolSeed& s : seeds) {
        s.name = ar.ReadString();
        s.value = ar.ReadDouble();
    }
}

void ELObjTemplate::DefineSeeds(SymbolParser& parser) const {
    for (const SymbolSeed& s : seeds) parser.DefineNumber(s.name, true, s.value);
}

// ---- Manager ------------------------------------------------------------------

void ELObjTemplateManager::Serialize(qw::Archive& ar) {
    RecordHeader(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(Count());
        for (ELObjTemplate* t = head; t; t = t->next) t->Serialize(ar);
        return;
    }
    // Top-level templates are read at the default depth 0.
    DeleteAll();
    std::int32_t n = ar.ReadCount(kMaxCount, kMinObjTemplateBytes, "template count");
    for (std::int32_t i = 0; i < n; ++i) {
        auto t = std::make_unique<ELObjTemplate>();
        t->Serialize(ar);
        Append(t.release());
    }
}

ELObjTemplate* ELObjTemplateManager::Find(const std::string& templateName) const {
    for (ELObjTemplate* t = head; t; t = t->next)
        if (t->name == templateName) return t;
    return nullptr;
}

// The whole file is read into memory before parsing. A file error returns before anything is
// deleted, so earlier templates stay.
int ELObjTemplateManager::LoadFile() {
    const std::string path = GetAppFolder(AppFolderRes) + "templates.dat";
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qw::ReadFileBytes(path);
    } catch (const qw::FileError&) {
        GetLibraryReporter().ShowMessage(qw::CFormat(
            "Unable to open the object templates file %s.\nModel objects will show no parameters.",
            path.c_str()));
        return 0;
    }
    try {
        qw::Archive ar(std::move(bytes), path);
        Serialize(ar);
        return 1;
    } catch (const qw::ArchiveError& e) {
        // Drops the templates that were appended before the error, so a half-read set is never
        // kept.
        DeleteAll();
        GetLibraryReporter().ShowMessage(qw::CFormat(
            "The object templates file %s is damaged (%s at byte %zu).\nModel objects will show no "
            "parameters.",
            path.c_str(), e.field.c_str(), e.offset));
        return 0;
    }
}
