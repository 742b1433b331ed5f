#include "platform/random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qw {

namespace {

// Whether the 32 bit planes of the table (plane b: bit b of every word) are
// linearly independent over GF(2); then every plane is non-zero and runs
// through the recurrence's full period, and no plane is a sum of others.
bool PlanesIndependent(const std::uint32_t (&table)[250]) {
    using Plane = std::array<std::uint64_t, 4>; // 250 bits
    std::array<Plane, 32> basis{};
    std::array<int, 32> pivot{};
    int rank = 0;
    for (int b = 0; b < 32; ++b) {
        Plane plane{};
        for (int w = 0; w < 250; ++w)
            if ((table[w] >> b) & 1u) plane[static_cast<std::size_t>(w / 64)] |= std::uint64_t{1} << (w % 64);
        for (int r = 0; r < rank; ++r) {
            const int p = pivot[static_cast<std::size_t>(r)];
            if ((plane[static_cast<std::size_t>(p / 64)] >> (p % 64)) & 1u)
                for (std::size_t i = 0; i < 4; ++i) plane[i] ^= basis[static_cast<std::size_t>(r)][i];
        }
        int lead = -1;
        for (int i = 249; i >= 0 && lead < 0; --i)
            if ((plane[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1u) lead = i;
        if (lead < 0) return false;
        basis[static_cast<std::size_t>(rank)] = plane;
        pivot[static_cast<std::size_t>(rank)] = lead;
        ++rank;
    }
    return true;
}

} // namespace

R250::R250(std::uint32_t seed) {
    // Fill from a 32-bit congruential generator, two draws per word so that
    // the low bits of the words are not the weak low bits of one draw.
    std::uint32_t x = seed;
    auto next = [&x]() {
        x = x * 69069u + 1u;
        return x;
    };
    for (std::uint32_t& word : table_) {
        const std::uint32_t high = next() & 0xFFFF0000u;
        word = high | (next() >> 16);
    }
    // The bit planes must be independent. A random table almost always is; the
    // usual forced triangular basis (word 7k + 3 with bit 31 - k as its highest
    // bit) would make it so always, but it biases the high bits of the stream
    // for a long time, so it is only the fallback.
    if (!PlanesIndependent(table_)) {
        std::uint32_t mask = 0xFFFFFFFFu;
        std::uint32_t bit = 0x80000000u;
        for (int k = 0; k < 32; ++k) {
            std::uint32_t& word = table_[7 * k + 3];
            word = (word & mask) | bit;
            mask >>= 1;
            bit >>= 1;
        }
    }
    index_ = 0;
}

std::uint32_t R250::NextWord() {
    // table_[index_] holds x[n-250]; x[n-103] sits 147 places further on.
    int j = index_ + 147;
    if (j >= 250) j -= 250;
    const std::uint32_t value = table_[index_] ^ table_[j];
    table_[index_] = value;
    if (++index_ == 250) index_ = 0;
    return value;
}

float R250::Uniform(float a, float b) {
    const float u = static_cast<float>(NextWord() >> 8) * (1.0f / 16777216.0f); // [0, 1)
    const float v = a + (b - a) * u;
    // Rounding may land on b itself; the interval is half open.
    return v < b ? v : std::nextafter(b, a);
}

void R250::Uniform(float* out, int n, float a, float b) {
    for (int i = 0; i < n; ++i) out[i] = Uniform(a, b);
}

Random15& ThreadRandom15() {
    thread_local Random15 generator(1);
    return generator;
}

int ScaleRandom15(int r, int n) {
    if (n < 1) return 0;
    r = std::clamp(r, 0, Random15::kMax);
    return static_cast<int>(static_cast<std::int64_t>(r) * n / (Random15::kMax + 1));
}

} // namespace qw
