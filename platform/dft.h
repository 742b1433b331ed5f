#pragma once
// One-dimensional complex single-precision discrete Fourier transforms, the
// aligned buffers they work best on, and a vector complex exponential. The
// transform library stays behind this header.
//
// Conventions: the forward transform is X[k] = s * sum_n x[n] exp(-2 pi i n k / N)
// with the per-plan scale s, so bin k stands for +k / (N dt); the backward
// transform is x[n] = sum_k X[k] exp(+2 pi i n k / N), never scaled.

#include <complex>
#include <memory>

namespace qw {

using ComplexF = std::complex<float>;

// A heap array of complex single-precision values, aligned for the transform
// library's vector code. Elements start at zero. Movable, not copyable.
class ComplexBuffer {
public:
    ComplexBuffer() = default;
    explicit ComplexBuffer(int n);
    ComplexBuffer(const ComplexBuffer&) = delete;
    ComplexBuffer& operator=(const ComplexBuffer&) = delete;
    ComplexBuffer(ComplexBuffer&& other) noexcept;
    ComplexBuffer& operator=(ComplexBuffer&& other) noexcept;
    ~ComplexBuffer();

    // Changes the size; contents are kept when the size stays the same and
    // are zero otherwise. A negative size raises XError, a failed allocation
    // XMemError.
    void Dimension(int n);
    void Release();
    void Zero();

    int Size() const { return size_; }
    ComplexF* Data() { return data_; }
    const ComplexF* Data() const { return data_; }
    ComplexF& operator[](int i) { return data_[i]; }
    const ComplexF& operator[](int i) const { return data_[i]; }

private:
    ComplexF* data_ = nullptr;
    int size_ = 0;
};

// A planned transform of one length. Plans are made once (quickly, and with
// the same result on every run) under a process-wide lock, so engines on
// different threads may create and destroy transforms at any time; executing
// one transform on different data from several threads at once is safe.
// Data may live anywhere: storage that is not aligned like a ComplexBuffer is
// transformed through a temporary aligned copy.
class Dft {
public:
    static constexpr int kMaxSize = 1 << 23;

    // n: 1 .. kMaxSize points (any length; powers of two are fastest).
    // forwardScale multiplies every output of Forward. Raises XError for a bad
    // length or when the library refuses the plan, XMemError when out of memory.
    explicit Dft(int n, float forwardScale = 1.0f);
    Dft(const Dft&) = delete;
    Dft& operator=(const Dft&) = delete;
    ~Dft();

    int Size() const;
    float ForwardScale() const;

    // In place on Size() values.
    void Forward(ComplexF* data) const;
    // The forward transform without the scale, for callers that fold the
    // scale into a later pass over the output.
    void ForwardUnscaled(ComplexF* data) const;
    // The same from `in` into `out` (Size() values each, not overlapping),
    // leaving `in` unchanged. Out of place the library needs no internal
    // copy, which makes short transforms noticeably faster.
    void ForwardUnscaled(const ComplexF* in, ComplexF* out) const;
    void Backward(ComplexF* data) const;

private:
    struct Plans;
    std::unique_ptr<Plans> plans_;
};

// out[i] := cos(x[i]) + i sin(x[i]) for i = 0 .. n-1 (angles in radians).
void Cis(const float* x, ComplexF* out, int n);

} // namespace qw
