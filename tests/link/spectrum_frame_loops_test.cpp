#include "link/spectrum_frame_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using spectrumloops::Kernels;

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

std::vector<float> RandomFloats(std::mt19937& g, int n, float scale) {
    std::normal_distribution<float> d(0.0f, scale);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v) x = d(g);
    return v;
}

// Hand-worked values through the plain loops: the window scales both parts,
// the turn is a complex product, the power is s2 (re^2 + im^2).
TEST(SpectrumFrameLoops, PlainLoopsComputeTheDefinitions) {
    const Kernels& plain = *spectrumloops::Available().front();
    const float w[] = {0.5f, 2.0f};
    const float in[] = {3.0f, 4.0f, -1.0f, 0.25f};
    float out[4] = {};
    plain.window(out, w, in, 2);
    EXPECT_EQ(out[0], 1.5f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], -2.0f);
    EXPECT_EQ(out[3], 0.5f);
    // Turned by i: (3 + 4i) i = -4 + 3i, then x 0.5; (-1 + 0.25i) i = -0.25 - i, then x 2.
    plain.windowRotated(out, w, in, 2, 0.0f, 1.0f);
    EXPECT_EQ(out[0], -2.0f);
    EXPECT_EQ(out[1], 1.5f);
    EXPECT_EQ(out[2], -0.5f);
    EXPECT_EQ(out[3], -2.0f);
    // |3 + 4i|^2 = 25 and |-1 + 0.25i|^2 = 1.0625, x 0.25.
    float mx[] = {7.0f, 0.0f}, sm[] = {1.0f, 1.0f};
    plain.accumulateBoth(in, mx, sm, 2, 0.25f);
    EXPECT_EQ(mx[0], 7.0f); // 6.25 does not beat the held 7
    EXPECT_EQ(mx[1], 0.265625f);
    EXPECT_EQ(sm[0], 7.25f);
    EXPECT_EQ(sm[1], 1.265625f);
}

// Every vector version gives the plain loops' results bit for bit, over
// lengths around the vector widths (so the tails run) and at odd offsets,
// with a NaN held in the max accumulator.
TEST(SpectrumFrameLoops, EveryVersionMatchesThePlainLoopsBitForBit) {
    const std::vector<const Kernels*> versions = spectrumloops::Available();
    ASSERT_FALSE(versions.empty());
    const Kernels& plain = *versions.front();
    for (int size : {32, spectrumloops::kWideLimit, 2 * spectrumloops::kWideLimit, 1 << 20}) {
        bool listed = false;
        for (const Kernels* k : versions) listed = listed || k == &spectrumloops::Chosen(size);
        EXPECT_TRUE(listed) << size;
    }

    std::mt19937 g(20261217);
    for (const Kernels* k : versions) {
        SCOPED_TRACE(k->name);
        for (int n : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1474}) {
            SCOPED_TRACE(n);
            for (int offset : {0, 1, 3}) {
                const std::vector<float> w = RandomFloats(g, n + offset, 1.0f);
                const std::vector<float> in = RandomFloats(g, 2 * (n + offset), 100.0f);
                const float* wp = w.data() + offset;
                const float* ip = in.data() + 2 * offset;

                std::vector<float> expect(static_cast<std::size_t>(2 * n)), got(expect.size());
                plain.window(expect.data(), wp, ip, n);
                k->window(got.data(), wp, ip, n);
                EXPECT_TRUE(SameBits(expect, got)) << "window";
                plain.windowRotated(expect.data(), wp, ip, n, 0.6f, -0.8f);
                k->windowRotated(got.data(), wp, ip, n, 0.6f, -0.8f);
                EXPECT_TRUE(SameBits(expect, got)) << "turned window";

                const float s2 = 1.7e-6f;
                std::vector<float> mx0 = RandomFloats(g, n, 1.0f), sm0 = RandomFloats(g, n, 1.0f);
                if (n > 2) mx0[2] = std::numeric_limits<float>::quiet_NaN();
                std::vector<float> mxA = mx0, smA = sm0, mxB = mx0, smB = sm0;
                plain.accumulateBoth(ip, mxA.data(), smA.data(), n, s2);
                k->accumulateBoth(ip, mxB.data(), smB.data(), n, s2);
                EXPECT_TRUE(SameBits(mxA, mxB) && SameBits(smA, smB)) << "both";
                mxA = mx0, mxB = mx0;
                plain.accumulateMax(ip, mxA.data(), n, s2);
                k->accumulateMax(ip, mxB.data(), n, s2);
                EXPECT_TRUE(SameBits(mxA, mxB)) << "max hold";
                smA = sm0, smB = sm0;
                plain.accumulateSum(ip, smA.data(), n, s2);
                k->accumulateSum(ip, smB.data(), n, s2);
                EXPECT_TRUE(SameBits(smA, smB)) << "sum";
            }
        }
    }
}

} // namespace
