#pragma once
// Bit sources for the modulation simulator's test data: a maximal-length
// pseudo-random binary sequence and an alternating 1, 0, 1, ... pattern.

#include "framework/containers.h"

// A source of data bits, read one symbol at a time.
class BinaryDataSource {
public:
    virtual ~BinaryDataSource() = default;
    virtual void Reset() = 0;
    // The next bit (0 or 1).
    virtual int NextSymbol() = 0;
    // How many bits one NextBits call reads.
    virtual void SetBitsPerRead(int n) { bitsPerRead = n; }
    // The next group of bits as a number; the first bit read has weight 1.
    virtual int NextBits() = 0;

    int bitsPerRead = 1;
};

// A maximal-length sequence from a Fibonacci shift register of n cells that
// starts at all ones: period 2^n - 1, of which 2^(n-1) bits are 1, beginning
// with n ones. The whole period is generated once and then read cyclically.
class prbsDataSource : public BinaryDataSource {
public:
    static constexpr int kMinRegister = 2;
    static constexpr int kMaxRegister = 24; // 16 Mbit period

    // registerLength n: kMinRegister .. kMaxRegister, else XError.
    explicit prbsDataSource(int registerLength);

    void Reset() override { position = 0; }
    int NextSymbol() override;
    // 0 when bits-per-read is not positive. At most 30 bits are read.
    int NextBits() override;

    int Length() const { return length; }

    Vector<char> sequence; // one period of 0 and 1 values
    int length = 0;
    int position = 0;

private:
    void Generate(int n);
};

// 1, 0, 1, 0, ... after a reset.
class clockDataSource : public BinaryDataSource {
public:
    void Reset() override { state = 0; }
    int NextSymbol() override {
        state = 1 - state;
        return state;
    }
    // Always one bit, whatever bits-per-read is.
    int NextBits() override { return NextSymbol(); }

    int state = 0;
};
