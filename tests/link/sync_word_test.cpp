// Reading, autocorrelation and detection statistics of the sync word.

#include "link/sync_word.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SyncWordReading, BasesAndRefusals) {
    struct Case {
        const char* text;
        int length;
        SyncWordReading::Status status;
        std::uint32_t value;
        const char* bad;
    };
    const Case cases[] = {
        // 0x1234 = 4660 = 011064 (octal): the same 16-bit word.
        {"0x1234", 16, SyncWordReading::kOk, 0x1234, ""},
        {"4660", 16, SyncWordReading::kOk, 0x1234, ""},
        {"011064", 16, SyncWordReading::kOk, 0x1234, ""},
        {"0XABC", 12, SyncWordReading::kOk, 0xABC, ""},
        {"12G4", 16, SyncWordReading::kUnexpectedCharacter, 0, "G"},
        {"0x12g", 16, SyncWordReading::kUnexpectedCharacter, 0, "g"},
        {"0789", 16, SyncWordReading::kUnexpectedCharacter, 0, "8"}, // not an octal digit
        {"-5", 16, SyncWordReading::kUnexpectedCharacter, 0, "-"},
        {"0x1234", 12, SyncWordReading::kTooManyBits, 0, ""},
        {"4096", 12, SyncWordReading::kTooManyBits, 0, ""},
        {"4095", 12, SyncWordReading::kOk, 4095, ""},
        {"0xFFFFFF", 24, SyncWordReading::kOk, 0xFFFFFF, ""},
        {"99999999999999999999", 24, SyncWordReading::kTooManyBits, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SyncWordReading r = ReadSyncWord(c.text, c.length);
        EXPECT_EQ(r.status, c.status);
        if (c.status == SyncWordReading::kOk) {
            EXPECT_EQ(r.value, c.value);
        }
        EXPECT_EQ(r.badCharacter, c.bad);
    }
    EXPECT_EQ(
        SyncWordMessage(ReadSyncWord("12G4", 16), 16),
        "Unexpected character \"G\" in Sync Word\nSync word should be entered as:\n  \"0x1234\" for HEX\n"
        "  \"1234\" for base 10\n  \"01234\" for octal");
    EXPECT_EQ(SyncWordMessage(ReadSyncWord("0x1234", 12), 12),
              "Sync Word has more than 12 bits\nExtra bits ignored");
}

TEST(SyncWordAutocorrelation, KnownWords) {
    // The 13-bit Barker sequence + + + + + - - + + - + - + (least significant
    // bit first = 0x159F) has aperiodic sidelobes 0 at odd and 1 at even
    // offsets (Barker, 1953).
    const std::vector<int> barker = SyncAutocorrelation(0x159F, 13);
    ASSERT_EQ(barker.size(), 27u);
    for (int m = -13; m <= 13; ++m) {
        SCOPED_TRACE(m);
        const int expected = m == 0 ? 13 : (std::abs(m) % 2 == 0 && std::abs(m) < 13 ? 1 : 0);
        EXPECT_EQ(barker[static_cast<std::size_t>(13 + m)], expected);
    }
    // All ones: the overlap itself, N - |m|.
    const std::vector<int> ones = SyncAutocorrelation(0xFFFF, 16);
    for (int m = -16; m <= 16; ++m) EXPECT_EQ(ones[static_cast<std::size_t>(16 + m)], 16 - std::abs(m));
    // Any word: N at 0, magnitude 1 at +-(N - 1) (one product), 0 at +-N.
    for (std::uint32_t word : {0x1234u, 0xA5A5Au, 0u}) {
        for (int n : {12, 20, 24}) {
            const std::vector<int> r = SyncAutocorrelation(word & ((1u << n) - 1u), n);
            EXPECT_EQ(r[static_cast<std::size_t>(n)], n);
            EXPECT_EQ(std::abs(r[1]), 1);
            EXPECT_EQ(std::abs(r[static_cast<std::size_t>(2 * n - 1)]), 1);
            EXPECT_EQ(r.front(), 0);
            EXPECT_EQ(r.back(), 0);
        }
    }
    EXPECT_TRUE(SyncAutocorrelation(1, 0).empty());
    EXPECT_TRUE(SyncAutocorrelation(1, 33).empty());
}

TEST(SyncWordStatistics, BinomialSums) {
    EXPECT_EQ(SyncBinomial(16, 2), 120);
    EXPECT_EQ(SyncBinomial(16, 3), 560);
    EXPECT_EQ(SyncBinomial(24, 3), 2024);
    // Random data matches 16 bits with probability 2^-16 = 1.5259e-5; within
    // one error (1 + 16) / 65536 = 2.594e-4, two 137 / 65536, three 697 / 65536.
    EXPECT_DOUBLE_EQ(SyncFalseDetectProbability(16, 0), 1.0 / 65536.0);
    EXPECT_DOUBLE_EQ(SyncFalseDetectProbability(16, 1), 17.0 / 65536.0);
    EXPECT_DOUBLE_EQ(SyncFalseDetectProbability(16, 2), 137.0 / 65536.0);
    EXPECT_DOUBLE_EQ(SyncFalseDetectProbability(16, 3), 697.0 / 65536.0);
    EXPECT_DOUBLE_EQ(SyncFalseDetectProbability(16, 7), 697.0 / 65536.0); // more than 3 counts as 3
    // Missing the word at BER 0.01 with no errors allowed: 1 - 0.99^16 = 0.148542.
    EXPECT_NEAR(1.0 - SyncDetectProbability(0.01, 16, 0), 0.14854222890512447, 1e-15);
    // One error allowed adds 16 p q^15; the detect probabilities rise with k
    // and sum to 1 over all error counts (here checked at k = N with N = 3).
    const double p = 0.01, q = 0.99;
    EXPECT_NEAR(SyncDetectProbability(p, 16, 1), std::pow(q, 16) + 16 * p * std::pow(q, 15), 1e-15);
    EXPECT_NEAR(SyncDetectProbability(0.3, 3, 3), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(SyncDetectProbability(0.0, 24, 0), 1.0);
}

} // namespace
