#include "platform/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(R250, OutputFollowsTheShiftRegisterRecurrence) {
    // Whatever the seeding, every word from the 251st on is x[n-103] XOR x[n-250].
    qw::R250 stream(12345);
    std::vector<std::uint32_t> x(800);
    for (std::uint32_t& w : x) w = stream.NextWord();
    for (std::size_t n = 250; n < x.size(); ++n) ASSERT_EQ(x[n], x[n - 103] ^ x[n - 250]) << n;
}

TEST(R250, SameSeedSameStreamAndUniformValuesInTheHalfOpenInterval) {
    qw::R250 a(1), b(1), c(2);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t wa = a.NextWord();
        EXPECT_EQ(wa, b.NextWord());
        differs = differs || wa != c.NextWord();
    }
    EXPECT_TRUE(differs);

    // Uniform on [0, 2 pi): mean pi, standard error 2 pi / sqrt(12 n).
    const int n = 100000;
    const float twoPi = 8.0f * std::atan(1.0f);
    std::vector<float> v(n);
    qw::R250 stream(1);
    stream.Uniform(v.data(), n, 0.0f, twoPi);
    double sum = 0.0;
    for (float x : v) {
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, twoPi);
        sum += x;
    }
    const double standardError = twoPi / std::sqrt(12.0 * n);
    EXPECT_NEAR(sum / n, twoPi / 2.0, 4.0 * standardError);
}

TEST(Random15, RecurrenceValuesAndRange) {
    // By hand: state 1 x 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41;
    // then 2745024 x 214013 + 2531011 mod 2^32 = 3357800067, whose bits 16-30 are 18467.
    qw::Random15 r(1);
    EXPECT_EQ(r.Next(), 41);
    EXPECT_EQ(r.Next(), 18467);
    for (int i = 0; i < 10000; ++i) {
        const int v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(Random15, EachThreadHasItsOwnSequence) {
    // This thread draws a few values first; a new thread still starts from seed 1.
    for (int i = 0; i < 3; ++i) qw::ThreadRandom15().Next();
    std::vector<int> first, second;
    std::thread a([&first] {
        for (int i = 0; i < 4; ++i) first.push_back(qw::ThreadRandom15().Next());
    });
    a.join();
    std::thread b([&second] {
        for (int i = 0; i < 4; ++i) second.push_back(qw::ThreadRandom15().Next());
    });
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], 41);
}

TEST(Random15, ScaledPositionsUseSixtyFourBitProducts) {
    // 32767 x 524288 overflows 32 bits; the position is 524288 - 16 (by hand).
    EXPECT_EQ(qw::ScaleRandom15(32767, 524288), 524272);
    EXPECT_EQ(qw::ScaleRandom15(0, 1000), 0);
    EXPECT_EQ(qw::ScaleRandom15(16384, 1000), 500);
    EXPECT_EQ(qw::ScaleRandom15(100, 0), 0);
}

} // namespace
