// Bytes through the schematic cell library reader (the circuit cells and the
// chip cells share the format). What it accepts must store and read back to
// the same bytes, and every cell must be found by its name.

#include "drawing/schematic_library.h"
#include "fuzz_check.h"
#include "platform/archive.h"
#include "platform/errors.h"
#include "platform/recording_dc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    YASchematicLib library;
    try {
        qw::Archive in(std::vector<std::uint8_t>(data, data + size), "fuzz");
        library.Read(in);
    } catch (const qw::ArchiveError&) {
        return 0;
    } catch (const QLM_error&) {
        return 0; // the loader reports these as a damaged library, as it does the archive's
    } catch (const XError&) {
        return 0;
    } catch (const XMemError&) {
        return 0;
    }
    for (const std::string& name : library.CellNames())
        if (YASubSchematic* cell = library.Find(name)) {
            // Callers draw copies of the library's cells.
            YASubSchematic copy;
            copy.CopyFrom(*cell);
            qw::RecordingContext dc;
            copy.Draw(dc, false);
        } else {
            FUZZ_CHECK(!"every cell is found by its name");
        }
    // Storing is not exact at first: names are stored in the single-byte
    // code page (a character outside it becomes '?', and two names may then
    // meet, the first cell winning). After one such pass, what is stored must
    // read back and store again to the same cells. Loading puts each child at
    // the front of its cell, so a cell stored and loaded again holds its
    // children in reverse order; two passes restore them.
    auto pass = [](const YASchematicLib& from, YASchematicLib& to, qw::Archive& stored) {
        from.Write(stored);
        qw::Archive in(stored.Bytes(), "stored");
        try {
            to.Read(in);
        } catch (...) {
            FUZZ_CHECK(!"what was written must read back");
        }
        FUZZ_CHECK(in.AtEnd());
    };
    YASchematicLib once, twice, thrice;
    qw::Archive first, second, third;
    pass(library, once, first);
    pass(once, twice, second);
    pass(twice, thrice, third);
    FUZZ_CHECK(once.Count() <= library.Count());
    FUZZ_CHECK(twice.Count() == once.Count() && thrice.Count() == once.Count());
    qw::Archive fourth;
    thrice.Write(fourth);
    FUZZ_CHECK(fourth.Bytes() == second.Bytes());
    return 0;
}
