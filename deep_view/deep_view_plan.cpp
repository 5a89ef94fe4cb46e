/*
 * Works out how fine a grid a window needs, how many trajectories to grow on it and in which
 * rounds, and when to stop. PlanDeepView fixes the total first and then cuts it into growing
 * rounds, whose ends the grower follows in order, asking DeepViewDone after each.
 */
#include "deep_view/deep_view_plan.h"

#include <algorithm>

#include "deep/deep_grow.h"

namespace mosaikon {

namespace {

// Rounds up to a multiple of step, which must not be 0: 10 in steps of 4 gives 12.
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

std::uint32_t DeepViewCells(DeviceSize window, std::uint32_t period) {
    const std::uint64_t side =
        static_cast<std::uint64_t>(std::max({window.width, window.height, 0}));
    const std::uint64_t across = 2 * std::uint64_t{std::max<std::uint32_t>(period, 1)};
    // The longer side decides, rounded up: 1921 pixels at period 1 need 961 cells.
    const std::uint64_t cells = (side + across - 1) / across;
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(cells, kDeepMinCells, kDeepMaxCells));
}

DeepViewPlan PlanDeepView(const Quilt& quilt, std::uint32_t cells, unsigned threads,
                          std::uint64_t mostSteps) {
    // GrowDeep hands trajectories to its threads a block at a time.
    const std::uint64_t lanes = DeepBlockTrajectories();
    const std::uint64_t first = lanes * std::max(threads, 1u);
    const std::uint64_t area = std::uint64_t{cells} * cells;
    // For 1000 cells a side, 4,096,000,000 steps at 131,072 each make 31,250 trajectories, before
    // rounding to whole blocks.
    const std::uint64_t wanted =
        (std::min(area * kDeepViewStepsPerCell, mostSteps) + kDeepViewTrajectorySteps - 1) /
        kDeepViewTrajectorySteps;
    // The trajectory limit is applied last, so it wins over both the block rounding and the one
    // block per thread.
    const std::uint64_t trajectories =
        std::min(std::max(RoundUp(wanted, lanes), first), kDeepMaxTrajectories);
    // Never below the first round, so that every thread still gets a block.
    const std::uint64_t most = std::max(
        first, RoundUp(kDeepViewRoundSteps / (kDeepViewTrajectorySteps + kDeepWarmupSteps), lanes));
    DeepViewPlan plan;
    plan.job.quilt = quilt;
    plan.job.seed = kDeepViewSeed;
    plan.job.cells = cells;
    plan.job.trajectories = trajectories;
    plan.job.iterations = trajectories * kDeepViewTrajectorySteps;
    plan.job.first = 0;
    plan.job.last = trajectories;
    std::uint64_t end = 0;
    // With a first round of 8, at most 32 and 100 in all, the ends are 8, 24, 56, 88 and 100.
    for (std::uint64_t size = first; end < trajectories; size = std::min(2 * size, most)) {
        end = std::min(end + size, trajectories);
        plan.ends.push_back(end);
    }
    return plan;
}

// A core count of 0 also gives one thread.
unsigned DeepViewThreads(unsigned cores) {
    return cores > 1 ? cores - 1 : 1;
}

bool DeepViewDone(std::size_t round, std::size_t rounds, std::uint64_t changedPixels) {
    return round + 1 >= rounds || (round > 0 && changedPixels == 0);
}

}  // namespace mosaikon
