// Packet duration, error-free probability and the crystal offset.

#include "link/packet_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PacketFormat, DurationAndSuccess) {
    // 32 + 16 + 64 + 16 = 128 bits at 9600 bit/s: 13.333 ms.
    EXPECT_DOUBLE_EQ(PacketDuration(32, 16, 64, 16, 9600.0), 128.0 / 9600.0);
    // Without sync detection the word is not part of the packet.
    EXPECT_DOUBLE_EQ(PacketDuration(32, 0, 64, 16, 9600.0), 112.0 / 9600.0);
    EXPECT_EQ(PacketDuration(32, 16, 64, 16, 0.0), 0.0);
    // 64 payload and 16 CRC bits at BER 1e-3: 0.999^80 = 0.923079.
    EXPECT_NEAR(ErrorFreeProbability(0.001, 80), 0.9230793978373362, 1e-15);
    EXPECT_DOUBLE_EQ(ErrorFreeProbability(0.5, -2), 4.0);
    EXPECT_DOUBLE_EQ(ErrorFreeProbability(0.2, 0), 1.0);
}

TEST(PacketFormat, CrystalOffset) {
    // Two 20 ppm crystals at 868 MHz may be 40 ppm apart: 34720 Hz.
    EXPECT_NEAR(CrystalFrequencyOffset(868e6, 20.0), 34720.0, 1e-6);
}

} // namespace
