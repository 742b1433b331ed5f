#include "link/test_data.h"

#include "platform/errors.h"

#include <vector>

namespace {

// Feedback cells (besides the last cell n - 1) of a maximal-length register of
// n cells; the polynomial's stages are these cells plus one, and stage n.
std::vector<int> TapCells(int n) {
    switch (n) {
    case 5:
        return {2};
    case 8:
        return {6, 2, 1};
    case 9:
        return {4};
    case 10:
        return {6};
    case 11:
        return {8};
    case 12:
        return {10, 7, 5};
    case 13:
        return {11, 9, 8};
    case 14:
        return {12, 7, 3};
    case 15:
        return {13};
    case 16:
        return {14, 12, 3};
    case 17:
        return {13};
    case 18:
        return {10};
    case 19:
        return {17, 16, 13};
    case 20:
        return {16};
    default:
        return {n - 2};
    }
}

} // namespace

prbsDataSource::prbsDataSource(int registerLength) {
    if (registerLength < kMinRegister || registerLength > kMaxRegister)
        throw XError("Bad register length in prbsDataSource", registerLength, 0);
    Generate(registerLength);
}

void prbsDataSource::Generate(int n) {
    const int period = (1 << n) - 1;
    const std::vector<int> taps = TapCells(n);
    // Cells hold +1 for a 1 bit and -1 for a 0 bit, so that the exclusive-or
    // of bits is the negated product of cells.
    std::vector<int> cell(static_cast<std::size_t>(n), 1);
    sequence.dimension(period);
    for (int i = 0; i < period; ++i) {
        sequence[i] = cell[n - 1] == 1 ? 1 : 0;
        int h = -(cell[n - 1] * cell[taps[0]]);
        for (std::size_t t = 1; t < taps.size(); ++t) h = -(h * cell[taps[t]]);
        for (int j = n - 1; j >= 1; --j) cell[j] = cell[j - 1];
        cell[0] = h;
    }
    length = period;
    position = 0;
}

int prbsDataSource::NextSymbol() {
    const int bit = sequence[position];
    if (++position >= length) position = 0;
    return bit;
}

int prbsDataSource::NextBits() {
    if (bitsPerRead <= 0) return 0;
    const int count = bitsPerRead < 30 ? bitsPerRead : 30;
    int value = 0;
    for (int i = 0; i < count; ++i) value |= NextSymbol() << i;
    return value;
}
