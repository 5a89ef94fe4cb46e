// DeepTone: how a deep picture turns its counts into colours.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deep/count_spread.h"
#include "deep/density_smoothing.h"
#include "display/rgb.h"
#include "records/deep_counts.h"
#include "records/palette_table.h"

namespace mosaikon {

// Log: log(1 + count) between the logarithms of the black and white points (by the range
// Max, log(1 + count) / log(1 + highest count)), raised to 1 / gamma, on the palette. Linear:
// count between them (count / highest count), the same way. ProgramRule: the program's own picture,
// its CountToIndex on the counts scaled into 16 bits, giving palette indices. EqHist: a histogram
// equalisation over the hit cells, each count's share its rank among them, so every part of
// the ramp shows as many cells.
enum class Tone { Log, Linear, ProgramRule, EqHist };

// Where the log and linear tones put their black and white points. Max: black at no count,
// white at the highest (the pictures as they always were). Percentiles: black and white at
// the counts of two percentiles of the hit cells, what lies above white compressed into the
// ramp's top by a soft shoulder rather than clipped. Auto: Percentiles at kAutoRangeLow and
// kAutoRangeHigh, the log tone's white never below kAutoWhiteFloor's.
struct ToneRange {
    enum class Kind { Max, Auto, Percentiles };
    Kind kind = Kind::Max;
    // Percentiles': thousandths of a percent (0 to 100000), low below high.
    std::uint32_t low = 0;
    std::uint32_t high = 100000;

    friend bool operator==(const ToneRange&, const ToneRange&) = default;
};

// The range a picture is exposed by when nothing names one: from the counts' own spread.
inline constexpr ToneRange kAutoRange{ToneRange::Kind::Auto, 0, 100000};
// The auto range's black and white percentiles, in thousandths of a percent.
inline constexpr std::uint32_t kAutoRangeLow = 1000;
inline constexpr std::uint32_t kAutoRangeHigh = 99500;
// The log tone's auto white point lies at least at (1 + highest)^kAutoWhiteFloor - 1.
inline constexpr double kAutoWhiteFloor = 0.7;
// Where the shoulder starts: the share above which the counts past the white point are
// folded in, the highest count landing on the ramp's last entry.
inline constexpr double kToneShoulder = 0.8;

// "max", "auto", or "LO:HI" in percent (as 0.5:99.5; LO below HI, both 0 to 100, to a
// thousandth).
std::optional<ToneRange> ToneRangeNamed(std::string_view text);
// The range as ToneRangeNamed reads it: "max", "auto" or "LO:HI".
std::string NameOfToneRange(const ToneRange& range);

// What the empty cells of a log or linear picture show: the ramp's entry 0 (the quilt's
// palette's, as the program's own pictures show them), a colour, or nothing at all (an RGBA
// picture whose empty cells have alpha 0 and every other pixel 255).
struct Background {
    enum class Kind { FirstEntry, Colour, Transparent };
    Kind kind = Kind::FirstEntry;
    Rgb colour;  // Colour's

    friend bool operator==(const Background&, const Background&) = default;
};

// The background named on the command line: "transparent", "#rrggbb" or a colour's name
// (black, white, gray or grey, and a few more), in any case.
std::optional<Background> BackgroundNamed(std::string_view name);
// The colour names BackgroundNamed takes, in the order they are told.
std::vector<std::string_view> BackgroundColourNames();

// A ramp of 256 colours, from the lowest count to the highest.
using ToneRamp = std::array<Rgb, 256>;

// A place on the ramp in 1/256 of an entry: 256 (1 + 254 v) rounded for a log or linear count
// of share v, 256 times the palette index for the program's tone, 0 for an empty cell. A
// picture that keeps its pixels' places takes new colours on the same tone, or its ramp
// turned, by one look-up per pixel, without its counts.
using RampPlace = std::uint16_t;
// The last place: the ramp's entry 255.
inline constexpr RampPlace kLastRampPlace = 255 * 256;

// The values of the small counts, which nearly every cell of a deep picture holds, computed
// once: those of counts `first` to `last`, at most 65536 of them, looked up by how far a count
// lies above `first` (which the caller keeps: the picture's loop over its cells knows it).
template <typename Value>
class SmallCountTable {
  public:
    template <typename Compute>
    SmallCountTable(std::uint64_t first, std::uint64_t last, const Compute& compute) {
        const std::uint64_t size = std::min<std::uint64_t>(last - first + 1, kSmallCounts);
        m_values.reserve(size);
        for (std::uint64_t c = 0; c < size; ++c) {
            m_values.push_back(compute(first + c));
        }
    }
    SmallCountTable() = default;

    // The value of the count `above` the first: from the table, or `compute()` for a larger one.
    template <typename Compute>
    Value Above(std::uint64_t above, const Compute& compute) const {
        return above < m_values.size() ? m_values[above] : compute();
    }

  private:
    static constexpr std::uint64_t kSmallCounts = 65536;
    std::vector<Value> m_values;
};

// How a picture turns counts into colours. The defaults make the pictures the program has
// always made: the quilt's palette as the ramp, its entry 0 on the empty cells. The program's
// rule takes neither a ramp nor a background: its indices are the palette's.
struct ToneSettings {
    ToneSettings() = default;
    // A tone and gamma on the quilt's palette.
    ToneSettings(Tone t, double g) : tone(t), gamma(g) {}

    Tone tone = Tone::Log;
    double gamma = 1.0;
    // The log and linear tones' black and white points.
    ToneRange range;
    std::optional<ToneRamp> ramp;  // none: the palette the tone is made with
    Background background;
    // The sparse cells' counts spread before they are toned (SmoothCounts), by whoever makes
    // the picture from its counts: the tone itself takes the counts as they are, so that the
    // smoothing moves no dense cell's colour.
    std::optional<SmoothingSettings> smooth;
};

constexpr double kMinToneGamma = 0.1;
constexpr double kMaxToneGamma = 10.0;

// The counts a log or linear tone's black and white points lie at.
struct TonePoints {
    std::uint64_t black = 0;
    std::uint64_t white = 0;

    friend bool operator==(const TonePoints&, const TonePoints&) = default;
};

// The tone named on the command line: "log", "linear", "eq-hist" or "program".
std::optional<Tone> ToneNamed(std::string_view name);
const char* NameOfTone(Tone tone);

class DeepTone {
  public:
    // Reads the counts' extremes once, and their spread where the range or the tone asks for
    // it; the palette is copied.
    DeepTone(const DeepCounts& counts, ToneSettings settings, const PaletteTable& palette);
    // The same for `size` counts such as a region's.
    DeepTone(const std::uint64_t* counts, std::uint64_t size, ToneSettings settings,
             const PaletteTable& palette);
    // The same with the black and white points given, not measured (a range of Auto or
    // Percentiles; any other tone or range ignores them): a picture whose counts grow keeps
    // its exposure steady so. White is kept above black and both within the counts.
    DeepTone(const std::uint64_t* counts, std::uint64_t size, ToneSettings settings,
             const PaletteTable& palette, TonePoints points);
    // The points the settings' range puts on the counts, as the tone made from them measures
    // them; none for a range that takes none (Max, EqHist, the program's rule).
    static std::optional<TonePoints> MeasurePoints(const std::uint64_t* counts, std::uint64_t size,
                                                   const ToneSettings& settings);
    // The same for counts of which only the lowest and highest are known: their spread is
    // not, so the log and linear tones take the range Max, and EqHist shares every hit
    // count alike.
    DeepTone(std::uint64_t lowest, std::uint64_t highest, ToneSettings settings,
             const PaletteTable& palette);

    bool indexed() const { return m_settings.tone == Tone::ProgramRule; }
    // An RGBA picture: the log and linear tones on a transparent background.
    bool transparent() const {
        return !indexed() && m_settings.background.kind == Background::Kind::Transparent;
    }
    std::size_t BytesPerPixel() const { return indexed() ? 1 : transparent() ? 4 : 3; }

    // The share v in [0, 1] of a count >= 1 of the counts the tone was made from: its place
    // between the black and white points, shouldered, raised to 1 / gamma; its middle rank
    // among the hit cells for EqHist.
    double ShareOf(std::uint64_t count) const;
    // The counts the black and white points lie at (the log and linear tones).
    std::uint64_t BlackCount() const { return m_black; }
    std::uint64_t WhiteCount() const { return m_white; }
    TonePoints Points() const { return {m_black, m_white}; }

    // Log, Linear and EqHist: an empty cell takes the background (black when transparent); a count
    // c >= 1 lands at position 1 + 254 v of the ramp, v its share in [0, 1], between two
    // neighbouring entries, so a cell hit once is never entry 0's colour by rounding.
    Rgb ColourOf(std::uint64_t count) const;
    // ProgramRule: the lowest count is subtracted as the program's rebuild does, counts whose
    // highest passes 65535 are scaled to it (rounded down), and CountToIndex maps them. The
    // count is one of the counts the tone was made from (never below their lowest).
    std::uint8_t IndexOf(std::uint64_t count) const;
    // Writes the pixel of `count` in the tone's form: 3 bytes, 4 (alpha 0 for an empty cell,
    // else 255) or 1.
    void Put(std::uint64_t count, std::uint8_t* out) const;

    // Where `count` lands on the ramp, exactly: 1 + 254 v for a count of share v (log, linear),
    // 0 for an empty cell; the palette index for the program's rule. ColourOf mixes the two
    // entries about it.
    double RampPosition(std::uint64_t count) const;
    // Where `count` lands on the ramp: ColourOf's position rounded to a place (log, linear), or
    // 256 IndexOf (the program's rule); 0 for an empty cell of a log or linear picture. The
    // count is one of the counts the tone was made from.
    RampPlace PlaceOf(std::uint64_t count) const;
    // The colour at `place` on `ramp`, the tone's own (Ramp()) or another such as it turned:
    // the empty cells' colour at 0 of a log or linear picture (black when transparent), else
    // mixed between two neighbouring entries as ColourOf mixes them, so that a place that is
    // a count's exact position has that count's colour.
    Rgb ColourAt(std::uint32_t place, const ToneRamp& ramp) const;
    // ColourAt of every place from 0 to kLastRampPlace: a picture's colours from its places.
    std::vector<Rgb> ColoursOfPlaces(const ToneRamp& ramp) const;

    // The ramp's 256 colours: the palette's, for an indexed picture's colour table.
    std::vector<Rgb> Colours() const;
    const ToneRamp& Ramp() const { return m_palette; }

  private:
    // The extremes and the settings alone, the small counts' table not yet made.
    DeepTone(std::uint64_t lowest, std::uint64_t highest, ToneSettings settings,
             const PaletteTable& palette, bool);
    void Expose(const std::uint64_t* counts, std::uint64_t size);
    void SetPoints(TonePoints points);
    double Unshouldered(std::uint64_t count) const;
    double ExposedShare(std::uint64_t count) const;
    void MakeSmallCounts();
    Rgb ComputeColour(std::uint64_t count) const;
    std::uint8_t ComputeIndex(std::uint64_t count) const;

    ToneSettings m_settings;
    std::array<Rgb, 256> m_palette;
    Rgb m_empty;
    std::uint64_t m_highest = 0;
    std::uint64_t m_lowest = 0;
    double m_logHighest = 0.0;
    // The black and white points, their logarithms, and the share past white the highest
    // count reaches (the shoulder folds up to it; 1 when nothing lies past white).
    std::uint64_t m_black = 0;
    std::uint64_t m_white = 0;
    double m_logBlack = 0.0;
    double m_logWhite = 0.0;
    double m_topShare = 1.0;
    // EqHist's ranks and the middle ranks of the lowest and highest hit counts.
    CountRanks m_ranks;
    std::uint64_t m_lowRank = 0;
    std::uint64_t m_highRank = 0;
    double m_indexScale = 1.0;
    // The log and linear tones' colours of the small counts from 0, the program's indices
    // from the lowest.
    SmallCountTable<Rgb> m_colourOfSmall;
    SmallCountTable<std::uint8_t> m_indexOfSmall;
};

}  // namespace mosaikon
