#pragma once
// Pseudo-random numbers for the signal simulation: a reproducible uniform
// stream (the R250 shift-register generator) and a small 15-bit integer
// generator with one independent state per thread.

#include <cstdint>

namespace qw {

// The R250 generator (Kirkpatrick and Stoll, 1981): x[n] = x[n-103] XOR
// x[n-250] on 32-bit words. The table is filled from the seed by a linear
// congruential generator with independent bit planes, so one seed always
// gives the same full-period stream.
class R250 {
public:
    explicit R250(std::uint32_t seed = 1);

    std::uint32_t NextWord();
    // One value uniform in [a, b) (a < b), with 24 random bits.
    float Uniform(float a, float b);
    // n values uniform in [a, b).
    void Uniform(float* out, int n, float a, float b);

private:
    std::uint32_t table_[250];
    int index_ = 0;
};

// Integers 0 .. 32767 from the linear congruential recurrence
// state := state x 214013 + 2531011 (mod 2^32), value := bits 16 .. 30 of the
// state. Not thread-safe by itself: each thread uses its own (ThreadRandom15).
class Random15 {
public:
    static constexpr int kMax = 32767;

    explicit Random15(std::uint32_t seed = 1) : state_(seed) {}
    void Seed(std::uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t state_;
};

// The calling thread's own generator, seeded with 1 when the thread first
// asks for it; threads never share or disturb each other's sequences.
Random15& ThreadRandom15();

// floor(r x n / 32768) in 64-bit arithmetic: a position 0 .. n-1 for a draw r
// in 0 .. 32767 and a length n >= 1 (0 when n < 1).
int ScaleRandom15(int r, int n);

} // namespace qw
