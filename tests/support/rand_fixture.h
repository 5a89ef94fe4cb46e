// Test helpers that put rand where a test needs it: a seed plus a number of draws to skip.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "records/crt_rand.h"

namespace mosaikon::testing_support {

struct RandPosition {
    std::uint16_t seed = 0;
    int skip = 0;
};

inline void MoveRandTo(const RandPosition& at) {
    crt::srand(at.seed);
    for (int k = 0; k < at.skip; ++k) {
        crt::rand();
    }
}

// The next `count` values rand will give from a position, without disturbing a later replay.
inline std::vector<int> PeekDraws(const RandPosition& at, int count) {
    MoveRandTo(at);
    std::vector<int> draws(count);
    for (int& d : draws) {
        d = crt::rand();
    }
    return draws;
}

// Searches every seed and up to maxSkip skipped draws for a position whose next `count`
// draws satisfy the predicate.
inline std::optional<RandPosition> FindRandPosition(
    int count, const std::function<bool(const std::vector<int>&)>& wanted, int maxSkip = 0) {
    std::vector<int> window(count);
    for (int seed = 0; seed < 65536; ++seed) {
        crt::srand(static_cast<std::uint16_t>(seed));
        std::vector<int> stream(count + maxSkip);
        for (int& d : stream) {
            d = crt::rand();
        }
        for (int skip = 0; skip <= maxSkip; ++skip) {
            window.assign(stream.begin() + skip, stream.begin() + skip + count);
            if (wanted(window)) {
                return RandPosition{static_cast<std::uint16_t>(seed), skip};
            }
        }
    }
    return std::nullopt;
}

// The value rand gives after `draws` further draws from a position: a probe of how many
// draws an operation made.
inline int DrawAfter(const RandPosition& at, int draws) {
    MoveRandTo(at);
    for (int k = 0; k < draws; ++k) {
        crt::rand();
    }
    return crt::rand();
}

}  // namespace mosaikon::testing_support
