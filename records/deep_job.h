// DeepJob: one deep picture's quilt and sizes, the share of each trajectory, and their limits.
#pragma once

#include <cstdint>
#include <string>

#include "records/quilt.h"

namespace mosaikon {

constexpr std::uint32_t kDeepMinCells = 20;
constexpr std::uint32_t kDeepMaxCells = 8192;
constexpr std::uint64_t kDeepMaxTrajectories = std::uint64_t{1} << 24;
constexpr std::uint64_t kDeepMaxIterations = 10'000'000'000'000;  // 10^13
// The steps each trajectory takes before it records, as a run's warm-up.
constexpr std::uint64_t kDeepWarmupSteps = 3000;
// A wrapped point's new coordinates stay below the sum of the coefficients' sizes; this bound
// keeps them far inside the range where the step's wrap needs no slow path.
constexpr double kDeepMaxCoefficientSum = 1000.0;

// One deep picture, or the part of it that trajectories [first, last) grow. Trajectory k
// starts at the (2k+1)-th and (2k+2)-th DrawUnit of a RandomSource seeded with `seed`, x
// first, as ResetRun draws a run's start; it takes kDeepWarmupSteps steps, then records its
// share of `iterations`: iterations / trajectories each, the first iterations % trajectories
// one more.
struct DeepJob {
    Quilt quilt;  // the angle factor is always the program's kTwoPi
    double seed = 0.0;
    std::uint32_t cells = 1024;
    std::uint64_t trajectories = 1024;
    std::uint64_t iterations = 1'000'000'000;
    std::uint64_t first = 0;
    std::uint64_t last = 1024;

    bool WholeRange() const { return first == 0 && last == trajectories; }
};

// Empty when the job can be grown, else why not, for a message.
std::string CheckDeepJob(const DeepJob& job);
std::string CheckDeepQuilt(const Quilt& quilt);

// The recorded steps of trajectory k.
std::uint64_t RecordedShare(const DeepJob& job, std::uint64_t k);
// The recorded steps of trajectories [first, last).
std::uint64_t RecordedSteps(const DeepJob& job);
// Every map step of the job's trajectories, warm-up included: the work a progress display
// counts toward.
std::uint64_t MapSteps(const DeepJob& job);

}  // namespace mosaikon
