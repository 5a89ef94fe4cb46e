// TrajectoryStarts: the start points of a deep picture's trajectories, in trajectory order.
#pragma once

#include <cstdint>

#include "records/random_source.h"

namespace mosaikon {

struct DeepPoint {
    double x = 0.0;
    double y = 0.0;
};

// Trajectory k starts at the (2k+1)-th and (2k+2)-th DrawUnit of a RandomSource seeded with
// the seed, x first, each rounded to a double as ResetRun stores a run's start. The source's
// state is a few numbers, so the starts of any range cost two draws per trajectory before it
// and need no memory.
class TrajectoryStarts {
  public:
    // Positioned at trajectory `first`.
    explicit TrajectoryStarts(double seed, std::uint64_t first = 0);

    // The start of the next trajectory.
    DeepPoint Next();
    // Passes over the next `count` trajectories.
    void Skip(std::uint64_t count);
    std::uint64_t next() const { return m_next; }

  private:
    RandomSource m_source;
    std::uint64_t m_next = 0;
};

DeepPoint StartOfTrajectory(double seed, std::uint64_t k);

}  // namespace mosaikon
