#pragma once
// A property every input must keep; a broken one is a finding, with its
// reason on the error stream before the stop.

#include <cstdio>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);            \
            __builtin_trap();                                                                                \
        }                                                                                                    \
    } while (false)
