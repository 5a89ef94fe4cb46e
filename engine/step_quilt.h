// StepQuilt, one iteration of the current run, and the slices that the idle driver runs.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/hit_grid.h"
#include "engine/map_step.h"
#include "engine/quilt_state.h"
#include "engine/restart_port.h"

namespace mosaikon {

// The convergence check runs at every iteration whose number is a multiple of this.
constexpr std::int32_t CHECK_PERIOD = 10000;
// At a check a run must have hit one cell per this many iterations, or a fifth of the grid.
constexpr std::int32_t ITERATIONS_PER_CELL = 50;

// The convergence check and, for a collapsed run, the automatic restart (kept out of line).
// Returns true when the run was restarted.
bool CheckConvergence(QuiltState& s, RestartPort& port);

// True once the counter has passed the maximum: the run changes no more until the maximum
// is raised or a new run starts. The counter's own limit counts as passed too, so the 32-bit
// counter never overflows.
inline bool RunPastMaximum(const QuiltState& s) {
    return s.m_lIteration > s.m_lMaxIterations || s.m_lIteration == INT32_MAX;
}

// One iteration of the current run.
void StepQuilt(QuiltState& s, RestartPort& port);

// Runs up to `steps` iterations; stops early once the run has passed its maximum, or right
// after a restart when the port asks to stop. Returns true in both cases: the caller has no
// stepping to do until something changes the run or lets it go on.
bool RunSteps(QuiltState& s, RestartPort& port, std::int64_t steps);

// The idle contract: steps for about `budget` of wall-clock time, looking at the clock every
// few thousand steps. Returns true when the run has finished or the port asked to stop after a
// restart, so the driver can stop until the run is reset, a session is loaded or the maximum
// is raised.
bool RunSlice(QuiltState& s, RestartPort& port, std::chrono::nanoseconds budget);

// RunSteps built for the baseline x86-64 instruction set and for AVX2 (the latter only on a
// processor where HaveAvx2 holds); RunSteps takes the faster one. Both give the same bits.
bool RunStepsBaseline(QuiltState& s, RestartPort& port, std::int64_t steps);
bool RunStepsAvx2(QuiltState& s, RestartPort& port, std::int64_t steps);

}  // namespace mosaikon
