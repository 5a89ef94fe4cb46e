// The places of a deep picture's counts on its tone's ramp, kept to colour them again.
#pragma once

#include <vector>

#include "deep/deep_region.h"
#include "deep/deep_tone.h"
#include "deep/density_smoothing.h"
#include "records/deep_counts.h"

namespace mosaikon {

// The place of every cell, x index first as the counts, in the tone: the counts the tone was
// made from. DeepTone::ColourAt on the tone's ramp gives them their colours, the colours the
// tone's picture shows within a rounding of the place (exactly in the program's tone).
std::vector<RampPlace> TonePlaces(const DeepCounts& counts, const DeepTone& tone);
// The places of smoothed densities in the tone of the counts they were smoothed from: a whole
// count's own place, one between two counts between theirs, one below a visit between the
// empty cell's and a visit's.
std::vector<RampPlace> TonePlaces(const DensityGrid& densities, const DeepTone& tone);
// The same for a region's counters, in their order.
std::vector<RampPlace> TonePlaces(const RegionCounts& counts, const DeepTone& tone);

}  // namespace mosaikon
