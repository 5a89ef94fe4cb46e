// The deep view's picture: each shown pixel's place on the colour ramp, and the table that turns
// places into colours, so that new colours or a turned ramp only look the pixels up again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "deep/deep_region.h"
#include "deep/deep_tone.h"
#include "deep/tone_places.h"
#include "deep_view/deep_view_plan.h"
#include "records/deep_counts.h"

namespace mosaikon {

// A pixel past the tiled picture: beyond every place on the ramp.
inline constexpr RampPlace kOutsidePlace = 0xffff;
static_assert(kOutsidePlace > kLastRampPlace);
// The colour of a pixel past the picture: the program's view is white there.
inline constexpr std::uint32_t kOutsideColour = 0xffffffff;

// The place of every cell, x index first as the counts: the deep tone's own (TonePlaces), the
// settings being the tone's.
std::vector<RampPlace> CellPlaces(const DeepCounts& counts, const DeepTone& tone,
                                  const ToneSettings& settings);
// The same for a region's counters, in their order.
std::vector<RampPlace> CellPlaces(const RegionCounts& counts, const DeepTone& tone,
                                  const ToneSettings& settings);

// The place of every pixel of a window, rows top to bottom, of the grid's places tiled as the
// program tiles its picture: the tile is the grid mirrored, 2 N pixels a side, repeated
// `period` times each way from the top left; beyond it, kOutsidePlace.
std::vector<RampPlace> PixelPlaces(const std::vector<RampPlace>& cells, std::uint32_t cellCount,
                                   std::uint32_t period, DeviceSize window);

// The place of every pixel of a region's picture, rows top to bottom: each shows its
// counter's place, as the region's picture shows its count.
std::vector<RampPlace> RegionPixelPlaces(const std::vector<RampPlace>& counters,
                                         const RegionGrid& grid);

// How Cycle Colours turns a ramp's entries 1 to 255. Round: as the program turns its palette,
// entry e shows entry 1 + (e - 1 + turn) mod 255, the turn coming back after 255 steps.
// ThereAndBack: through the ramp and back again, entry e showing place (e - 1 + turn) mod 510
// of 1, 2, ..., 255, 255, ..., 2, 1, so that no turn sets its last colour beside its first.
enum class RampCycle { Round, ThereAndBack };
// The steps after which a turn comes back: 255 or 510.
int CycleTurns(RampCycle cycle);
// Round for the quilt's palette, the program's tone, and a ramp whose last entry lies as near
// its first as some two neighbouring entries do (a cyclic map); ThereAndBack for any other.
RampCycle CycleOfRamp(const ToneSettings& settings, const std::vector<Rgb>& ramp);
// The ramp's 256 entries turned `turn` steps (any turn, taken modulo the cycle); entry 0 stays.
std::array<Rgb, 256> TurnedRamp(const std::vector<Rgb>& ramp, int turn, RampCycle cycle);

// Colours as 0xAARRGGBB for every place. The ramp's entries are turned by `turn` as TurnedRamp
// says, entry 0 and the background stay; between two entries the colour is mixed as the deep
// tone mixes it (DeepTone::ColourAt). Transparent backgrounds give alpha 0 to the empty cells.
std::vector<std::uint32_t> PlaceColours(const DeepTone& tone, int turn = 0,
                                        RampCycle cycle = RampCycle::Round);

// The pixels' colours: one look-up each.
void ColourPixels(const std::vector<RampPlace>& places, const std::vector<std::uint32_t>& colours,
                  std::vector<std::uint32_t>& pixels);

// How many pixels differ between two pictures of the same size (all of them when the sizes
// differ).
std::uint64_t ChangedPixels(const std::vector<std::uint32_t>& before,
                            const std::vector<std::uint32_t>& after);

}  // namespace mosaikon
