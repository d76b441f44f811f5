#pragma once
// A failed invariant names itself on stderr, then traps so that libFuzzer keeps
// the input as a crash.

#include <cstdio>

#define VISTRAL_FUZZ_CHECK(condition)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            __builtin_trap();                                                                      \
        }                                                                                          \
    } while (false)
