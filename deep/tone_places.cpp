#include "deep/tone_places.h"

namespace mosaikon {

namespace {

// Either counts: a whole grid's or a region's.
template <typename Counts>
std::vector<RampPlace> PlacesOf(const Counts& counts, const DeepTone& tone) {
    const auto placeOf = [&tone](std::uint64_t count) { return tone.PlaceOf(count); };
    // The log and linear tones place an empty cell apart; the program's rule starts at the
    // lowest count.
    const std::uint64_t lowest = tone.indexed() ? counts.Lowest() : 0;
    const SmallCountTable<RampPlace> small(lowest, counts.Highest(), placeOf);
    std::vector<RampPlace> places(counts.size());
    const std::uint64_t* data = counts.data();
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        const std::uint64_t count = data[k];
        places[k] = small.Above(count - lowest, [&] { return placeOf(count); });
    }
    return places;
}

}  // namespace

std::vector<RampPlace> TonePlaces(const DeepCounts& counts, const DeepTone& tone) {
    return PlacesOf(counts, tone);
}

std::vector<RampPlace> TonePlaces(const RegionCounts& counts, const DeepTone& tone) {
    return PlacesOf(counts, tone);
}

}  // namespace mosaikon
