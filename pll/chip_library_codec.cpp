/*
 * Turns full chip records into the summaries the chip library caches: WriteSummary loads a record
 * and writes its shortform, and ReadSummaryName reads a shortform back for its chip name.
 */
#include "pll/chip_library_codec.h"

#include "pll/chip_record.h"
#include "pll/chip_shortform.h"

void SynthChipRecordCodec::WriteSummary(qw::Archive* payload, qw::Archive& cache) const {
    SynthChipContext chip;
    // With no payload the summary is that of a default record.
    if (payload) chip.Serialize(*payload);
    PLLChipShortform summary;
    chip.MakeShortform(summary);
    summary.Serialize(cache);
}

std::string SynthChipRecordCodec::ReadSummaryName(qw::Archive& cache, const std::string& libraryName) const {
    PLLChipShortform summary;
    summary.Serialize(cache);
    summary.libraryName = libraryName;
    return summary.chipName;
}

const ChipRecordCodec& SynthChipCodec() {
    static const SynthChipRecordCodec codec;
    return codec;
}
