/*
 * Turns toned counts into window pixels in two steps: a ramp place for every pixel, then a table
 * look-up from place to colour. CellPlaces gives the places in the counts' order, and PixelPlaces
 * or RegionPixelPlaces spreads them over the window. PlaceColours builds the table, with the ramp
 * turned for colour cycling, and ColourPixels applies it. New colours on the same places thus need
 * only a new table.
 */
#include "deep_view/deep_view_picture.h"

#include <algorithm>
#include <cstdlib>

namespace mosaikon {

namespace {

// The largest difference of the three channels.
int ColourStep(const Rgb& a, const Rgb& b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

std::uint32_t Argb(const Rgb& c, std::uint32_t alpha = 255) {
    return alpha << 24 | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
}

}  // namespace

std::vector<RampPlace> CellPlaces(const DeepCounts& counts, const DeepTone& tone,
                                  const ToneSettings& settings) {
    // Smoothing applies only to a tone that is not indexed; an indexed one takes its places from
    // the whole counts.
    if (settings.smooth && !tone.indexed()) {
        return TonePlaces(SmoothCounts(counts, *settings.smooth, 1), tone);
    }
    return TonePlaces(counts, tone);
}

// The settings go unused: a region's counters are placed unsmoothed even when smoothing is set.
std::vector<RampPlace> CellPlaces(const RegionCounts& counts, const DeepTone& tone,
                                  const ToneSettings&) {
    return TonePlaces(counts, tone);
}

std::vector<RampPlace> RegionPixelPlaces(const std::vector<RampPlace>& counters,
                                         const RegionGrid& grid) {
    const std::uint32_t width = grid.region().width;
    const std::uint32_t height = grid.region().height;
    // Counters lie column after column, each as long as the grid has rows. With 100 rows, column
    // number 3 and row number 7 give counter 307. The column offsets are worked out once and
    // reused for every pixel row.
    const std::uint64_t stride = grid.rows().count;
    std::vector<std::uint64_t> columnStarts(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        columnStarts[x] = grid.ColumnNumber(x) * stride;
    }
    std::vector<RampPlace> places(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const RampPlace* column = counters.data() + grid.RowNumber(y);
        RampPlace* out = places.data() + std::size_t{y} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            out[x] = column[columnStarts[x]];
        }
    }
    return places;
}

std::vector<RampPlace> PixelPlaces(const std::vector<RampPlace>& cells, std::uint32_t cellCount,
                                   std::uint32_t period, DeviceSize window) {
    const std::uint64_t n = cellCount;
    // The tiled picture's side in pixels, in 64 bits. A period of 0 counts as 1.
    const std::uint64_t side = 2 * n * std::max<std::uint32_t>(period, 1);
    const std::size_t width = static_cast<std::size_t>(std::max(window.width, 0));
    const std::size_t height = static_cast<std::size_t>(std::max(window.height, 0));
    // The grid column of each pixel column: grid column x lands on tile columns N + x and
    // N - 1 - x.
    std::vector<std::uint64_t> column(width);
    for (std::size_t px = 0; px < width; ++px) {
        // For n = 4, pixels 0 to 7 show columns 3, 2, 1, 0, 0, 1, 2, 3, and then the pattern
        // repeats.
        const std::uint64_t t = px % (2 * n);
        column[px] = t >= n ? t - n : n - 1 - t;
    }
    // Everything starts as outside, and the loops overwrite only what the tiles cover.
    std::vector<RampPlace> places(width * height, kOutsidePlace);
    for (std::size_t py = 0; py < height && py < side; ++py) {
        // The tile's row r shows grid row r, or 2N - 1 - r in its lower half.
        const std::uint64_t t = py % (2 * n);
        // For n = 4, the rows run 0, 1, 2, 3, 3, 2, 1, 0, so the mirror line lies in the middle of
        // the tile.
        const std::uint64_t row = t < n ? t : 2 * n - 1 - t;
        RampPlace* out = places.data() + py * width;
        const std::size_t inside = std::min<std::uint64_t>(width, side);
        for (std::size_t px = 0; px < inside; ++px) {
            out[px] = cells[column[px] * n + row];
        }
    }
    return places;
}

int CycleTurns(RampCycle cycle) {
    return cycle == RampCycle::Round ? 255 : 510;
}

RampCycle CycleOfRamp(const ToneSettings& settings, const std::vector<Rgb>& ramp) {
    // The size test also guards the fixed indexes up to 255 below.
    if (settings.tone == Tone::ProgramRule || !settings.ramp || ramp.size() != 256) {
        return RampCycle::Round;
    }
    int largest = 0;
    // Starts at entry 1, because entry 0 is the empty cells' and does not turn.
    for (std::size_t e = 1; e < 255; ++e) {
        largest = std::max(largest, ColourStep(ramp[e], ramp[e + 1]));
    }
    // A grey ramp whose entry e has the level e steps by 1, but its ends lie 254 apart, so it goes
    // there and back.
    return ColourStep(ramp[255], ramp[1]) <= largest ? RampCycle::Round : RampCycle::ThereAndBack;
}

std::array<Rgb, 256> TurnedRamp(const std::vector<Rgb>& ramp, int turn, RampCycle cycle) {
    const int turns = CycleTurns(cycle);
    // The remainder of a negative turn is negative in C++, hence the second addition. Turn -1 in a
    // Round cycle becomes 254.
    const int k = ((turn % turns) + turns) % turns;
    std::array<Rgb, 256> turned;
    turned[0] = ramp[0];
    for (int e = 1; e < 256; ++e) {
        // Steps 0 to 254 read entries 1 to 255. On the way back, step 255 reads 255 again and step
        // 509 reads entry 1. A Round cycle stays below 255 and never takes the second branch.
        const int at = (e - 1 + k) % turns;
        turned[static_cast<std::size_t>(e)] =
            ramp[static_cast<std::size_t>(at < 255 ? 1 + at : 510 - at)];
    }
    return turned;
}

std::vector<std::uint32_t> PlaceColours(const DeepTone& tone, int turn, RampCycle cycle) {
    const std::vector<Rgb> onRamp = tone.ColoursOfPlaces(TurnedRamp(tone.Colours(), turn, cycle));
    // Past the last place, up to kOutsidePlace, the ramp's last entry.
    std::vector<std::uint32_t> colours(65536, Argb(onRamp.back()));
    colours[0] = tone.transparent() ? 0u : Argb(onRamp[0]);
    for (std::uint32_t place = 1; place < onRamp.size(); ++place) {
        colours[place] = Argb(onRamp[place]);
    }
    // Set last, since the fill gave this entry the ramp's end colour.
    colours[kOutsidePlace] = kOutsideColour;
    return colours;
}

void ColourPixels(const std::vector<RampPlace>& places, const std::vector<std::uint32_t>& colours,
                  std::vector<std::uint32_t>& pixels) {
    pixels.resize(places.size());
    for (std::size_t k = 0; k < places.size(); ++k) {
        // The look-up is unchecked: the table must reach the highest place, as the one from
        // PlaceColours does.
        pixels[k] = colours[places[k]];
    }
}

std::uint64_t ChangedPixels(const std::vector<std::uint32_t>& before,
                            const std::vector<std::uint32_t>& after) {
    if (before.size() != after.size()) {
        return after.size();
    }
    std::uint64_t changed = 0;
    for (std::size_t k = 0; k < after.size(); ++k) {
        changed += before[k] != after[k];
    }
    return changed;
}

}  // namespace mosaikon
