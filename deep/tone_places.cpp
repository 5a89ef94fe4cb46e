/*
 * Gives the tone's ramp place of each cell of a grid, a region or a smoothed density grid, in the
 * order of the cells' data. Places of small counts are worked out once in a table and the others
 * as they are met. Counts and regions share one template, while densities also interpolate between
 * the places of two neighbouring counts.
 */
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
        // The table is indexed from the lowest count, but the fallback needs the count itself.
        places[k] = small.Above(count - lowest, [&] { return placeOf(count); });
    }
    return places;
}

}  // namespace

std::vector<RampPlace> TonePlaces(const DeepCounts& counts, const DeepTone& tone) {
    return PlacesOf(counts, tone);
}

std::vector<RampPlace> TonePlaces(const DensityGrid& densities, const DeepTone& tone) {
    const auto placeOf = [&tone](std::uint64_t count) { return tone.PlaceOf(count); };
    const SmallCountTable<RampPlace> small(0, 65536, placeOf);
    // This table starts at 0, so a count is its own index.
    const auto place = [&](std::uint64_t count) {
        return small.Above(count, [&] { return placeOf(count); });
    };
    const DeepCounts& units = densities.Units();
    std::vector<RampPlace> places(units.size());
    const std::uint64_t* data = units.data();
    for (std::uint64_t k = 0; k < units.size(); ++k) {
        const std::uint64_t below = data[k] >> kDensityFractionBits;
        const std::uint64_t part = data[k] & (kDensityOne - 1);
        const RampPlace from = place(below);
        if (part == 0) {
            places[k] = from;
            continue;
        }
        // If the next place were lower, the unsigned difference would wrap; the rise is then 0 and
        // the cell keeps the lower count's place.
        const RampPlace to = place(below + 1);
        // Between the two places, rounded to the nearest, in whole numbers.
        const std::uint64_t rise = to >= from ? std::uint64_t{to} - from : 0;
        // From place 1000 to 1010 a quarter of a visit adds 2.5, rounded up to 3, giving 1003.
        places[k] = static_cast<RampPlace>(
            from + ((rise * part + kDensityOne / 2) >> kDensityFractionBits));
    }
    return places;
}

std::vector<RampPlace> TonePlaces(const RegionCounts& counts, const DeepTone& tone) {
    return PlacesOf(counts, tone);
}

}  // namespace mosaikon
