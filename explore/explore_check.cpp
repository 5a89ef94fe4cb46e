/*
 * Judges a quilt twice: by the share of its thumbnail bright enough to see, and by trial runs that
 * must outlast the convergence checks.
 */
#include "explore/explore_check.h"

#include "engine/step_quilt.h"

namespace mosaikon {

double LitShare(const std::vector<std::uint8_t>& rgb) {
    const std::size_t pixels = rgb.size() / 3;
    if (pixels == 0) {
        return 0.0;
    }
    std::size_t lit = 0;
    for (std::size_t k = 0; k < pixels; ++k) {
        // The weights add up to 1000, so white gives 255, while pure blue gives 114 * 255 / 1000 =
        // 29 and is not lit.
        const int luminance =
            (299 * rgb[3 * k] + 587 * rgb[3 * k + 1] + 114 * rgb[3 * k + 2]) / 1000;
        lit += luminance >= kExploreLitLuminance ? 1 : 0;
    }
    return static_cast<double>(lit) / static_cast<double>(pixels);
}

bool ShowsEnough(const std::vector<std::uint8_t>& rgb) {
    return LitShare(rgb) >= kExploreMinLitShare;
}

std::int32_t LastDecidingCheck(std::uint16_t gridSize) {
    const std::int64_t n = gridSize;
    const std::int64_t saturates = ITERATIONS_PER_CELL * ((n * n) / 5);
    // Adding 1 after the division picks the first check strictly past that iteration, even when it
    // falls on a check itself.
    return static_cast<std::int32_t>((saturates / CHECK_PERIOD + 1) * CHECK_PERIOD);
}

bool SurvivesConvergenceCheck(const Quilt& quilt, std::uint16_t gridSize, double seed,
                              ConvergenceTrial& trial) {
    // A pick reaches the program through Set Quilt's values: the quilt run is the one they give.
    return trial.Survives(QuiltOfForm(FormOfQuilt(quilt)), gridSize, seed, kExploreCheckStarts,
                          LastDecidingCheck(gridSize));
}

}  // namespace mosaikon
