#pragma once
// Small chip records for the frequency-plan tests, written in the chip-source
// form so that every limit the plan reads is visible here:
//   transmitter (code 4030): R 1..31, N 23..4095, modulus 4096, doubler
//   transceiver (code 4110): R 1..31, N 23..4095, modulus 16383, doubler
//   family B transceiver (code 4120): R 1..7, N 23..1023, modulus 15000
// The band of every test is 433.05-434.79 MHz with 25 kHz channels: first
// channel 433.0625 MHz, last 434.7775 MHz.

#include "pll/chip_record.h"
#include "pll/chip_source.h"
#include "pll/freq_plan.h"
#include "pll/modulation_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace plantest {

constexpr double kFirst = 433.0625e6;
constexpr double kLast = 434.7775e6;

inline const char* const kTransmitter = R"(
[chip]
chipName = ZR403
refMax = 40e6
pdMax = 20e6
rCounterBits = 5
nMin = 23
nMax = 4095
modulus = 4096
hasReceiver = 0
capabilityFlags = 0x40000
[modulation]
name = GOOK
code = 2
maxRate = 20000
minRate = 1000
[modulation]
name = FSK
code = 3
maxRate = 100000
minRate = 1000
[modulation]
name = GFSK
code = 4
maxRate = 100000
minRate = 1000
)";

inline const char* const kTransceiver = R"(
[chip]
chipName = ZR411
refMax = 24e6
pdMax = 20e6
rCounterBits = 5
nMin = 23
nMax = 4095
modulus = 16383
hasReceiver = 1
capabilityFlags = 0x40000
[modulation]
name = ASK
code = 0
maxRate = 64000
minRate = 200
[modulation]
name = FSK
code = 3
maxRate = 100000
minRate = 200
[modulation]
name = GFSK
code = 4
maxRate = 100000
minRate = 200
)";

inline const char* const kFamilyB = R"(
[chip]
chipName = ZR412
refMax = 30e6
pdMax = 20e6
rCounterBits = 3
nMin = 23
nMax = 1023
modulus = 15000
hasReceiver = 1
[modulation]
name = FSK
code = 3
maxRate = 100000
minRate = 1000
[modulation]
name = GFSK
code = 4
maxRate = 100000
minRate = 1000
)";

inline SynthChipContext ReadChip(const char* text) {
    SynthChipContext chip;
    std::string error;
    EXPECT_TRUE(ReadChipSource(text, chip, error)) << error;
    return chip;
}

// A plan of `chip` (kept alive by the caller) for the test band.
inline void SetUpPlan(FreqPlan& plan, const SynthChipContext& chip, int code, int modulation,
                      int vcoDivider = 1) {
    plan.SetChip(&chip, code);
    plan.SetFromSpecification(kFirst, kLast, vcoDivider, modulation);
}

} // namespace plantest
