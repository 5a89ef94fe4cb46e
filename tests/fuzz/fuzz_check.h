// FuzzCheck: what a fuzz target asserts of the program, failing as a crash that the fuzzer keeps.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace mosaikon::fuzz {

// The corpus replay of the ordinary build makes every check of every input, whatever it costs;
// the fuzzer may leave its costliest checks to a share of the inputs, to run many more.
#ifdef MOSAIKON_FUZZ_REPLAY
inline constexpr bool kEveryCheck = true;
#else
inline constexpr bool kEveryCheck = false;
#endif

// The fuzzer and the corpus replay both see a broken promise as an abort, with its reason.
inline void FuzzCheck(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace mosaikon::fuzz
