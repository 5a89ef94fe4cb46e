// ConvergenceTrial: the program's run of a quilt, tried against its convergence check in a
// state of its own.
#pragma once

#include <cstdint>

#include "engine/quilt_state.h"
#include "records/quilt.h"

namespace mosaikon {

class ConvergenceTrial {
  public:
    // The program's rand is left as it was, though a state's palette table draws from it.
    ConvergenceTrial();

    // Whether `quilt`, run as the program runs it with Use Random on in a grid of `gridSize`,
    // passes every convergence check up to iteration `lastCheck` from each of `starts` start
    // points drawn from `seed`. A run that has hit the fifth of the grid no check asks for
    // more than is never restarted, so it is followed no further. Runs on any thread; the
    // grid is allocated by the first trial.
    bool Survives(const Quilt& quilt, std::uint16_t gridSize, double seed, int starts,
                  std::int32_t lastCheck);

  private:
    QuiltState m_state;
};

}  // namespace mosaikon
