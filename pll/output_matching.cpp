#include "pll/output_matching.h"

namespace {

constexpr double nH = 1e-9;
constexpr double pF = 1e-12;
constexpr double MHz = 1e6;

const MatchingBand kBands[] = {
    {120 * MHz, 150 * MHz, {100 * nH, 200 * nH, 130 * nH, 150 * nH, 12 * pF, 18 * pF, 10 * pF, 15 * pF, 15 * pF, 15 * pF}},
    {310 * MHz, 350 * MHz, {30 * nH, 56 * nH, 47 * nH, 51 * nH, 5.6 * pF, 10 * pF, 6.8 * pF, 6.8 * pF, 6.8 * pF, 6.8 * pF}},
    {400 * MHz, 440 * MHz, {18 * nH, 36 * nH, 30 * nH, 27 * nH, 4.7 * pF, 8.2 * pF, 4.7 * pF, 5.6 * pF, 5.6 * pF, 5.6 * pF}},
    {440 * MHz, 470 * MHz, {15 * nH, 33 * nH, 27 * nH, 24 * nH, 3.9 * pF, 8.2 * pF, 4.7 * pF, 5.6 * pF, 5.6 * pF, 5.6 * pF}},
    {470 * MHz, 510 * MHz, {13 * nH, 30 * nH, 20 * nH, 18 * nH, 3.9 * pF, 8.2 * pF, 3.9 * pF, 5.6 * pF, 5.6 * pF, 5.6 * pF}},
    {862 * MHz, 870 * MHz, {4.3 * nH, 8.7 * nH, 6.8 * nH, 5.1 * nH, 2.7 * pF, 8.2 * pF, 3 * pF, 0, 3.9 * pF, 0}},
    {902 * MHz, 928 * MHz, {4.3 * nH, 8.7 * nH, 6.8 * nH, 5.1 * nH, 2.7 * pF, 8.2 * pF, 3 * pF, 0, 3.9 * pF, 0}},
};

} // namespace

const char* const kMatchingDesignators[kMatchingValueCount] = {"L31", "L32", "L33", "L34", "C31",
                                                                "C32", "C33", "C34", "C35", "C36"};

const MatchingBand* MatchingBands(int& count) {
    count = static_cast<int>(sizeof kBands / sizeof kBands[0]);
    return kBands;
}

const MatchingBand* FindMatchingBand(double firstChannel, double lastChannel) {
    const MatchingBand* found = nullptr;
    for (const MatchingBand& b : kBands)
        if (firstChannel >= b.low && lastChannel <= b.high) found = &b;
    return found;
}

int MatchingNetworkFor(bool transmitterOnly, int chipCode) {
    if (chipCode == 4140) return kMatchingIntegrated;
    return transmitterOnly ? kMatchingTransmitter : kMatchingTransceiver;
}

std::array<bool, kMatchingValueCount> MatchingParts(int networkType) {
    std::array<bool, kMatchingValueCount> parts{};
    if (networkType == kMatchingTransceiver) parts.fill(true);
    if (networkType == kMatchingTransmitter) parts[0] = parts[1] = parts[4] = parts[5] = true; // L31 L32 C31 C32
    return parts;
}
