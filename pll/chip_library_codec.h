#pragma once
// The chip library's view of chip records and their summaries: full records
// are SynthChipContext, summaries PLLChipShortform. The application installs
// this codec (EncChipLibManager::InstallCodec) at start-up.

#include "elements/chip_library.h"

class SynthChipRecordCodec : public ChipRecordCodec {
public:
    void WriteSummary(qw::Archive* payload, qw::Archive& cache) const override;
    std::string ReadSummaryName(qw::Archive& cache, const std::string& libraryName) const override;
};

// The one codec of the program.
const ChipRecordCodec& SynthChipCodec();
