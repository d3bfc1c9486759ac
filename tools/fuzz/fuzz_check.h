#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding: report it and abort, so libFuzzer keeps the input as a crash.
inline void fuzz_check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}
