// Bytes through the templates.dat reader. Whatever it accepts must store and
// read back to the same bytes.

#include "elements/object_templates.h"
#include "fuzz_round_trip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ELObjTemplateManager manager;
    if (!fuzz::ReadRecord(data, size, manager)) return 0;
    fuzz::CheckRoundTrip(manager);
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
