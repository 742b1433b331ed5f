// Bytes through the VCO data record's archive form (the VCO of a design file
// and a chip's on-chip VCO), then through the queries that VCO selection makes
// of a record. Whatever reads must store and read back equal.

#include "fuzz_check.h"
#include "platform/archive.h"
#include "pll/vco_record.h"
#include "pll/vco_shortform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VCOContext vco;
    try {
        qw::Archive in(std::vector<std::uint8_t>(data, data + size), "fuzz");
        vco.Serialize(in);
    } catch (const qw::ArchiveError&) {
        return 0;
    }
    qw::Archive first;
    vco.Serialize(first);
    VCOContext again;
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

    const double low = vco.GetMinFrequency();
    const double high = vco.GetMaxFrequency();
    vco.GetMinVoltage();
    vco.GetMaxVoltage();
    double voltage = 0.0;
    vco.TuningVoltageAt(0.5 * (low + high), voltage);
    vco.SelectBestBand(low, high);
    for (int k = 0; k < vco.bands.Size() && k < 8; ++k) vco.BandCoversRange(k, low, high);

    VCOShortform summary;
    vco.MakeShortform(summary);
    qw::Archive stored;
    summary.Serialize(stored);
    VCOShortform back;
    qw::Archive summaryIn(stored.Bytes(), "summary");
    try {
        back.Serialize(summaryIn);
    } catch (const qw::ArchiveError&) {
        FUZZ_CHECK(!"the summary written must read back");
    }
    return 0;
}
