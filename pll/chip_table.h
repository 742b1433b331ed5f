#pragma once
// The table that turns a chip name into its chip code. Everything that
// behaves differently per chip tests the code, never the name.

#include "framework/containers.h"

#include <string>

class ZelChipType {
public:
    struct chipName {
        std::string name;
        int code = 0;
    };

    ZelChipType() = delete;

    // Fills the table with its 13 rows (again the same rows when called twice).
    static void InitChipTable();
    // The code of a chip name (exact, case-sensitive); 0 and false when the
    // name is not in the table.
    static bool LookupChipCode(const std::string& name, int& code);

    static Vector<chipName> table;
};
