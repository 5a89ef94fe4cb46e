// The deep view's plan: the grid that fills a window at a period, the rounds it grows in, and
// the rule that ends the growing.
#pragma once

#include <cstdint>
#include <vector>

#include "records/deep_job.h"

namespace mosaikon {

// The window's picture in device pixels.
struct DeviceSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const DeviceSize&, const DeviceSize&) = default;
};

// The cells N whose tiled picture (2 N P pixels a side at period P) covers the window at one
// picture pixel per device pixel: the fewest that reach both far edges, within the grid's
// limits. A window of no pixels takes the fewest cells.
std::uint32_t DeepViewCells(DeviceSize window, std::uint32_t period);

// The growth stops at this many recorded steps per cell on average: smooth in the log tone,
// reached in seconds on a desktop's cores for a window of a few megapixels.
inline constexpr std::uint64_t kDeepViewStepsPerCell = 4096;
// Every trajectory records this many steps, so its warm-up costs about 2 % of its time and the
// first round, a block of trajectories for each thread, is done in a few tens of milliseconds.
inline constexpr std::uint64_t kDeepViewTrajectorySteps = std::uint64_t{1} << 17;
// Nor does it grow more than this many recorded steps, about two minutes of a dozen cores: a
// zoomed view's grid is far finer than the whole view's, while only the visits that land in the
// region shown count, and past this the picture sharpens too slowly to watch.
inline constexpr std::uint64_t kDeepViewMostSteps = std::uint64_t{1} << 36;
// A round grows at most about this many map steps: a quarter of a second or so on a dozen
// cores, so the picture is refined a few times a second.
inline constexpr std::uint64_t kDeepViewRoundSteps = std::uint64_t{1} << 27;
// The seed of the view's trajectories: the same quilt always grows the same picture.
inline constexpr double kDeepViewSeed = 0.0;

// The job and its rounds: round r grows trajectories [ends[r - 1], ends[r]) (ends[-1] = 0)
// into the same counts. The first round gives every thread a block of trajectories, so the
// first picture comes soon; each next round doubles, up to kDeepViewRoundSteps; the last ends
// at the job's trajectories.
struct DeepViewPlan {
    DeepJob job;
    std::vector<std::uint64_t> ends;
};
// `mostSteps` caps the recorded steps (kDeepViewMostSteps unless a test wants a short job).
DeepViewPlan PlanDeepView(const Quilt& quilt, std::uint32_t cells, unsigned threads,
                          std::uint64_t mostSteps = kDeepViewMostSteps);

// The threads the view grows on: all cores but one, which the window and the program's own run
// keep, and at least one.
unsigned DeepViewThreads(unsigned cores);

// Whether the growing ends after round `round` (0 first) of `rounds`, which changed
// `changedPixels` of the shown pixels' colours: after the last round, or once a round has
// changed no pixel's colour (the first has nothing before it to compare with).
bool DeepViewDone(std::size_t round, std::size_t rounds, std::uint64_t changedPixels);

}  // namespace mosaikon
