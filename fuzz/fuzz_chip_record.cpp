// Bytes through the chip data record's archive form (the chip library's
// payload and the chip record of a design file), then through its summary.
// Whatever reads must store and read back to the same bytes.

#include "fuzz_round_trip.h"
#include "pll/chip_record.h"
#include "pll/chip_shortform.h"
#include "pll/chip_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZelChipType::InitChipTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SynthChipContext chip;
    if (!fuzz::ReadRecord(data, size, chip)) return 0;
    fuzz::CheckRoundTrip(chip);

    // The summary that chip lists use, through its own archive form.
    PLLChipShortform summary;
    chip.MakeShortform(summary);
    Vector<PrescalerConfig> rows;
    chip.BuildPrescalerRows(rows);
    chip.MaxNCounter();
    chip.MaxRCounter();
    fuzz::CheckSummaryReadsBack(summary);
    return 0;
}
