#pragma once
// The program's message texts by string id: model objects report errors and
// warnings by these ids, and message boxes with a Help button open the topic
// of the id.

#include "framework/recalc_services.h"

#include <string>

class AppStringTable : public qw::StringTable {
public:
    std::string GetString(int id) const override;
};

// The one table of the program.
const AppStringTable& AppStrings();
