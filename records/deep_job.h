// DeepJob: one deep picture's quilt and sizes, the share of each trajectory, and their limits.
#pragma once

#include <cstdint>
#include <string>

namespace mosaikon {

// The quilt's map as the deep renderer steps it: the five parameters, Emm and the shift
// (added to both coordinates). The angle factor is always the program's kTwoPi.
struct DeepQuilt {
    double lambda = 0.0;
    double alpha = 0.0;
    double beta = 0.0;
    double gamma = 0.0;
    double omega = 0.0;
    double emm = 0.0;
    double shift = 0.0;

    // Bitwise, so that a quilt read back from a counts file matches only its own bits.
    bool SameAs(const DeepQuilt& other) const;
};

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
    DeepQuilt quilt;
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
std::string CheckDeepQuilt(const DeepQuilt& quilt);

// The recorded steps of trajectory k.
std::uint64_t RecordedShare(const DeepJob& job, std::uint64_t k);
// The recorded steps of trajectories [first, last).
std::uint64_t RecordedSteps(const DeepJob& job);
// Every map step of the job's trajectories, warm-up included: the work a progress display
// counts toward.
std::uint64_t MapSteps(const DeepJob& job);

}  // namespace mosaikon
