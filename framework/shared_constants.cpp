/*
 * Holds the process-wide empty string and the resolution-bandwidth table as function-local
 * statics, created on first use; FillRBWTable copies its nine fixed rows only into an empty table.
 */
#include "framework/shared_constants.h"

#include <iterator>

const std::string& qw::EmptyString() {
    static const std::string empty;
    return empty;
}

Vector<RBW>& RBWTable() {
    static Vector<RBW> table;
    return table;
}

void FillRBWTable() {
    Vector<RBW>& table = RBWTable();
    // Repeated calls leave a filled table untouched.
    if (table.Size() != 0) return;
    static const RBW rows[] = {
        {3, 100.0, "100Hz", 0},     {4, 300.0, "300Hz", 0},           {5, 1000.0, "1kHz", 0},
        {6, 3000.0, "3kHz", 0},     {7, 10000.0, "10kHz", 0},         {8, 30000.0, "30kHz", 0},
        {9, 100000.0, "100kHz", 0}, {10, 85000.0, "120kHz CISPR", 1}, {11, 300000.0, "300kHz", 0},
    };
    const int count = static_cast<int>(std::size(rows));
    table.dimension(count);
    for (int i = 0; i < count; ++i) table[i] = rows[i];
}
