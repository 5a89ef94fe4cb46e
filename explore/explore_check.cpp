#include "explore/explore_check.h"

#include "engine/step_quilt.h"

namespace mosaikon {

std::int32_t LastDecidingCheck(std::uint16_t gridSize) {
    const std::int64_t n = gridSize;
    const std::int64_t saturates = ITERATIONS_PER_CELL * ((n * n) / 5);
    return static_cast<std::int32_t>((saturates / CHECK_PERIOD + 1) * CHECK_PERIOD);
}

bool SurvivesConvergenceCheck(const Quilt& quilt, std::uint16_t gridSize, double seed,
                              ConvergenceTrial& trial) {
    // A pick reaches the program through Set Quilt's values: the quilt run is the one they give.
    return trial.Survives(QuiltOfForm(FormOfQuilt(quilt)), gridSize, seed, kExploreCheckStarts,
                          LastDecidingCheck(gridSize));
}

}  // namespace mosaikon
