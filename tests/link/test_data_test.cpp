/*
 * Checks the data sources that feed bit streams: the PRBS source built from an n-cell register and
 * the alternating clock source. The 9-cell sequence is compared bit by bit with a separate
 * reference recurrence. Every register length from 2 to 20 is checked for a maximal period,
 * lengths 1 and 25 must throw, and reads must wrap after one period. Multi-bit reads weight the
 * first bit as 1, and the clock source must start again at 1 after Reset.
 */
#include "link/test_data.h"

#include "link/reference_bits.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PrbsDataSource, NineStageSequenceMatchesItsRecurrence) {
    prbsDataSource source(9);
    ASSERT_EQ(source.Length(), 511);
    const std::vector<int> reference = Prbs9Reference(511);
    int ones = 0;
    for (int i = 0; i < 511; ++i) {
        ASSERT_EQ(source.sequence[i], reference[i]) << i;
        ones += source.sequence[i];
    }
    EXPECT_EQ(ones, 256); // 2^(9-1)
    for (int i = 0; i < 9; ++i) EXPECT_EQ(source.sequence[i], 1);
}

// A sequence of period 2^n - 1 from an n-cell register is maximal exactly when
// its n-bit windows (read cyclically) run through every non-zero value once;
// the number of ones is then 2^(n-1).
TEST(PrbsDataSource, EveryRegisterLengthGivesAMaximalSequence) {
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
        SCOPED_TRACE(n);
        prbsDataSource source(n);
        const int period = (1 << n) - 1;
        ASSERT_EQ(source.Length(), period);
        std::vector<char> seen(static_cast<std::size_t>(1) << n, 0);
        unsigned window = 0;
        const unsigned mask = (1u << n) - 1;
        // Preload the first n - 1 bits so that the first pass of the loop completes the window
        // that starts at position 0; the modulo index then wraps into the start of the sequence,
        // so the last n - 1 windows are read cyclically.
        for (int i = 0; i < n - 1; ++i) window = (window << 1) | static_cast<unsigned>(source.sequence[i]);
        int ones = 0, repeats = 0;
        for (int i = 0; i < period; ++i) {
            ones += source.sequence[i];
            window = ((window << 1) | static_cast<unsigned>(source.sequence[(i + n - 1) % period])) & mask;
            // There are 2^n - 1 windows and 2^n - 1 non-zero values, so a zero window or a
            // repeated one shows the sequence is not maximal; for n = 3, the seven windows must be
            // 1 to 7 in some order.
            if (window == 0 || seen[window]) ++repeats;
            seen[window] = 1;
        }
        EXPECT_EQ(repeats, 0);
        EXPECT_EQ(ones, 1 << (n - 1));
    }
}

TEST(PrbsDataSource, RefusesRegisterLengthsOutsideTheRange) {
    EXPECT_THROW(prbsDataSource(1), XError);
    EXPECT_THROW(prbsDataSource(25), XError);
}

TEST(PrbsDataSource, NextSymbolWrapsAndNextBitsReadsFirstBitAsWeightOne) {
    prbsDataSource source(5);
    for (int i = 0; i < 31; ++i) source.NextSymbol();
    // A 5-cell register has period 2^5 - 1 = 31, so the 32nd read is index 0 again.
    EXPECT_EQ(source.NextSymbol(), source.sequence[0]); // the period starts again
    source.Reset();
    EXPECT_EQ(source.position, 0);

    // A sequence starting 1, 1, 0, 1: two bits per read give 1 + 2 = 3, then 0 + 2 = 2.
    source.sequence[0] = 1, source.sequence[1] = 1, source.sequence[2] = 0, source.sequence[3] = 1;
    source.SetBitsPerRead(2);
    EXPECT_EQ(source.NextBits(), 3);
    EXPECT_EQ(source.NextBits(), 2);
    // With zero bits per read, NextBits returns 0 and consumes nothing, so position stays at 4
    // after the two 2-bit reads.
    source.SetBitsPerRead(0);
    EXPECT_EQ(source.NextBits(), 0);
    EXPECT_EQ(source.position, 4);
}

TEST(ClockDataSource, AlternatesStartingWithOne) {
    clockDataSource source;
    source.SetBitsPerRead(4); // ignored: one bit per read
    EXPECT_EQ(source.NextBits(), 1);
    EXPECT_EQ(source.NextSymbol(), 0);
    EXPECT_EQ(source.NextSymbol(), 1);
    source.Reset();
    EXPECT_EQ(source.NextSymbol(), 1);
}

} // namespace
