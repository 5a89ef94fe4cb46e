/*
 * Merges the count extremes of several frames into one pair that spans them all.
 */
#include "journey/journey_exposure.h"

#include <algorithm>

namespace mosaikon {

CountExtremes JourneyExposure(const std::vector<CountExtremes>& frames) {
    if (frames.empty()) {
        return CountExtremes{0, 1};
    }
    CountExtremes exposure{UINT64_MAX, 1};
    for (const CountExtremes& frame : frames) {
        exposure.lowest = std::min(exposure.lowest, frame.lowest);
        exposure.highest = std::max(exposure.highest, frame.highest);
    }
    // Frames of {UINT64_MAX, 0} alone would leave lowest above highest; this brings both to 1.
    exposure.lowest = std::min(exposure.lowest, exposure.highest);
    return exposure;
}

}  // namespace mosaikon
