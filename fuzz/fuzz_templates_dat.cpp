// Bytes through the templates.dat reader. Whatever it accepts must store and
// read back to the same bytes.

#include "elements/object_templates.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ELObjTemplateManager manager;
    try {
        qw::Archive in(std::vector<std::uint8_t>(data, data + size), "fuzz");
        manager.Serialize(in);
    } catch (const qw::ArchiveError&) {
        return 0;
    }
    qw::Archive first;
    manager.Serialize(first);
    ELObjTemplateManager again;
    qw::Archive reread(first.Bytes(), "stored");
    try {
        again.Serialize(reread);
    } catch (const qw::ArchiveError&) {
        __builtin_trap(); // what was written must read back
    }
    qw::Archive second;
    again.Serialize(second);
    if (second.Bytes() != first.Bytes() || !reread.AtEnd()) __builtin_trap();
    // The queries of the entries on what was read.
    Vector<CStringWithID> table;
    std::string text;
    for (ELObjTemplate* t = manager.head; t; t = t->next) {
        for (ELTemplate* e = t->head; e; e = e->next) {
            e->FillOptions(table, 0xFFFFFFFFu);
            e->FillSelections(table);
            e->DescribeOptions(e->defaultValue, text);
            e->GetTypeName();
        }
    }
    return 0;
}
