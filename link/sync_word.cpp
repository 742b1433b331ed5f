#include "link/sync_word.h"

#include <algorithm>
#include <cmath>

SyncWordReading ReadSyncWord(const std::string& text, int wordLength) {
    SyncWordReading r;
    std::size_t pos = 0;
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        pos = 2;
    } else if (!text.empty() && text[0] == '0') {
        base = 8;
    }
    auto digit = [base](char c) -> int {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        return d < base ? d : -1;
    };
    std::uint64_t value = 0;
    bool overflow = false;
    for (; pos < text.size(); ++pos) {
        const int d = digit(text[pos]);
        if (d < 0) break;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (pos < text.size()) {
        r.status = SyncWordReading::kUnexpectedCharacter;
        r.badCharacter = text.substr(pos, 1);
        return r;
    }
    const int n = std::clamp(wordLength, 0, 32);
    if (overflow || (n < 32 && (value >> n) != 0)) {
        r.status = SyncWordReading::kTooManyBits;
        return r;
    }
    r.value = static_cast<std::uint32_t>(value);
    return r;
}

std::string SyncWordMessage(const SyncWordReading& reading, int wordLength) {
    switch (reading.status) {
    case SyncWordReading::kUnexpectedCharacter:
        return "Unexpected character \"" + reading.badCharacter +
               "\" in Sync Word\nSync word should be entered as:\n  \"0x1234\" for HEX\n  \"1234\" for base 10\n"
               "  \"01234\" for octal";
    case SyncWordReading::kTooManyBits:
        return "Sync Word has more than " + std::to_string(wordLength) + " bits\nExtra bits ignored";
    default:
        return {};
    }
}

std::vector<int> SyncAutocorrelation(std::uint32_t word, int wordLength) {
    const int n = wordLength;
    if (n < 1 || n > 32) return {};
    std::vector<int> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = ((word >> i) & 1u) ? 1 : -1;
    std::vector<int> r(static_cast<std::size_t>(2 * n + 1), 0);
    for (int m = -n; m <= n; ++m) {
        int sum = 0;
        for (int i = std::max(0, -m); i < n && i + m < n; ++i)
            sum += s[static_cast<std::size_t>(i)] * s[static_cast<std::size_t>(i + m)];
        r[static_cast<std::size_t>(n + m)] = sum;
    }
    return r;
}

std::int64_t SyncBinomial(int n, int i) {
    const std::int64_t N = n;
    switch (i) {
    case 0:
        return 1;
    case 1:
        return N;
    case 2:
        return N * (N - 1) / 2;
    case 3:
        return N * (N - 1) * (N - 2) / 6;
    default:
        return 0;
    }
}

double SyncDetectProbability(double p, int wordLength, int errorsAllowed) {
    const int n = wordLength;
    const int k = std::clamp(errorsAllowed, 0, 3);
    const double q = 1.0 - p;
    double sum = 0.0;
    for (int i = 0; i <= k && i <= n; ++i)
        sum += static_cast<double>(SyncBinomial(n, i)) * std::pow(p, i) * std::pow(q, n - i);
    return sum;
}

double SyncFalseDetectProbability(int wordLength, int errorsAllowed) {
    const int k = std::clamp(errorsAllowed, 0, 3);
    std::int64_t words = 0;
    for (int i = 0; i <= k && i <= wordLength; ++i) words += SyncBinomial(wordLength, i);
    return static_cast<double>(words) * std::pow(0.5, wordLength);
}
