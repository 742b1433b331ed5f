#include "link/spectrum_frame_loops.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QW_X86_KERNELS 1
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the headers' deliberately undefined pass-through registers of
// the 512-bit permutes and masked operations for uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace spectrumloops {

namespace {

// --- Plain loops: the reference for every other version.

void Window(float* __restrict out, const float* __restrict w, const float* __restrict in, int n) {
    for (int i = 0; i < n; ++i) {
        out[2 * i] = w[i] * in[2 * i];
        out[2 * i + 1] = w[i] * in[2 * i + 1];
    }
}

void WindowRotated(float* __restrict out, const float* __restrict w, const float* __restrict in, int n,
                   float rr, float ri) {
    for (int i = 0; i < n; ++i) {
        const float sr = in[2 * i], si = in[2 * i + 1];
        out[2 * i] = w[i] * (rr * sr - ri * si);
        out[2 * i + 1] = w[i] * (rr * si + ri * sr);
    }
}

inline float Power(const float* x, int k, float s2) {
    return (x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]) * s2;
}

void AccumulateBoth(const float* __restrict x, float* __restrict mx, float* __restrict sm, int n, float s2) {
    for (int k = 0; k < n; ++k) {
        const float p = Power(x, k, s2);
        mx[k] = mx[k] < p ? p : mx[k];
        sm[k] += p;
    }
}

void AccumulateMax(const float* __restrict x, float* __restrict mx, int n, float s2) {
    for (int k = 0; k < n; ++k) {
        const float p = Power(x, k, s2);
        mx[k] = mx[k] < p ? p : mx[k];
    }
}

void AccumulateSum(const float* __restrict x, float* __restrict sm, int n, float s2) {
    for (int k = 0; k < n; ++k) sm[k] += Power(x, k, s2);
}

const Kernels kPlain = {"plain", 0, Window, WindowRotated, AccumulateBoth, AccumulateMax, AccumulateSum};

// The vector loops start where the array they store to is aligned to the
// vector width, after up to a vector's worth of values through the plain
// loops: a store (or load) that straddles two cache lines costs about twice
// as much, which shows once the arrays no longer fit the nearest cache.
// `size`: bytes per value of p; an array not aligned even to that keeps no lead.
inline int Lead(const void* p, int align, int size, int n) {
    const auto offset = static_cast<int>(reinterpret_cast<std::uintptr_t>(p) % static_cast<unsigned>(align));
    const int lead = offset == 0 ? 0 : (align - offset) / size;
    return lead < n ? lead : n;
}

#if defined(QW_X86_KERNELS)

// --- 256-bit version: 8 complex values per step.
//
// The power of 8 values: the squares' real parts and imaginary parts are
// gathered within each 128-bit half (values 0 1 4 5 | 2 3 6 7), added, and the
// 64-bit pairs put back in order.

#define QW_AVX2 __attribute__((target("avx2")))

QW_AVX2 inline __m256 Power8(const float* x, __m256 s2) {
    const __m256 a = _mm256_loadu_ps(x), b = _mm256_loadu_ps(x + 8);
    const __m256 re = _mm256_shuffle_ps(a, b, 0x88), im = _mm256_shuffle_ps(a, b, 0xDD);
    const __m256 p = _mm256_add_ps(_mm256_mul_ps(re, re), _mm256_mul_ps(im, im));
    const __m256 ordered = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(p), 0xD8));
    return _mm256_mul_ps(ordered, s2);
}

QW_AVX2 void Window8(float* __restrict out, const float* __restrict w, const float* __restrict in, int n) {
    int i = Lead(out, 32, 8, n);
    Window(out, w, in, i);
    const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    for (; i + 8 <= n; i += 8) {
        const __m256 c = _mm256_loadu_ps(w + i);
        const __m256 a = _mm256_loadu_ps(in + 2 * i), b = _mm256_loadu_ps(in + 2 * i + 8);
        _mm256_storeu_ps(out + 2 * i, _mm256_mul_ps(_mm256_permutevar8x32_ps(c, low), a));
        _mm256_storeu_ps(out + 2 * i + 8, _mm256_mul_ps(_mm256_permutevar8x32_ps(c, high), b));
    }
    Window(out + 2 * i, w + i, in + 2 * i, n - i);
}

// (rr sr - ri si, rr si + ri sr) for 4 samples: the products of the samples
// and of their swapped parts, subtracted in the real lanes and added in the
// imaginary lanes.
QW_AVX2 inline __m256 Turn4(__m256 s, __m256 rr, __m256 ri) {
    return _mm256_addsub_ps(_mm256_mul_ps(rr, s), _mm256_mul_ps(ri, _mm256_permute_ps(s, 0xB1)));
}

QW_AVX2 void WindowRotated8(float* __restrict out, const float* __restrict w, const float* __restrict in,
                            int n, float rr, float ri) {
    int i = Lead(out, 32, 8, n);
    WindowRotated(out, w, in, i, rr, ri);
    const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    const __m256 vr = _mm256_set1_ps(rr), vi = _mm256_set1_ps(ri);
    for (; i + 8 <= n; i += 8) {
        const __m256 c = _mm256_loadu_ps(w + i);
        const __m256 a = Turn4(_mm256_loadu_ps(in + 2 * i), vr, vi);
        const __m256 b = Turn4(_mm256_loadu_ps(in + 2 * i + 8), vr, vi);
        _mm256_storeu_ps(out + 2 * i, _mm256_mul_ps(_mm256_permutevar8x32_ps(c, low), a));
        _mm256_storeu_ps(out + 2 * i + 8, _mm256_mul_ps(_mm256_permutevar8x32_ps(c, high), b));
    }
    WindowRotated(out + 2 * i, w + i, in + 2 * i, n - i, rr, ri);
}

QW_AVX2 void AccumulateBoth8(const float* __restrict x, float* __restrict mx, float* __restrict sm, int n,
                             float s2) {
    int k = Lead(mx, 32, 4, n);
    AccumulateBoth(x, mx, sm, k, s2);
    const __m256 s = _mm256_set1_ps(s2);
    for (; k + 8 <= n; k += 8) {
        const __m256 p = Power8(x + 2 * k, s);
        // max(p, m) is m unless p > m: the plain loop's `m < p ? p : m`, NaN included.
        _mm256_storeu_ps(mx + k, _mm256_max_ps(p, _mm256_loadu_ps(mx + k)));
        _mm256_storeu_ps(sm + k, _mm256_add_ps(_mm256_loadu_ps(sm + k), p));
    }
    AccumulateBoth(x + 2 * k, mx + k, sm + k, n - k, s2);
}

QW_AVX2 void AccumulateMax8(const float* __restrict x, float* __restrict mx, int n, float s2) {
    int k = Lead(mx, 32, 4, n);
    AccumulateMax(x, mx, k, s2);
    const __m256 s = _mm256_set1_ps(s2);
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps(mx + k, _mm256_max_ps(Power8(x + 2 * k, s), _mm256_loadu_ps(mx + k)));
    AccumulateMax(x + 2 * k, mx + k, n - k, s2);
}

QW_AVX2 void AccumulateSum8(const float* __restrict x, float* __restrict sm, int n, float s2) {
    int k = Lead(sm, 32, 4, n);
    AccumulateSum(x, sm, k, s2);
    const __m256 s = _mm256_set1_ps(s2);
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps(sm + k, _mm256_add_ps(_mm256_loadu_ps(sm + k), Power8(x + 2 * k, s)));
    AccumulateSum(x + 2 * k, sm + k, n - k, s2);
}

const Kernels kAvx2 = {"avx2", 256, Window8, WindowRotated8, AccumulateBoth8, AccumulateMax8, AccumulateSum8};

// --- 512-bit version: 16 complex values per step. The real and imaginary
// squares are gathered across two registers in one permute each.

#define QW_AVX512 __attribute__((target("avx512f")))

QW_AVX512 inline __m512 Power16(const float* x, __m512 s2) {
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512 a = _mm512_loadu_ps(x), b = _mm512_loadu_ps(x + 16);
    const __m512 re = _mm512_permutex2var_ps(a, even, b), im = _mm512_permutex2var_ps(a, odd, b);
    return _mm512_mul_ps(_mm512_add_ps(_mm512_mul_ps(re, re), _mm512_mul_ps(im, im)), s2);
}

QW_AVX512 void Window16(float* __restrict out, const float* __restrict w, const float* __restrict in, int n) {
    int i = Lead(out, 64, 8, n);
    Window(out, w, in, i);
    const __m512i low = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i high = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    for (; i + 16 <= n; i += 16) {
        const __m512 c = _mm512_loadu_ps(w + i);
        const __m512 a = _mm512_loadu_ps(in + 2 * i), b = _mm512_loadu_ps(in + 2 * i + 16);
        _mm512_storeu_ps(out + 2 * i, _mm512_mul_ps(_mm512_permutexvar_ps(low, c), a));
        _mm512_storeu_ps(out + 2 * i + 16, _mm512_mul_ps(_mm512_permutexvar_ps(high, c), b));
    }
    Window(out + 2 * i, w + i, in + 2 * i, n - i);
}

QW_AVX512 inline __m512 Turn8(__m512 s, __m512 rr, __m512 ri) {
    const __m512 a = _mm512_mul_ps(rr, s), b = _mm512_mul_ps(ri, _mm512_permute_ps(s, 0xB1));
    // Real lanes (even) a - b, imaginary lanes a + b.
    return _mm512_mask_sub_ps(_mm512_add_ps(a, b), 0x5555, a, b);
}

QW_AVX512 void WindowRotated16(float* __restrict out, const float* __restrict w, const float* __restrict in,
                               int n, float rr, float ri) {
    int i = Lead(out, 64, 8, n);
    WindowRotated(out, w, in, i, rr, ri);
    const __m512i low = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i high = _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    const __m512 vr = _mm512_set1_ps(rr), vi = _mm512_set1_ps(ri);
    for (; i + 16 <= n; i += 16) {
        const __m512 c = _mm512_loadu_ps(w + i);
        const __m512 a = Turn8(_mm512_loadu_ps(in + 2 * i), vr, vi);
        const __m512 b = Turn8(_mm512_loadu_ps(in + 2 * i + 16), vr, vi);
        _mm512_storeu_ps(out + 2 * i, _mm512_mul_ps(_mm512_permutexvar_ps(low, c), a));
        _mm512_storeu_ps(out + 2 * i + 16, _mm512_mul_ps(_mm512_permutexvar_ps(high, c), b));
    }
    WindowRotated(out + 2 * i, w + i, in + 2 * i, n - i, rr, ri);
}

QW_AVX512 void AccumulateBoth16(const float* __restrict x, float* __restrict mx, float* __restrict sm, int n,
                                float s2) {
    int k = Lead(mx, 64, 4, n);
    AccumulateBoth(x, mx, sm, k, s2);
    const __m512 s = _mm512_set1_ps(s2);
    for (; k + 16 <= n; k += 16) {
        const __m512 p = Power16(x + 2 * k, s);
        _mm512_storeu_ps(mx + k, _mm512_max_ps(p, _mm512_loadu_ps(mx + k)));
        _mm512_storeu_ps(sm + k, _mm512_add_ps(_mm512_loadu_ps(sm + k), p));
    }
    AccumulateBoth(x + 2 * k, mx + k, sm + k, n - k, s2);
}

QW_AVX512 void AccumulateMax16(const float* __restrict x, float* __restrict mx, int n, float s2) {
    int k = Lead(mx, 64, 4, n);
    AccumulateMax(x, mx, k, s2);
    const __m512 s = _mm512_set1_ps(s2);
    for (; k + 16 <= n; k += 16)
        _mm512_storeu_ps(mx + k, _mm512_max_ps(Power16(x + 2 * k, s), _mm512_loadu_ps(mx + k)));
    AccumulateMax(x + 2 * k, mx + k, n - k, s2);
}

QW_AVX512 void AccumulateSum16(const float* __restrict x, float* __restrict sm, int n, float s2) {
    int k = Lead(sm, 64, 4, n);
    AccumulateSum(x, sm, k, s2);
    const __m512 s = _mm512_set1_ps(s2);
    for (; k + 16 <= n; k += 16)
        _mm512_storeu_ps(sm + k, _mm512_add_ps(_mm512_loadu_ps(sm + k), Power16(x + 2 * k, s)));
    AccumulateSum(x + 2 * k, sm + k, n - k, s2);
}

const Kernels kAvx512 = {"avx512",       512, Window16, WindowRotated16, AccumulateBoth16, AccumulateMax16,
                         AccumulateSum16};

#endif

} // namespace

std::vector<const Kernels*> Available() {
    std::vector<const Kernels*> list{&kPlain};
#if defined(QW_X86_KERNELS)
    // Asked at run time (not through load-time version resolution), so that
    // sanitized builds run the same code.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) list.push_back(&kAvx2);
    if (__builtin_cpu_supports("avx512f")) list.push_back(&kAvx512);
#endif
    return list;
}

const Kernels& Chosen(int transformSize) {
    static const std::vector<const Kernels*> versions = Available();
    static const Kernels* const narrow = [] {
        for (const Kernels* k : versions)
            if (k->width == 256) return k;
        return versions.front();
    }();
    static const Kernels* const widest = versions.back();
    return transformSize <= kWideLimit ? *widest : *narrow;
}

} // namespace spectrumloops
