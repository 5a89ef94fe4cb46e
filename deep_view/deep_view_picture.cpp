#include "deep_view/deep_view_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "deep/tone_math.h"

namespace mosaikon {

namespace {

// Counts below this share a table of places, as the deep tone keeps its small counts' colours.
constexpr std::uint64_t kSmallCounts = 65536;

RampPlace LogLinearPlace(std::uint64_t count, const ToneSettings& settings, double logHighest,
                         double highest) {
    if (count == 0) {
        return 0;
    }
    const double c = static_cast<double>(count);
    const double share = settings.tone == Tone::Log ? LogOnePlus(c) / logHighest : c / highest;
    const double v = settings.gamma == 1.0 ? share : PowerOf(share, 1.0 / settings.gamma);
    return static_cast<RampPlace>(std::lround(256.0 * (1.0 + 254.0 * std::clamp(v, 0.0, 1.0))));
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double f) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * f));
}

// The largest difference of the three channels.
int ColourStep(const Rgb& a, const Rgb& b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

std::uint32_t Argb(const Rgb& c, std::uint32_t alpha = 255) {
    return alpha << 24 | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
}

// Either counts: a whole grid's or a region's.
template <typename Counts>
std::vector<RampPlace> PlacesOf(const Counts& counts, const DeepTone& tone,
                                const ToneSettings& settings) {
    const std::uint64_t highest = counts.Highest();
    const double logHighest = LogOnePlus(static_cast<double>(highest));
    auto placeOf = [&](std::uint64_t count) -> RampPlace {
        if (tone.indexed()) {
            return static_cast<RampPlace>(256 * tone.IndexOf(count));
        }
        return LogLinearPlace(count, settings, logHighest, static_cast<double>(highest));
    };
    const std::uint64_t lowest = tone.indexed() ? counts.Lowest() : 0;
    std::vector<RampPlace> small(std::min(highest - lowest + 1, kSmallCounts));
    for (std::uint64_t c = 0; c < small.size(); ++c) {
        small[c] = placeOf(lowest + c);
    }
    std::vector<RampPlace> places(counts.size());
    const std::uint64_t* data = counts.data();
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        const std::uint64_t above = data[k] - lowest;
        places[k] = above < small.size() ? small[above] : placeOf(data[k]);
    }
    return places;
}

}  // namespace

std::vector<RampPlace> CellPlaces(const DeepCounts& counts, const DeepTone& tone,
                                  const ToneSettings& settings) {
    return PlacesOf(counts, tone, settings);
}

std::vector<RampPlace> CellPlaces(const RegionCounts& counts, const DeepTone& tone,
                                  const ToneSettings& settings) {
    return PlacesOf(counts, tone, settings);
}

std::vector<RampPlace> RegionPixelPlaces(const std::vector<RampPlace>& counters,
                                         const RegionGrid& grid) {
    const std::uint32_t width = grid.region().width;
    const std::uint32_t height = grid.region().height;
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
    const std::uint64_t side = 2 * n * std::max<std::uint32_t>(period, 1);
    const int width = std::max(window.width, 0);
    const int height = std::max(window.height, 0);
    // The grid column of each pixel column: grid column x lands on tile columns N + x and
    // N - 1 - x.
    std::vector<std::uint64_t> column(static_cast<std::size_t>(width));
    for (int px = 0; px < width; ++px) {
        const std::uint64_t t = static_cast<std::uint64_t>(px) % (2 * n);
        column[px] = t >= n ? t - n : n - 1 - t;
    }
    std::vector<RampPlace> places(static_cast<std::size_t>(width) * height, kOutsidePlace);
    for (int py = 0; py < height && static_cast<std::uint64_t>(py) < side; ++py) {
        // The tile's row r shows grid row r, or 2N - 1 - r in its lower half.
        const std::uint64_t t = static_cast<std::uint64_t>(py) % (2 * n);
        const std::uint64_t row = t < n ? t : 2 * n - 1 - t;
        RampPlace* out = places.data() + static_cast<std::size_t>(py) * width;
        const int inside = static_cast<int>(std::min<std::uint64_t>(width, side));
        for (int px = 0; px < inside; ++px) {
            out[px] = cells[column[px] * n + row];
        }
    }
    return places;
}

int CycleTurns(RampCycle cycle) {
    return cycle == RampCycle::Round ? 255 : 510;
}

RampCycle CycleOfRamp(const ToneSettings& settings, const std::vector<Rgb>& ramp) {
    if (settings.tone == Tone::ProgramRule || !settings.ramp || ramp.size() != 256) {
        return RampCycle::Round;
    }
    int largest = 0;
    for (std::size_t e = 1; e < 255; ++e) {
        largest = std::max(largest, ColourStep(ramp[e], ramp[e + 1]));
    }
    return ColourStep(ramp[255], ramp[1]) <= largest ? RampCycle::Round : RampCycle::ThereAndBack;
}

std::array<Rgb, 256> TurnedRamp(const std::vector<Rgb>& ramp, int turn, RampCycle cycle) {
    const int turns = CycleTurns(cycle);
    const int k = ((turn % turns) + turns) % turns;
    std::array<Rgb, 256> turned;
    turned[0] = ramp[0];
    for (int e = 1; e < 256; ++e) {
        const int at = (e - 1 + k) % turns;
        turned[e] = ramp[at < 255 ? 1 + at : 510 - at];
    }
    return turned;
}

std::vector<std::uint32_t> PlaceColours(const DeepTone& tone, int turn, RampCycle cycle) {
    const std::array<Rgb, 256> turned = TurnedRamp(tone.Colours(), turn, cycle);
    std::vector<std::uint32_t> colours(65536, kOutsideColour);
    colours[0] = tone.indexed()       ? Argb(turned[0])
                 : tone.transparent() ? 0u
                                      : Argb(tone.ColourOf(0));
    for (std::uint32_t place = 1; place < kOutsidePlace; ++place) {
        const std::uint32_t below = std::min<std::uint32_t>(place / 256, 255);
        if (below >= 255) {
            colours[place] = Argb(turned[255]);
            continue;
        }
        const double f = (place % 256) / 256.0;
        const Rgb& a = turned[below];
        const Rgb& b = turned[below + 1];
        colours[place] =
            Argb(Rgb{Mix(a.red, b.red, f), Mix(a.green, b.green, f), Mix(a.blue, b.blue, f)});
    }
    return colours;
}

void ColourPixels(const std::vector<RampPlace>& places, const std::vector<std::uint32_t>& colours,
                  std::vector<std::uint32_t>& pixels) {
    pixels.resize(places.size());
    for (std::size_t k = 0; k < places.size(); ++k) {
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
