/*
 * Keeps a static name-to-code table. InitChipTable must run before LookupChipCode, which scans
 * rows linearly.
 */
#include "pll/chip_table.h"

Vector<ZelChipType::chipName> ZelChipType::table;

void ZelChipType::InitChipTable() {
    static const chipName rows[] = {
        {"ZR401", 4010},   {"ZR402", 4020}, {"ZR403", 4030},   {"ZR404", 4040},   {"ZR411", 4110},
        {"ZR411_1", 4111}, {"ZR412", 4120}, {"ZR412-N", 4121}, {"ZR412-V", 4122}, {"ZR413", 4130},
        {"ZR414", 4140},   {"ZR415", 4150}, {"ZR421", 4210},
    };
    constexpr int n = static_cast<int>(std::size(rows));
    if (table.Size() != n) table.dimension(n);
    for (int i = 0; i < n; ++i) table[i] = rows[i];
}

bool ZelChipType::LookupChipCode(const std::string& name, int& code) {
    code = 0;
    for (const chipName& row : table) {
        if (row.name == name) {
            code = row.code;
            break;
        }
    }
    // Every listed code is nonzero, so code 0 doubles as "not found".
    return code != 0;
}
