#pragma once
// The spectrum engine's per-frame loops outside the transform: windowing the
// record and accumulating the power of the transform. They run for every
// averaged frame, so each exists as plain C++ and, on x86-64, as hand-written
// versions for the wider vector units, chosen by what the processor has (asked
// on first use). Every version computes each value with the same operations in
// the same order as the plain loop (no fused multiply-add), so the results do
// not depend on the processor.
//
// Samples and transform values are interleaved complex floats (re, im).

#include <vector>

namespace spectrumloops {

struct Kernels {
    const char* name;
    int width; // bits of the vector registers used; 0 for the plain loops
    // out[i] := w[i] x in[i] for n complex samples (both parts by one coefficient).
    void (*window)(float* out, const float* w, const float* in, int n);
    // The same with each sample turned by rr + i ri first.
    void (*windowRotated)(float* out, const float* w, const float* in, int n, float rr, float ri);
    // The power s2 (re^2 + im^2) of n complex values into a max hold and a sum,
    // into a max hold only, or into a sum only.
    void (*accumulateBoth)(const float* x, float* mx, float* sm, int n, float s2);
    void (*accumulateMax)(const float* x, float* mx, int n, float s2);
    void (*accumulateSum)(const float* x, float* sm, int n, float s2);
};

// Frames up to this transform size use the widest vectors the processor has.
// Larger ones use 256-bit vectors where present: measured on a processor
// with 512-bit vectors, the wider loops win while a frame's arrays stay in
// the core's own caches (2048 points) and lose once they stream from the
// shared cache (65536 points); 8192 points is a tie.
constexpr int kWideLimit = 8192;

// The version for frames of this transform size on this processor.
const Kernels& Chosen(int transformSize);
// Every version this processor can run, the plain loops first.
std::vector<const Kernels*> Available();

} // namespace spectrumloops
