#pragma once
// A help request: whoever knows the topic fills in its context id and marks it
// valid. List cells, rows and log lines answer with one.

#include <cstdint>

struct YAHelpContext {
    // Opens help at `helpId` and returns 1; 0 without an id.
    int ShowHelp() const;

    std::int32_t helpId = 0;
    std::int32_t valid = 0;
};
