#pragma once
// The external matching network between the chip's RF pins and the antenna:
// which network the design uses and the part values of the frequency band
// its channels lie in, from a built-in table of bands.

#include <array>

// Networks: 1 transmitter, 2 transceiver, 3 the network of the chip with the
// integrated matching (chip code 4140), which shows no values.
enum MatchingNetworkType { kMatchingTransmitter = 1, kMatchingTransceiver = 2, kMatchingIntegrated = 3 };

// The ten values in the order L31, L32, L33, L34, C31, C32, C33, C34, C35,
// C36 (H, F).
inline constexpr int kMatchingValueCount = 10;
using MatchingValues = std::array<double, kMatchingValueCount>;

// The parts' designators in value order.
extern const char* const kMatchingDesignators[kMatchingValueCount];

struct MatchingBand {
    double low = 0.0;  // Hz
    double high = 0.0; // Hz
    MatchingValues values{};
};

// The built-in bands in the order they are tried.
const MatchingBand* MatchingBands(int& count);

// The band whose edges hold the first and the last channel (Hz); a later
// band of the table replaces an earlier one. Null when none does.
const MatchingBand* FindMatchingBand(double firstChannel, double lastChannel);

// The network of a design.
int MatchingNetworkFor(bool transmitterOnly, int chipCode);

// Which of the ten parts the network has (value order).
std::array<bool, kMatchingValueCount> MatchingParts(int networkType);
