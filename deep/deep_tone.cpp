#include "deep/deep_tone.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "deep/tone_math.h"
#include "display/image_composition.h"
#include "display/palette_rgb.h"

namespace mosaikon {

namespace {

constexpr std::uint64_t kIndexedHighest = 65535;

std::uint8_t Channel(double from, double to, double f) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * f));
}

// The colour at `position` (0 to 255) on the ramp: between its two neighbouring entries.
Rgb ColourOnRamp(const ToneRamp& ramp, double position) {
    const double clamped = std::clamp(position, 0.0, 255.0);
    const int below = static_cast<int>(clamped);
    if (below >= 255) {
        return ramp[255];
    }
    const double f = clamped - below;
    const Rgb& a = ramp[static_cast<std::size_t>(below)];
    const Rgb& b = ramp[static_cast<std::size_t>(below) + 1];
    return Rgb{Channel(a.red, b.red, f), Channel(a.green, b.green, f), Channel(a.blue, b.blue, f)};
}

// The colours' values as the common web colours have them.
struct NamedColour {
    std::string_view name;
    Rgb colour;
};
constexpr NamedColour kNamedColours[] = {
    {"black", {0, 0, 0}},      {"white", {255, 255, 255}},  {"gray", {128, 128, 128}},
    {"grey", {128, 128, 128}}, {"silver", {192, 192, 192}}, {"red", {255, 0, 0}},
    {"green", {0, 128, 0}},    {"blue", {0, 0, 255}},       {"yellow", {255, 255, 0}},
    {"cyan", {0, 255, 255}},   {"magenta", {255, 0, 255}},  {"navy", {0, 0, 128}},
    {"maroon", {128, 0, 0}},   {"ivory", {255, 255, 240}},
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

std::optional<Rgb> HexColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::uint8_t channels[3];
    for (int k = 0; k < 3; ++k) {
        const char* first = text.data() + 1 + 2 * k;
        const auto [end, error] = std::from_chars(first, first + 2, channels[k], 16);
        if (error != std::errc() || end != first + 2) {
            return std::nullopt;
        }
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::array<Rgb, 256> RampOf(const ToneSettings& settings, const PaletteTable& palette) {
    const bool own = settings.ramp && settings.tone != Tone::ProgramRule;
    return own ? *settings.ramp : PaletteColours(palette);
}

Rgb EmptyColour(const Background& background, const std::array<Rgb, 256>& ramp) {
    switch (background.kind) {
        case Background::Kind::Colour:
            return background.colour;
        case Background::Kind::Transparent:
            return Rgb{0, 0, 0};
        case Background::Kind::FirstEntry:
            break;
    }
    return ramp[0];
}

}  // namespace

std::optional<Background> BackgroundNamed(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "transparent") {
        return Background{Background::Kind::Transparent, {}};
    }
    for (const NamedColour& named : kNamedColours) {
        if (lower == named.name) {
            return Background{Background::Kind::Colour, named.colour};
        }
    }
    if (const std::optional<Rgb> hex = HexColour(lower)) {
        return Background{Background::Kind::Colour, *hex};
    }
    return std::nullopt;
}

std::vector<std::string_view> BackgroundColourNames() {
    std::vector<std::string_view> names;
    for (const NamedColour& named : kNamedColours) {
        names.push_back(named.name);
    }
    return names;
}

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
    : DeepTone(counts.Lowest(), counts.Highest(), settings, palette) {}

DeepTone::DeepTone(std::uint64_t lowest, std::uint64_t highest, ToneSettings settings,
                   const PaletteTable& palette)
    : m_settings(settings),
      m_palette(RampOf(settings, palette)),
      m_empty(indexed() ? m_palette[0] : EmptyColour(settings.background, m_palette)),
      m_highest(highest),
      m_lowest(lowest) {
    m_logHighest = LogOnePlus(static_cast<double>(m_highest));
    const std::uint64_t span = m_highest - m_lowest;
    m_indexScale = CountToIndexScale(static_cast<std::uint16_t>(std::min(span, kIndexedHighest)));
    if (indexed()) {
        m_indexOfSmall = SmallCountTable<std::uint8_t>(
            m_lowest, m_highest, [this](std::uint64_t c) { return ComputeIndex(c); });
    } else {
        m_colourOfSmall = SmallCountTable<Rgb>(
            0, m_highest, [this](std::uint64_t c) { return ComputeColour(c); });
    }
}

double DeepTone::ShareOf(std::uint64_t count) const {
    const double c = static_cast<double>(count);
    // The tone's own logarithm and power: the library's give other bits on other machines.
    const double share = m_settings.tone == Tone::Log ? LogOnePlus(c) / m_logHighest
                                                      : c / static_cast<double>(m_highest);
    return m_settings.gamma == 1.0 ? share : PowerOf(share, 1.0 / m_settings.gamma);
}

Rgb DeepTone::ComputeColour(std::uint64_t count) const {
    if (count == 0) {
        return m_empty;
    }
    return ColourOnRamp(m_palette, 1.0 + 254.0 * ShareOf(count));
}

std::uint8_t DeepTone::ComputeIndex(std::uint64_t count) const {
    const std::uint64_t above = count - m_lowest;
    const std::uint64_t span = m_highest - m_lowest;
    // above <= span <= 10^13, so above * 65535 stays far below 2^64.
    const std::uint64_t scaled = span > kIndexedHighest ? above * kIndexedHighest / span : above;
    return CountToIndex(static_cast<std::uint16_t>(scaled), m_indexScale);
}

Rgb DeepTone::ColourOf(std::uint64_t count) const {
    return m_colourOfSmall.Above(count, [this, count] { return ComputeColour(count); });
}

std::uint8_t DeepTone::IndexOf(std::uint64_t count) const {
    return m_indexOfSmall.Above(count - m_lowest, [this, count] { return ComputeIndex(count); });
}

double DeepTone::RampPosition(std::uint64_t count) const {
    if (indexed()) {
        return IndexOf(count);
    }
    return count == 0 ? 0.0 : 1.0 + 254.0 * std::clamp(ShareOf(count), 0.0, 1.0);
}

RampPlace DeepTone::PlaceOf(std::uint64_t count) const {
    if (indexed()) {
        return static_cast<RampPlace>(256 * IndexOf(count));
    }
    if (count == 0) {
        return 0;
    }
    const double position = 1.0 + 254.0 * std::clamp(ShareOf(count), 0.0, 1.0);
    return static_cast<RampPlace>(std::lround(256.0 * position));
}

Rgb DeepTone::ColourAt(std::uint32_t place, const ToneRamp& ramp) const {
    if (place == 0) {
        return indexed() ? ramp[0] : m_empty;
    }
    // place / 256 is exact, so a place that is a count's position mixes as ColourOf does.
    return ColourOnRamp(ramp, place / 256.0);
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
    if (transparent()) {
        out[3] = count == 0 ? 0 : 255;
    }
}

std::vector<Rgb> DeepTone::ColoursOfPlaces(const ToneRamp& ramp) const {
    std::vector<Rgb> colours(std::size_t{kLastRampPlace} + 1);
    for (std::uint32_t place = 0; place <= kLastRampPlace; ++place) {
        colours[place] = ColourAt(place, ramp);
    }
    return colours;
}

std::vector<Rgb> DeepTone::Colours() const {
    return std::vector<Rgb>(m_palette.begin(), m_palette.end());
}

}  // namespace mosaikon
