#pragma once
// The sync word that a receiver searches for at the start of a packet: how
// the typed word is read, its aperiodic autocorrelation (how clearly it
// stands out from shifted copies of itself), and the binomial statistics of
// detecting it with up to k bit errors allowed.

#include <cstdint>
#include <string>
#include <vector>

// Reading of a typed sync word. A "0x" prefix means hexadecimal, a leading
// "0" octal, anything else decimal; reading stops at the first character that
// does not belong to the number.
struct SyncWordReading {
    enum Status { kOk, kUnexpectedCharacter, kTooManyBits };
    Status status = kOk;
    std::uint32_t value = 0;  // the word (kOk only)
    std::string badCharacter; // the first character not read (kUnexpectedCharacter)
};

// `wordLength` N: a word with a bit set at position N or above is refused
// (kTooManyBits). Values beyond 32 bits count as too long.
SyncWordReading ReadSyncWord(const std::string& text, int wordLength);

// The message for a refused reading, as the user sees it.
std::string SyncWordMessage(const SyncWordReading& reading, int wordLength);

// R(m) for m = -N .. N at index N + m, the bits taken least significant first
// as +1 (one) and -1 (zero): R(m) = sum of s_i s_(i+m) over the overlap.
// Empty unless 1 <= N <= 32.
std::vector<int> SyncAutocorrelation(std::uint32_t word, int wordLength);

// The number of words of N bits within Hamming distance i of a given word,
// C(N, i), in integer arithmetic (i = 0 .. 3).
std::int64_t SyncBinomial(int n, int i);

// Probability that the word is found with at most k errors (k above 3 counts
// as 3) when each bit is wrong with probability p:
//   sum over i = 0 .. k of C(N, i) p^i (1 - p)^(N - i).
double SyncDetectProbability(double p, int wordLength, int errorsAllowed);

// Probability that N random bits match the word within k errors:
// (sum over i = 0 .. k of C(N, i)) / 2^N.
double SyncFalseDetectProbability(int wordLength, int errorsAllowed);
