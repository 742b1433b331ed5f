// Bytes through the VCO data record's archive form (the VCO of a design file
// and a chip's on-chip VCO), then through the queries that VCO selection makes
// of a record. Whatever reads must store and read back equal.

#include "fuzz_round_trip.h"
#include "pll/vco_record.h"
#include "pll/vco_shortform.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VCOContext vco;
    if (!fuzz::ReadRecord(data, size, vco)) return 0;
    fuzz::CheckRoundTrip(vco);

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
    fuzz::CheckSummaryReadsBack(summary);
    return 0;
}
