/*
 * Tests qw::Dft, qw::ComplexBuffer and qw::Cis. A Dft is planned for one length and a forward
 * scale. Forward multiplies its result by that scale, while Backward and ForwardUnscaled never
 * scale. The tests check the sign convention: a tone exp(+2πikn/N) lands at bin k. They also check
 * that a scale of 1/N makes a forward and backward round trip the identity, and that misaligned or
 * separate output storage gives the same transform. Planning refuses length 0 and lengths above
 * kMaxSize, and plans can be made and run on several threads at once.
 */
#include "platform/dft.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// exp(+2 pi i k n / N): a tone at +k bins.
qw::ComplexF Tone(int k, int n, int N) {
    // For k=5, n=1, N=256 this is 2π·5/256 ≈ 0.1227 radians.
    const double a = 2.0 * kPi * k * n / N;
    return qw::ComplexF(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
}

TEST(Dft, ForwardPutsAPositiveToneAtItsBinWithTheScale) {
    // Orthogonality: sum_n exp(2 pi i (k0 - k) n / N) is N at k = k0 and 0
    // elsewhere, so with the scale 1/N the bin k0 reads exactly 1.
    const int N = 256, k0 = 5;
    qw::ComplexBuffer x(N);
    for (int n = 0; n < N; ++n) x[n] = Tone(k0, n, N);
    // The forward scale 1/N turns the sum N at bin k0 into 1.
    qw::Dft dft(N, 1.0f / N);
    dft.Forward(x.Data());
    for (int k = 0; k < N; ++k) {
        const double expected = k == k0 ? 1.0 : 0.0;
        EXPECT_NEAR(x[k].real(), expected, 1e-5) << k;
        EXPECT_NEAR(x[k].imag(), 0.0, 1e-5) << k;
    }
}

TEST(Dft, BackwardIsUnscaledAndARoundTripWithScaleOneOverNIsTheIdentity) {
    const int N = 1000; // not a power of two
    qw::Dft dft(N, 1.0f / N);
    qw::ComplexBuffer x(N);
    // Every other bin is zero, because a new ComplexBuffer starts zeroed (see the ComplexBuffer
    // test).
    x[7] = qw::ComplexF(1.0f, 0.0f);
    dft.Backward(x.Data());
    // A single unit bin k = 7 gives exp(+2 pi i 7 n / N) without any factor.
    for (int n = 0; n < N; n += 37) {
        EXPECT_NEAR(x[n].real(), Tone(7, n, N).real(), 1e-5);
        EXPECT_NEAR(x[n].imag(), Tone(7, n, N).imag(), 1e-5);
    }
    // Forward divides by N and the unscaled Backward multiplies the sum back by N, so the copy
    // must come back unchanged.
    std::vector<qw::ComplexF> original(x.Data(), x.Data() + N);
    dft.Forward(x.Data());
    dft.Backward(x.Data());
    for (int n = 0; n < N; ++n) EXPECT_NEAR(std::abs(x[n] - original[n]), 0.0, 1e-5);
}

TEST(Dft, UnscaledForwardAndMisalignedDataGiveTheSameTransform) {
    const int N = 64;
    // With scale 0.25 the scaled and unscaled results differ only by that factor, which the float
    // comparison checks bin by bin.
    qw::Dft dft(N, 0.25f);
    EXPECT_EQ(dft.Size(), N);
    EXPECT_EQ(dft.ForwardScale(), 0.25f);
    qw::ComplexBuffer aligned(N);
    // One element past an aligned start is 8 bytes off the planned alignment.
    qw::ComplexBuffer storage(N + 1);
    qw::ComplexF* shifted = storage.Data() + 1;
    for (int n = 0; n < N; ++n) aligned[n] = shifted[n] = qw::ComplexF(static_cast<float>(n % 5), -1.0f);
    dft.Forward(aligned.Data());
    dft.ForwardUnscaled(shifted);
    for (int k = 0; k < N; ++k) {
        EXPECT_FLOAT_EQ(aligned[k].real(), 0.25f * shifted[k].real());
        EXPECT_FLOAT_EQ(aligned[k].imag(), 0.25f * shifted[k].imag());
    }
}

TEST(Dft, OutOfPlaceForwardLeavesItsInputAndMatchesInPlace) {
    const int N = 512;
    qw::Dft dft(N, 1.0f);
    qw::ComplexBuffer in(N), out(N), reference(N);
    for (int n = 0; n < N; ++n) in[n] = reference[n] = qw::ComplexF(std::cos(0.3f * n), 0.5f * (n % 3));
    dft.ForwardUnscaled(reference.Data());
    dft.ForwardUnscaled(in.Data(), out.Data());
    for (int k = 0; k < N; ++k) ASSERT_EQ(out[k], reference[k]) << k;
    // The input is untouched: n=5 gives cos(0.3·5)=cos(1.5) and 5%3=2, so the imaginary part is
    // 0.5·2.
    EXPECT_EQ(in[5], qw::ComplexF(std::cos(1.5f), 0.5f * 2));
    // Output storage off the planned alignment goes the long way, same result.
    qw::ComplexBuffer storage(N + 1);
    dft.ForwardUnscaled(in.Data(), storage.Data() + 1);
    // This comparison uses a tolerance instead of the exact equality used for aligned output.
    for (int k = 0; k < N; ++k) ASSERT_NEAR(std::abs(storage[k + 1] - reference[k]), 0.0, 1e-3) << k;
}

TEST(Dft, RefusesLengthsOutsideTheRangeAndPlansTheLargest) {
    // Both length 0 and one past kMaxSize throw XError, so the valid range is 1 to kMaxSize.
    EXPECT_THROW(qw::Dft(0), XError);
    EXPECT_THROW(qw::Dft(qw::Dft::kMaxSize + 1), XError);
    qw::Dft largest(qw::Dft::kMaxSize);
    EXPECT_EQ(largest.Size(), 1 << 23);
}

TEST(Dft, TransformsMadeAndUsedOnSeveralThreadsAtOnce) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 25; ++round) {
                // Lengths run from 32 to 1024; for example t=2 and round=5 give 7%6=1, so N=64.
                const int N = 32 << ((t + round) % 6);
                qw::Dft dft(N, 1.0f / N);
                qw::ComplexBuffer x(N);
                for (int n = 0; n < N; ++n) x[n] = Tone(3, n, N);
                dft.Forward(x.Data());
                // Failures are counted in an atomic and checked only after every thread has
                // joined.
                if (std::abs(x[3] - qw::ComplexF(1.0f, 0.0f)) > 1e-4f) ++failures;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ComplexBuffer, DimensionZeroesNewStorageAndKeepsTheSameSize) {
    qw::ComplexBuffer b(4);
    EXPECT_EQ(b[3], qw::ComplexF(0.0f, 0.0f));
    b[3] = qw::ComplexF(2.0f, 3.0f);
    // Dimension to the current size keeps the contents, while a new size zeroes them.
    b.Dimension(4);
    EXPECT_EQ(b[3], qw::ComplexF(2.0f, 3.0f));
    b.Dimension(8);
    EXPECT_EQ(b[3], qw::ComplexF(0.0f, 0.0f));
    qw::ComplexBuffer moved(std::move(b));
    EXPECT_EQ(moved.Size(), 8);
    // A moved-from buffer reports size 0.
    EXPECT_EQ(b.Size(), 0);
    EXPECT_THROW(moved.Dimension(-1), XError);
}

TEST(Cis, UnitPhasorsOfTheAngles) {
    const float angles[4] = {0.0f, static_cast<float>(kPi / 2), static_cast<float>(kPi), -1.0f};
    qw::ComplexF out[4];
    // Cis writes cos(a) + i·sin(a) for each of the 4 angles.
    qw::Cis(angles, out, 4);
    EXPECT_NEAR(out[0].real(), 1.0, 1e-7);
    EXPECT_NEAR(out[1].imag(), 1.0, 1e-7);
    EXPECT_NEAR(out[2].real(), -1.0, 1e-7);
    EXPECT_NEAR(out[3].real(), std::cos(-1.0), 1e-7);
    EXPECT_NEAR(out[3].imag(), std::sin(-1.0), 1e-7);
}

} // namespace
