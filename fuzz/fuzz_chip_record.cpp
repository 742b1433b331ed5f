// Bytes through the chip data record's archive form (the chip library's
// payload and the chip record of a design file), then through its summary.
// Whatever reads must store and read back to the same bytes.

#include "fuzz_check.h"
#include "platform/archive.h"
#include "pll/chip_record.h"
#include "pll/chip_shortform.h"
#include "pll/chip_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZelChipType::InitChipTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SynthChipContext chip;
    try {
        qw::Archive in(std::vector<std::uint8_t>(data, data + size), "fuzz");
        chip.Serialize(in);
    } catch (const qw::ArchiveError&) {
        return 0;
    }
    qw::Archive first;
    chip.Serialize(first);
    SynthChipContext again;
    qw::Archive reread(first.Bytes(), "stored");
    try {
        again.Serialize(reread);
    } catch (const qw::ArchiveError&) {
        FUZZ_CHECK(!"what was written must read back");
    }
    FUZZ_CHECK(reread.AtEnd());
    qw::Archive second;
    again.Serialize(second);
    FUZZ_CHECK(second.Bytes() == first.Bytes());

    // The summary that chip lists use, through its own archive form.
    PLLChipShortform summary;
    chip.MakeShortform(summary);
    Vector<PrescalerConfig> rows;
    chip.BuildPrescalerRows(rows);
    chip.MaxNCounter();
    chip.MaxRCounter();
    qw::Archive stored;
    summary.Serialize(stored);
    PLLChipShortform back;
    qw::Archive summaryIn(stored.Bytes(), "summary");
    try {
        back.Serialize(summaryIn);
    } catch (const qw::ArchiveError&) {
        FUZZ_CHECK(!"the summary written must read back");
    }
    return 0;
}
