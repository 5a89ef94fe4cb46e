// One exposure for a whole journey: the extremes its tone takes, from chosen frames' counts.
#pragma once

#include <cstdint>
#include <vector>

namespace mosaikon {

struct CountExtremes {
    std::uint64_t lowest = 0;
    std::uint64_t highest = 0;

    friend bool operator==(const CountExtremes&, const CountExtremes&) = default;
};

// The extremes every frame's tone takes, from those of the exposure frames (ExposureFrames):
// their highest count and their lowest, so that no chosen frame is cut off, a still stretch
// gives still pictures and a slow change looks slow. A frame's counts outside them are taken
// as the nearest of them. The highest is at least 1.
CountExtremes JourneyExposure(const std::vector<CountExtremes>& frames);

}  // namespace mosaikon
