// Makes the chip library's key pair at build time.
//
//   chipkey_tool <enciphering key file> <settings file>
//
// The enciphering key file (build folder only, never installed) keeps the
// whole pair; an existing valid one is kept, so that a rebuild does not change
// the key. The settings file receives the deciphering half, the machine-wide
// values the program reads. A file whose content would not change is not
// rewritten.
//
// The cipher is textbook RSA on 128-bit blocks: n = p q for two random 64-bit
// primes (both with their top two bits set, so that n has exactly 128 bits),
// public exponent 65537, private exponent d = 65537^-1 mod lcm(p - 1, q - 1).
// A 128-bit modulus gives no secrecy worth the name; the cipher only keeps the
// library in the form the program reads.

#include "elements/chip_key.h"
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

u64 MulMod(u64 a, u64 b, u64 m) {
    return static_cast<u64>(static_cast<u128>(a) * b % m);
}

u64 PowMod(u64 b, u64 e, u64 m) {
    u64 r = 1 % m;
    for (b %= m; e; e >>= 1, b = MulMod(b, b, m))
        if (e & 1) r = MulMod(r, b, m);
    return r;
}

// Miller-Rabin with the first twelve primes as bases, exact below 2^64
// (J. Sorenson and J. Webster, "Strong pseudoprimes to twelve prime bases", 2017).
bool IsPrime(u64 n) {
    static const u64 bases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2) return false;
    for (u64 p : bases)
        if (n % p == 0) return n == p;
    u64 d = n - 1;
    int s = 0;
    while ((d & 1) == 0) {
        d >>= 1;
        ++s;
    }
    for (u64 a : bases) {
        u64 x = PowMod(a, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int r = 1; r < s && composite; ++r) {
            x = MulMod(x, x, n);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

u64 RandomPrime(std::mt19937_64& random, u64 e) {
    for (;;) {
        u64 candidate = random() | (u64(3) << 62) | 1;
        if (IsPrime(candidate) && std::gcd(candidate - 1, e) == 1) return candidate;
    }
}

// The inverse of e modulo m (m below 2^127), by the extended Euclidean algorithm.
u128 Inverse(u128 e, u128 m) {
    i128 r0 = static_cast<i128>(m), r1 = static_cast<i128>(e % m);
    i128 t0 = 0, t1 = 1;
    while (r1 != 0) {
        i128 q = r0 / r1;
        i128 r2 = r0 - q * r1;
        r0 = r1;
        r1 = r2;
        i128 t2 = t0 - q * t1;
        t0 = t1;
        t1 = t2;
    }
    if (t0 < 0) t0 += static_cast<i128>(m);
    return static_cast<u128>(t0);
}

ILine FromU128(u128 v) {
    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = static_cast<std::uint32_t>(v >> (32 * i));
    return ILine::FromWords(w, 4);
}

ChipEncipherKey MakeKey() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    std::mt19937_64 random(seed);
    const u64 e = 65537;
    u64 p = RandomPrime(random, e);
    u64 q;
    do {
        q = RandomPrime(random, e);
    } while (q == p);
    u128 lambda = static_cast<u128>(p - 1) / std::gcd(p - 1, q - 1) * (q - 1);
    ChipEncipherKey key;
    key.modulus = FromU128(static_cast<u128>(p) * q);
    key.privateExponent = FromU128(Inverse(e, lambda));
    key.exponent = static_cast<std::uint32_t>(e);
    do {
        key.mask = static_cast<std::uint32_t>(random());
    } while (key.mask == 0);
    return key;
}

// Writes `text` unless the file already holds exactly it.
void WriteIfChanged(const std::filesystem::path& path, const std::string& text, bool privateFile) {
    try {
        if (qw::ReadFileText(path) == text) return;
    } catch (const qw::FileError&) {
    }
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    qw::WriteFileAtomically(path, text);
    if (privateFile) ::chmod(path.c_str(), 0600);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: chipkey_tool <enciphering key file> <settings file>\n");
        return 2;
    }
    const std::filesystem::path keyFile = argv[1];
    const std::filesystem::path settings = argv[2];
    try {
        ChipEncipherKey key;
        std::string error;
        bool have = false;
        try {
            have = ParseChipEncipherKey(qw::ReadFileText(keyFile), key, error);
        } catch (const qw::FileError&) {
        }
        if (!have) {
            key = MakeKey();
            WriteIfChanged(keyFile, FormatChipKey(key, true), true);
        }
        WriteIfChanged(settings, FormatChipKey(key, false), false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chipkey_tool: %s\n", e.what());
        return 1;
    }
    return 0;
}
