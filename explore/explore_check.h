// The program's own convergence check, run on a quilt of an Explore sheet before the sheet
// shows it: a thumbnail that passes it does not collapse at once when it is picked.
#pragma once

#include <cstdint>
#include <vector>

#include "commands/quilt_form.h"
#include "engine/convergence_trial.h"

namespace mosaikon {

// The program's run of a quilt is started from a random point, so a sheet tries it from this
// many: a quilt that collapses from one of them is passed over.
inline constexpr int kExploreCheckStarts = 3;

// The iteration of the last check that can find a run collapsed in a grid of n x n: from the
// first check at or past 10 n^2 on, the run must have hit n^2 / 5 cells, and what it has hit
// never shrinks.
std::int32_t LastDecidingCheck(std::uint16_t gridSize);

// Whether `quilt`, as Set Quilt's values hand it to the program and run as the program runs
// it in a grid of `gridSize`, passes every convergence check up to LastDecidingCheck (or until
// it has hit a fifth of the grid, after which none can fail) from each of kExploreCheckStarts
// start points drawn from `seed`, tried in `trial` (one a thread).
bool SurvivesConvergenceCheck(const Quilt& quilt, std::uint16_t gridSize, double seed,
                              ConvergenceTrial& trial);

// What a thumbnail shows: the share of its pixels (RGB, 3 bytes each) that are lit, their
// luminance (0.299 red + 0.587 green + 0.114 blue, in integers) at least kExploreLitLuminance.
inline constexpr int kExploreLitLuminance = 48;
double LitShare(const std::vector<std::uint8_t>& rgb);
// A thumbnail is worth a look when at least this share of it is lit in the default exposure:
// quilts whose picture is nearly black, though they hit many cells, are passed over.
inline constexpr double kExploreMinLitShare = 0.15;
bool ShowsEnough(const std::vector<std::uint8_t>& rgb);

}  // namespace mosaikon
