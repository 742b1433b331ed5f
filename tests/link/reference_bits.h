#pragma once
// Reference bits for the link tests, derived independently of the shift
// register that the program uses.

#include <vector>

// The 9-stage maximal-length sequence with stages 9 and 5 that starts with
// nine ones, from its characteristic recurrence b[t + 9] = b[t] XOR b[t + 4]
// (the register's output at step t + 9 is its feedback from step t, which
// combines the output of step t with that of step t + 4).
inline std::vector<int> Prbs9Reference(int count) {
    std::vector<int> b(static_cast<std::size_t>(count > 9 ? count : 9), 1);
    for (int t = 0; t + 9 < count; ++t) b[t + 9] = b[t] ^ b[t + 4];
    b.resize(static_cast<std::size_t>(count));
    return b;
}
