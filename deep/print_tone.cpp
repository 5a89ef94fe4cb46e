/*
 * Turns visit counts and smoothed densities into pixels at 8 or 16 bits a channel, either one cell
 * to a pixel or many cells averaged in linear light. The constructor fills the tables that the
 * const methods later read. A single cell goes straight to Put or PutDensity. For a mean, the
 * caller starts an empty LightSum, adds each cell with AddLight or AddDensityLight, and then gives
 * the sum and the number of cells to PutMean, which turns light back into channel values.
 */
#include "deep/print_tone.h"

#include <algorithm>
#include <cmath>

#include "deep/density_smoothing.h"
#include "deep/tone_math.h"

namespace mosaikon {

namespace {

// Full light in the sums' whole numbers: a 16-bit value's light differs from its neighbour's
// by more than a thousand of these even next to black.
constexpr double kFullLight = 4294967296.0;

// The sRGB curve from a value in [0, 1] to its light, with the tone's own power, whose bits
// are the same on every machine.
double LightOfValue(double value) {
    return value <= 0.04045 ? value / 12.92 : PowerOf((value + 0.055) / 1.055, 2.4);
}

// Rounded to whole units. Full light is 2^32, which needs 33 bits, so sums of light are kept in
// 64.
std::uint64_t LightUnits(double value) {
    return static_cast<std::uint64_t>(std::llround(LightOfValue(value) * kFullLight));
}

// Times 257 repeats the byte in both halves: 0xAB becomes 0xABAB, and 255 becomes 65535, so both
// ends of the scale are kept.
std::uint16_t Wide(std::uint8_t channel) {
    return static_cast<std::uint16_t>(channel * 257);
}

Rgb16 Wide(const Rgb& c) {
    return Rgb16{Wide(c.red), Wide(c.green), Wide(c.blue)};
}

// Scaled after interpolating, so the fraction survives: from 10 to 12 at f = 0.25 is 10.5, times
// 257 is 2698.5, written as 2699.
std::uint16_t Channel16(double from, double to, double f) {
    return static_cast<std::uint16_t>(std::lround((from + (to - from) * f) * 257.0));
}

}  // namespace

std::string CheckPrintTone(Tone tone, unsigned depth, std::uint32_t supersample) {
    if (tone != Tone::ProgramRule) {
        return {};
    }
    if (depth != kDeepDepth8) {
        return "--depth " + std::to_string(depth) +
               ": the program tone writes the palette's 8-bit indices; 16 bits a channel are "
               "for the log and linear tones";
    }
    if (supersample > 1) {
        return "--supersample " + std::to_string(supersample) +
               ": the program tone writes palette indices, which cannot be averaged; "
               "supersampling is for the log and linear tones";
    }
    return {};
}

// The initialisers run in the order the members are declared, and m_empty has to be set before the
// body, where Colour16Of returns it for count 0.
PrintTone::PrintTone(const DeepTone& tone, unsigned depth)
    : m_tone(tone),
      m_depth(depth),
      m_top(depth == kDeepDepth16 ? 65535u : 255u),
      m_empty(Wide(tone.ColourAt(0, tone.Ramp()))),
      m_smallPlaces(0, 65535, [&tone](std::uint64_t c) { return tone.RampPosition(c); }) {
    // The table is filled through Colour16Of, which itself asks m_small: until the assignment that
    // is still the default table, so the colours come from its fallback.
    if (m_depth == kDeepDepth16) {
        m_small =
            SmallCountTable<Rgb16>(0, 65535, [this](std::uint64_t c) { return Colour16Of(c); });
    }
    // One light for each value, but one half-step fewer, since nothing lies above the top value.
    m_light.resize(std::size_t{m_top} + 1);
    m_between.resize(m_top);
    const double top = m_top;
    for (std::uint32_t v = 0; v <= m_top; ++v) {
        m_light[v] = LightUnits(v / top);
        if (v < m_top) {
            m_between[v] = LightUnits((v + 0.5) / top);
        }
    }
    // Hint k: the half-steps below k parts of the light; the last parts hold the full light.
    m_hints.resize((std::uint64_t{1} << (32 - kHintShift)) + 2);
    for (std::size_t k = 0; k < m_hints.size(); ++k) {
        const std::uint64_t start = std::uint64_t{k} << kHintShift;
        // Hint k is an index into m_between, which rises with v as the binary search requires.
        m_hints[k] = static_cast<std::uint32_t>(
            std::lower_bound(m_between.begin(), m_between.end(), start) - m_between.begin());
    }
}

PngColour PrintTone::colour() const {
    if (m_depth == kDeepDepth16) {
        return transparent() ? PngColour::Rgba16 : PngColour::Rgb16;
    }
    return transparent() ? PngColour::Rgba8 : PngColour::Rgb8;
}

std::size_t PrintTone::BytesPerPixel() const {
    return PngPixelBytes(colour());
}

// Count 0 never reaches the ramp here: it is the background, not the ramp's first step.
Rgb16 PrintTone::Colour16Of(std::uint64_t count) const {
    return m_small.Above(count, [this, count] {
        return count == 0 ? m_empty : Colour16At(m_tone.RampPosition(count));
    });
}

double PrintTone::PlaceOf(std::uint64_t count) const {
    return m_smallPlaces.Above(count, [this, count] { return m_tone.RampPosition(count); });
}

// A place of 99.25 mixes entries 99 and 100 with f = 0.25. Place 255 returns early because there
// is no entry 256 to mix with.
Rgb16 PrintTone::Colour16At(double place) const {
    const double position = std::clamp(place, 0.0, 255.0);
    const ToneRamp& ramp = m_tone.Ramp();
    const int below = static_cast<int>(position);
    if (below >= 255) {
        return Wide(ramp[255]);
    }
    const double f = position - below;
    const Rgb& a = ramp[static_cast<std::size_t>(below)];
    const Rgb& b = ramp[static_cast<std::size_t>(below) + 1];
    return Rgb16{Channel16(a.red, b.red, f), Channel16(a.green, b.green, f),
                 Channel16(a.blue, b.blue, f)};
}

// The low bits of `units` are the part of a visit, the rest whole visits. From one visit up, the
// ramp place is interpolated and not the colour, so the result stays on the ramp even when the two
// counts lie several entries apart.
Rgb16 PrintTone::Colour16OfDensity(std::uint64_t units) const {
    const std::uint64_t below = units >> kDensityFractionBits;
    const std::uint64_t part = units & (kDensityOne - 1);
    if (part == 0) {
        return Colour16Of(below);
    }
    const double f = static_cast<double>(part) / static_cast<double>(kDensityOne);
    if (below > 0) {
        const double from = PlaceOf(below);
        return Colour16At(from + (PlaceOf(below + 1) - from) * f);
    }
    const Rgb16 one = Colour16Of(1);
    // The share of a visit is not mixed in here; PutDensity writes it as alpha, and mixing it too
    // would count it twice.
    if (transparent()) {
        return one;
    }
    const auto mix = [f](std::uint16_t a, std::uint16_t b) {
        return static_cast<std::uint16_t>(std::lround(a + (b - a) * f));
    };
    return Rgb16{mix(m_empty.red, one.red), mix(m_empty.green, one.green),
                 mix(m_empty.blue, one.blue)};
}

// Rounds to the nearest and undoes Wide exactly: 128 widened is 32896, which gives 128 again. The
// largest product still fits 32 bits.
std::uint32_t PrintTone::ValueAtDepth(std::uint16_t value16) const {
    return m_depth == kDeepDepth16 ? value16 : (std::uint32_t{value16} * 255 + 32767) / 65535;
}

// A whole density takes the same path as a count, so both give the same pixel. Below one visit
// alpha is the rounded share: a quarter of a visit at 8 bits is 63.75, written as 64.
void PrintTone::PutDensity(std::uint64_t units, std::uint8_t* out) const {
    const std::uint64_t part = units & (kDensityOne - 1);
    if (part == 0) {
        Put(units >> kDensityFractionBits, out);
        return;
    }
    const Rgb16 c = Colour16OfDensity(units);
    PutValue(ValueAtDepth(c.red), out);
    PutValue(ValueAtDepth(c.green), out);
    PutValue(ValueAtDepth(c.blue), out);
    if (transparent()) {
        const bool belowOne = (units >> kDensityFractionBits) == 0;
        PutValue(belowOne ? static_cast<std::uint32_t>((part * m_top + kDensityOne / 2) >>
                                                       kDensityFractionBits)
                          : m_top,
                 out);
    }
}

void PrintTone::AddDensityLight(std::uint64_t units, LightSum& sum) const {
    const std::uint64_t part = units & (kDensityOne - 1);
    if (part == 0) {
        AddLight(units >> kDensityFractionBits, sum);
        return;
    }
    // LightSum counts a cell as covered or not, with no share between, so half a visit is the
    // threshold; exactly half is covered.
    if (transparent() && units < kDensityOne / 2) {
        return;
    }
    ++sum.covered;
    const Rgb16 c = Colour16OfDensity(units);
    sum.light[0] += m_light[ValueAtDepth(c.red)];
    sum.light[1] += m_light[ValueAtDepth(c.green)];
    sum.light[2] += m_light[ValueAtDepth(c.blue)];
}

// Moves the caller's pointer past what it wrote, so successive calls lay the samples side by side.
// At 8 bits only the low byte is written, so the value must already be at that depth.
void PrintTone::PutValue(std::uint32_t value, std::uint8_t*& out) const {
    if (m_depth == kDeepDepth16) {
        *out++ = static_cast<std::uint8_t>(value >> 8);
    }
    *out++ = static_cast<std::uint8_t>(value);
}

void PrintTone::Put(std::uint64_t count, std::uint8_t* out) const {
    if (m_depth != kDeepDepth16) {
        m_tone.Put(count, out);
        return;
    }
    const Rgb16 c = Colour16Of(count);
    PutValue(c.red, out);
    PutValue(c.green, out);
    PutValue(c.blue, out);
    if (transparent()) {
        PutValue(count == 0 ? 0 : m_top, out);
    }
}

// On an opaque picture an empty cell adds the background's light and counts as covered. The colour
// is taken at the picture's own depth because m_light has just one entry for each value of that
// depth.
void PrintTone::AddLight(std::uint64_t count, LightSum& sum) const {
    if (count == 0 && transparent()) {
        return;
    }
    ++sum.covered;
    if (m_depth == kDeepDepth16) {
        const Rgb16 c = Colour16Of(count);
        sum.light[0] += m_light[c.red];
        sum.light[1] += m_light[c.green];
        sum.light[2] += m_light[c.blue];
    } else {
        const Rgb c = m_tone.ColourOf(count);
        sum.light[0] += m_light[c.red];
        sum.light[1] += m_light[c.green];
        sum.light[2] += m_light[c.blue];
    }
}

// `cells` must not be 0. Two black and two white cells at 8 bits have a mean of 2^31, which gives
// 188 and not 128, as the curve is not linear.
std::uint32_t PrintTone::ValueOfLight(std::uint64_t light, std::uint32_t cells) const {
    // The values whose upper half-step the mean reaches: between <= light / cells, which for
    // whole numbers is between <= the quotient rounded down. It lies among the half-steps of
    // its part of the light, which the hints bound.
    const std::uint64_t mean = light / cells;
    // Full light falls in part 4096, and the last hint is 4097. Both hold m_top, so the search
    // range is empty and the result is m_top.
    const std::uint64_t part = std::min<std::uint64_t>(mean >> kHintShift, m_hints.size() - 2);
    const auto first = m_between.begin() + m_hints[part];
    const auto last = m_between.begin() + m_hints[part + 1];
    const auto above = std::partition_point(
        first, last, [mean](std::uint64_t between) { return between <= mean; });
    return static_cast<std::uint32_t>(above - m_between.begin());
}

void PrintTone::PutMean(const LightSum& sum, std::uint32_t cells, std::uint8_t* out) const {
    // Dividing by the covered cells alone keeps empty ones from darkening the colour. With none
    // covered the pixel is all zeros, and the division by zero is avoided.
    const std::uint32_t lit = transparent() ? sum.covered : cells;
    for (const std::uint64_t light : sum.light) {
        PutValue(lit == 0 ? 0 : ValueOfLight(light, lit), out);
    }
    if (transparent()) {
        // Adding half the divisor rounds to the nearest: 3 of 4 cells at 8 bits is 1534 / 8, so
        // 191 for 191.25.
        const std::uint64_t alpha =
            (2 * std::uint64_t{m_top} * sum.covered + cells) / (2 * std::uint64_t{cells});
        PutValue(static_cast<std::uint32_t>(alpha), out);
    }
}

}  // namespace mosaikon
