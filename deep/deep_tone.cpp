#include "deep/deep_tone.h"

#include <algorithm>
#include <cmath>

#include "deep/tone_math.h"
#include "display/image_composition.h"
#include "display/palette_rgb.h"

namespace mosaikon {

namespace {

constexpr std::uint64_t kSmallCounts = 65536;
constexpr std::uint64_t kIndexedHighest = 65535;

std::uint8_t Channel(double from, double to, double f) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * f));
}

}  // namespace

std::optional<Tone> ToneNamed(std::string_view name) {
    if (name == "log") {
        return Tone::Log;
    }
    if (name == "linear") {
        return Tone::Linear;
    }
    if (name == "program") {
        return Tone::ProgramRule;
    }
    return std::nullopt;
}

const char* NameOfTone(Tone tone) {
    switch (tone) {
        case Tone::Log:
            return "log";
        case Tone::Linear:
            return "linear";
        case Tone::ProgramRule:
            break;
    }
    return "program";
}

DeepTone::DeepTone(const DeepCounts& counts, ToneSettings settings, const PaletteTable& palette)
    : m_settings(settings),
      m_palette(PaletteColours(palette)),
      m_highest(counts.Highest()),
      m_lowest(counts.Lowest()) {
    m_logHighest = LogOnePlus(static_cast<double>(m_highest));
    const std::uint64_t span = m_highest - m_lowest;
    m_indexScale = CountToIndexScale(static_cast<std::uint16_t>(std::min(span, kIndexedHighest)));
    if (indexed()) {
        for (std::uint64_t c = 0; c < std::min(span + 1, kSmallCounts); ++c) {
            m_indexOfSmall.push_back(ComputeIndex(m_lowest + c));
        }
    } else {
        for (std::uint64_t c = 0; c < std::min(m_highest + 1, kSmallCounts); ++c) {
            m_colourOfSmall.push_back(ComputeColour(c));
        }
    }
}

double DeepTone::ShareOf(std::uint64_t count) const {
    const double c = static_cast<double>(count);
    // The tone's own logarithm and power: the library's give other bits on other machines.
    const double share = m_settings.tone == Tone::Log ? LogOnePlus(c) / m_logHighest
                                                      : c / static_cast<double>(m_highest);
    return m_settings.gamma == 1.0 ? share : PowerOf(share, 1.0 / m_settings.gamma);
}

Rgb DeepTone::Interpolate(double position) const {
    const double clamped = std::clamp(position, 0.0, 255.0);
    const int below = static_cast<int>(clamped);
    if (below >= 255) {
        return m_palette[255];
    }
    const double f = clamped - below;
    const Rgb& a = m_palette[below];
    const Rgb& b = m_palette[below + 1];
    return Rgb{Channel(a.red, b.red, f), Channel(a.green, b.green, f), Channel(a.blue, b.blue, f)};
}

Rgb DeepTone::ComputeColour(std::uint64_t count) const {
    if (count == 0) {
        return m_palette[0];
    }
    return Interpolate(1.0 + 254.0 * ShareOf(count));
}

std::uint8_t DeepTone::ComputeIndex(std::uint64_t count) const {
    const std::uint64_t above = count - m_lowest;
    const std::uint64_t span = m_highest - m_lowest;
    // above <= span <= 10^13, so above * 65535 stays far below 2^64.
    const std::uint64_t scaled = span > kIndexedHighest ? above * kIndexedHighest / span : above;
    return CountToIndex(static_cast<std::uint16_t>(scaled), m_indexScale);
}

Rgb DeepTone::ColourOf(std::uint64_t count) const {
    return count < m_colourOfSmall.size() ? m_colourOfSmall[count] : ComputeColour(count);
}

std::uint8_t DeepTone::IndexOf(std::uint64_t count) const {
    const std::uint64_t above = count - m_lowest;
    return above < m_indexOfSmall.size() ? m_indexOfSmall[above] : ComputeIndex(count);
}

void DeepTone::Put(std::uint64_t count, std::uint8_t* out) const {
    if (indexed()) {
        out[0] = IndexOf(count);
        return;
    }
    const Rgb c = ColourOf(count);
    out[0] = c.red;
    out[1] = c.green;
    out[2] = c.blue;
}

std::vector<Rgb> DeepTone::Colours() const {
    return std::vector<Rgb>(m_palette.begin(), m_palette.end());
}

}  // namespace mosaikon
