/*
 * Turns visit counts into colours on a ramp of 256 entries, or into palette indices for the
 * program's rule. A constructor first fixes the extremes and the empty colour, then the exposure
 * (ranks for eq-hist, black and white points for log and linear), and last the table of small
 * counts, which is computed from all of these. After that a count goes through ShareOf to a share
 * of 0 to 1, and from there to a ramp position. Cells with no visits bypass this and take the
 * empty colour, except under the program's rule.
 */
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

// The index rule works on 16-bit values; wider spans of counts are scaled down to this.
constexpr std::uint64_t kIndexedHighest = 65535;

std::uint8_t Channel(double from, double to, double f) {
    // Working in doubles lets a channel fall as well as rise along the ramp. From 10 to 20 at 0.25
    // is 12.5, which lround takes to 13.
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * f));
}

// The colour at `position` (0 to 255) on the ramp: between its two neighbouring entries.
Rgb ColourOnRamp(const ToneRamp& ramp, double position) {
    const double clamped = std::clamp(position, 0.0, 255.0);
    const int below = static_cast<int>(clamped);
    // The last entry has no neighbour above it, so it is returned before below + 1 could run past
    // the ramp.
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
        // tolower is undefined for negative values, which a plain char can hold, hence the cast.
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
        // Both digits must be used: "1g" reads as 1 but stops early and is refused. "#ff8000"
        // gives 255, 128, 0.
        if (error != std::errc() || end != first + 2) {
            return std::nullopt;
        }
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::array<Rgb, 256> RampOf(const ToneSettings& settings, const PaletteTable& palette) {
    // A ramp in the settings has no effect on the program's rule, which keeps the palette's own
    // colours.
    const bool own = settings.ramp && settings.tone != Tone::ProgramRule;
    return own ? *settings.ramp : PaletteColours(palette);
}

Rgb EmptyColour(const Background& background, const std::array<Rgb, 256>& ramp) {
    switch (background.kind) {
        case Background::Kind::Colour:
            return background.colour;
        case Background::Kind::Transparent:
            // The colour is hidden in the picture, since Put gives such a cell an alpha of 0.
            return Rgb{0, 0, 0};
        case Background::Kind::FirstEntry:
            break;
    }
    return ramp[0];
}

}  // namespace

std::optional<Background> BackgroundNamed(std::string_view name) {
    // Names and hex digits match in either case, as both are compared in lower case.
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
        // The views point at string literals, so they stay valid after the call.
        names.push_back(named.name);
    }
    return names;
}

std::optional<Tone> ToneNamed(std::string_view name) {
    // Unlike background names, tone names must match exactly, case included.
    if (name == "log") {
        return Tone::Log;
    }
    if (name == "linear") {
        return Tone::Linear;
    }
    if (name == "program") {
        return Tone::ProgramRule;
    }
    if (name == "eq-hist") {
        return Tone::EqHist;
    }
    return std::nullopt;
}

const char* NameOfTone(Tone tone) {
    switch (tone) {
        case Tone::Log:
            return "log";
        case Tone::Linear:
            return "linear";
        case Tone::EqHist:
            return "eq-hist";
        case Tone::ProgramRule:
            break;
    }
    return "program";
}

namespace {

// A percentage of at most three decimals, 0 to 100, in thousandths.
std::optional<std::uint32_t> PercentileOf(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Three whole digits at most keep the sum far from overflow. A bare point on either side, as
    // in ".5" or "5.", is refused.
    if (whole.empty() || whole.size() > 3 || decimals.size() > 3 ||
        (point != std::string_view::npos && decimals.empty())) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = 10 * value + static_cast<std::uint32_t>(c - '0');
    }
    std::uint32_t scale = 1000;
    value *= scale;
    for (const char c : decimals) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // The scale falls tenfold per digit: "99.5" starts as 99000, then adds 5 * 100 to give
        // 99500.
        scale /= 10;
        value += scale * static_cast<std::uint32_t>(c - '0');
    }
    if (value > kWholePercentile) {
        return std::nullopt;
    }
    return value;
}

std::string PercentText(std::uint32_t thousandths) {
    std::string text = std::to_string(thousandths / 1000);
    const std::uint32_t rest = thousandths % 1000;
    if (rest != 0) {
        // Adding 1000 keeps the leading zeros: a rest of 50 becomes "1050", then "050", and "05"
        // once trimmed, so 99050 reads "99.05". The trimming ends because the rest is not 0.
        std::string decimals = std::to_string(1000 + rest).substr(1);
        while (decimals.back() == '0') {
            decimals.pop_back();
        }
        text += "." + decimals;
    }
    return text;
}

}  // namespace

std::optional<ToneRange> ToneRangeNamed(std::string_view text) {
    if (text == "max") {
        return ToneRange{};
    }
    if (text == "auto") {
        return kAutoRange;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> low = PercentileOf(text.substr(0, colon));
    const std::optional<std::uint32_t> high = PercentileOf(text.substr(colon + 1));
    // Equal percentiles are refused as well, since the range would have no width. A second colon
    // has already failed as a non-digit in the high part.
    if (!low || !high || *low >= *high) {
        return std::nullopt;
    }
    return ToneRange{ToneRange::Kind::Percentiles, *low, *high};
}

std::string NameOfToneRange(const ToneRange& range) {
    switch (range.kind) {
        case ToneRange::Kind::Max:
            return "max";
        case ToneRange::Kind::Auto:
            return "auto";
        case ToneRange::Kind::Percentiles:
            break;
    }
    return PercentText(range.low) + ":" + PercentText(range.high);
}

DeepTone::DeepTone(const DeepCounts& counts, ToneSettings settings, const PaletteTable& palette)
    : DeepTone(counts.data(), counts.size(), settings, palette) {}

// The delegated constructor leaves the small-count table unbuilt, so the exposure can be set
// first; a table made earlier would hold colours of the wrong exposure. No counts at all are
// treated as a highest and lowest of 0.
DeepTone::DeepTone(const std::uint64_t* counts, std::uint64_t size, ToneSettings settings,
                   const PaletteTable& palette)
    : DeepTone(size == 0 ? 0 : *std::min_element(counts, counts + size),
               size == 0 ? 0 : *std::max_element(counts, counts + size), settings, palette, false) {
    Expose(counts, size);
    MakeSmallCounts();
}

DeepTone::DeepTone(const std::uint64_t* counts, std::uint64_t size, ToneSettings settings,
                   const PaletteTable& palette, TonePoints points)
    : DeepTone(size == 0 ? 0 : *std::min_element(counts, counts + size),
               size == 0 ? 0 : *std::max_element(counts, counts + size), settings, palette, false) {
    // Eq-hist has no black and white points, so it still ranks the counts it is given. The other
    // tones take the caller's points instead of measuring, which lets several sets of counts share
    // one exposure.
    if (settings.tone == Tone::EqHist) {
        Expose(counts, size);
    } else if (!indexed() && m_highest != 0 && settings.range.kind != ToneRange::Kind::Max) {
        SetPoints(points);
    }
    MakeSmallCounts();
}

std::optional<TonePoints> DeepTone::MeasurePoints(const std::uint64_t* counts, std::uint64_t size,
                                                  const ToneSettings& settings) {
    const bool linearOrLog = settings.tone == Tone::Log || settings.tone == Tone::Linear;
    // Ranks, the program's rule and the full range need no points, and nullopt says so.
    if (!linearOrLog || settings.range.kind == ToneRange::Kind::Max) {
        return std::nullopt;
    }
    const bool automatic = settings.range.kind == ToneRange::Kind::Auto;
    const std::uint64_t highest = size == 0 ? 0 : *std::max_element(counts, counts + size);
    const std::uint64_t hit = HitCellsOf(counts, size);
    TonePoints points{HitCountAtPercentile(counts, size, hit, highest,
                                           automatic ? kAutoRangeLow : settings.range.low),
                      HitCountAtPercentile(counts, size, hit, highest,
                                           automatic ? kAutoRangeHigh : settings.range.high)};
    if (automatic && settings.tone == Tone::Log && highest != 0) {
        // A sparse quilt's few hot cells would flood its veil of single visits with white: the
        // log tone's auto white stays at least this far up the logarithm of the highest count.
        const double floor = PowerOf(1.0 + static_cast<double>(highest), kAutoWhiteFloor) - 1.0;
        points.white = std::max(points.white, static_cast<std::uint64_t>(floor));
    }
    return points;
}

DeepTone::DeepTone(std::uint64_t lowest, std::uint64_t highest, ToneSettings settings,
                   const PaletteTable& palette)
    : DeepTone(lowest, highest, settings, palette, false) {
    // Counts whose spread is not known are exposed by their highest.
    m_settings.range = ToneRange{};
    MakeSmallCounts();
}

// The unnamed bool only tells this overload from the public one. m_empty reads the settings and
// the palette, so both must be declared before it in the class.
DeepTone::DeepTone(std::uint64_t lowest, std::uint64_t highest, ToneSettings settings,
                   const PaletteTable& palette, bool)
    : m_settings(settings),
      m_palette(RampOf(settings, palette)),
      m_empty(indexed() ? m_palette[0] : EmptyColour(settings.background, m_palette)),
      m_highest(highest),
      m_lowest(lowest),
      m_white(highest) {
    m_logHighest = LogOnePlus(static_cast<double>(m_highest));
    m_logWhite = m_logHighest;
    const std::uint64_t span = m_highest - m_lowest;
    // The span is capped before it is narrowed: 70000 would otherwise wrap to 4464 and give a
    // wrong scale.
    m_indexScale = CountToIndexScale(static_cast<std::uint16_t>(std::min(span, kIndexedHighest)));
}

void DeepTone::Expose(const std::uint64_t* counts, std::uint64_t size) {
    if (m_settings.tone == Tone::EqHist) {
        m_ranks = CountRanks(counts, size);
        // The ramp's ends are the ranks of the lowest visited count and of the highest, so empty
        // cells, however many, take up none of the ramp.
        std::uint64_t lowestHit = m_highest;
        for (std::uint64_t k = 0; k < size; ++k) {
            if (counts[k] != 0) {
                lowestHit = std::min(lowestHit, counts[k]);
            }
        }
        m_lowRank = m_ranks.TwiceMiddleRank(lowestHit);
        m_highRank = m_ranks.TwiceMiddleRank(m_highest);
        return;
    }
    // With no visits at all there is no valid white point: SetPoints clamps between 1 and the
    // highest count, which must be at least 1.
    if (indexed() || m_highest == 0) {
        return;
    }
    if (m_settings.range.kind == ToneRange::Kind::Max) {
        return;
    }
    // The returns above leave only log and linear with a range other than Max, for which
    // MeasurePoints gives a value.
    SetPoints(*MeasurePoints(counts, size, m_settings));
}

void DeepTone::SetPoints(TonePoints points) {
    // White lies above black, so the count at white reaches the ramp's top.
    m_white = std::clamp<std::uint64_t>(points.white, 1, m_highest);
    // Black stays at least one count below white, so neither divisor in Unshouldered is 0. Points
    // of 5 and 5 become black 4 and white 5.
    m_black = std::min(points.black, m_white - 1);
    m_logBlack = LogOnePlus(static_cast<double>(m_black));
    m_logWhite = LogOnePlus(static_cast<double>(m_white));
    m_topShare = 1.0;
    // How far the highest count overshoots white, with black to white as 1. In the linear tone,
    // black 0, white 100 and a highest of 300 give 3.
    m_topShare = std::max(1.0, Unshouldered(m_highest));
}

void DeepTone::MakeSmallCounts() {
    if (indexed()) {
        // The index table starts at the lowest count and the colour table at 0; IndexOf and
        // ColourOf look them up from those same starts.
        m_indexOfSmall = SmallCountTable<std::uint8_t>(
            m_lowest, m_highest, [this](std::uint64_t c) { return ComputeIndex(c); });
    } else {
        m_colourOfSmall = SmallCountTable<Rgb>(
            0, m_highest, [this](std::uint64_t c) { return ComputeColour(c); });
    }
}

// The share before any limit, which may leave 0 to 1: in the linear tone with black 10 and white
// 110, a count of 60 gives 0.5, 5 gives -0.05 and 210 gives 2.
double DeepTone::Unshouldered(std::uint64_t count) const {
    const double c = static_cast<double>(count);
    // The tone's own logarithm and power: the library's give other bits on other machines.
    if (m_settings.tone == Tone::Log) {
        return (LogOnePlus(c) - m_logBlack) / (m_logWhite - m_logBlack);
    }
    return (c - static_cast<double>(m_black)) / static_cast<double>(m_white - m_black);
}

double DeepTone::ExposedShare(std::uint64_t count) const {
    // Callers deal with a count of 0 themselves, so the highest is at least 1 here and the
    // divisions hold.
    if (m_settings.range.kind == ToneRange::Kind::Max) {
        const double c = static_cast<double>(count);
        return m_settings.tone == Tone::Log ? LogOnePlus(c) / m_logHighest
                                            : c / static_cast<double>(m_highest);
    }
    const double x = Unshouldered(count);
    // Counts under black end at share 0. When nothing lies above white there is no need of a
    // shoulder, and the line runs straight to 1.
    if (x <= kToneShoulder || m_topShare <= 1.0) {
        return std::clamp(x, 0.0, 1.0);
    }
    // Past the knee a rational curve of slope 1 there folds [knee, top] into [knee, 1]: the
    // highlights keep their order and the highest count reaches white, nothing is clipped.
    const double y = (x - kToneShoulder) / (1.0 - kToneShoulder);
    const double top = (m_topShare - kToneShoulder) / (1.0 - kToneShoulder);
    // At y = top the fraction is exactly 1: for top = 3 it is 3 * (1 + 3 / 9) / 4. The min below
    // only catches rounding.
    const double folded = y * (1.0 + y / (top * top)) / (1.0 + y);
    return std::min(1.0, kToneShoulder + (1.0 - kToneShoulder) * folded);
}

double DeepTone::ShareOf(std::uint64_t count) const {
    // Under eq-hist, when all visited cells have one count the ranks have no spread, and that
    // count takes the ramp's top.
    double share = 1.0;
    if (m_settings.tone == Tone::EqHist) {
        if (m_highRank > m_lowRank) {
            // Raising the rank to the lowest keeps the unsigned subtraction from wrapping. Ranks
            // 10 to 210 put a rank of 60 at 0.25.
            const std::uint64_t rank = std::max(m_ranks.TwiceMiddleRank(count), m_lowRank);
            share =
                static_cast<double>(rank - m_lowRank) / static_cast<double>(m_highRank - m_lowRank);
        }
    } else {
        share = ExposedShare(count);
    }
    // A gamma above 1 lifts the middle of the ramp: with gamma 2 a share of 0.25 becomes 0.5. The
    // ends 0 and 1 stay put.
    return m_settings.gamma == 1.0 ? share : PowerOf(share, 1.0 / m_settings.gamma);
}

Rgb DeepTone::ComputeColour(std::uint64_t count) const {
    if (count == 0) {
        return m_empty;
    }
    // Visited cells use positions 1 to 255, so even the faintest differs from entry 0: share 0
    // gives 1 and share 0.5 gives 128.
    return ColourOnRamp(m_palette, 1.0 + 254.0 * ShareOf(count));
}

std::uint8_t DeepTone::ComputeIndex(std::uint64_t count) const {
    // The count must not be below the lowest, or this wraps.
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
    // The table is looked up by the distance above the lowest count, while the fallback takes the
    // count itself.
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
        // Places count in 256ths of a ramp entry, so index 255 becomes 65280.
        return static_cast<RampPlace>(256 * IndexOf(count));
    }
    if (count == 0) {
        return 0;
    }
    const double position = 1.0 + 254.0 * std::clamp(ShareOf(count), 0.0, 1.0);
    // Visited cells start at 256 and end at 65280, which leaves place 0 to mean an empty cell
    // alone.
    return static_cast<RampPlace>(std::lround(256.0 * position));
}

Rgb DeepTone::ColourAt(std::uint32_t place, const ToneRamp& ramp) const {
    if (place == 0) {
        // The empty colour was fixed at construction, so with a first-entry background it comes
        // from the tone's own ramp, even when another ramp is passed.
        return indexed() ? ramp[0] : m_empty;
    }
    // place / 256 is exact, so a place that is a count's position mixes as ColourOf does.
    return ColourOnRamp(ramp, place / 256.0);
}

void DeepTone::Put(std::uint64_t count, std::uint8_t* out) const {
    if (indexed()) {
        // The bytes written, one, three or four, must agree with BytesPerPixel, by which callers
        // space their pixels.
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
    // The last place is included, so any place up to it can be used directly as an index.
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
