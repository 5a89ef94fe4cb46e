// FuzzCheck: what a fuzz target asserts of the program, failing as a crash that the fuzzer keeps.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace mosaikon::fuzz {

// The fuzzer and the corpus replay both see a broken promise as an abort, with its reason.
inline void FuzzCheck(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace mosaikon::fuzz
