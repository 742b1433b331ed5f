#include "link/packet_format.h"

#include <cmath>

double PacketDuration(double preambleBits, double syncBits, double payloadBits, double checksumBits,
                      double dataRate) {
    if (!(dataRate > 0.0)) return 0.0;
    return (1.0 / dataRate) * (checksumBits + (payloadBits + (preambleBits + syncBits)));
}

double ErrorFreeProbability(double p, int bits) {
    return std::pow(1.0 - p, bits);
}

double CrystalFrequencyOffset(double carrierHz, double stabilityPpm) {
    return carrierHz * (2.0 * stabilityPpm) / 1e6;
}
