/*
 * Turns the text of a GIMP gradient or a .map file into a table of 256 colours, or into a message
 * saying why it was refused. Both readers cut the text into lines and tokens that are views into
 * it, and parse each number strictly. A gradient becomes a list of segments checked to cover 0 to
 * 1 without gaps, which is then sampled at 256 even steps; a .map file gives its colours directly.
 * The file reader on top picks the format by the path's ending and keeps read failures apart from
 * refused content.
 */
#include "io/colour_map_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "io/byte_source.h"
#include "io/file_sink.h"

namespace mosaikon {

namespace {

constexpr double kEpsilon = 1e-10;   // a segment narrower than this is one colour
constexpr double kJoinSlack = 1e-6;  // how far apart segments may meet, for rounded files

// The views point into `text`, which must outlive them. A newline at the very end adds no empty
// line after it, while blank lines inside are kept so that an index still matches the line's place
// in the file.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && IsBlank(line[k])) {
            ++k;
        }
        const std::size_t start = k;
        while (k < line.size() && !IsBlank(line[k])) {
            ++k;
        }
        // Blanks at the end of a line leave an empty stretch here, which is not a token.
        if (k > start) {
            tokens.push_back(line.substr(start, k - start));
        }
    }
    return tokens;
}

// The whole token must be used up: "12x" is refused, and so is "3.0" when T is int. from_chars
// ignores the locale, so a decimal point is read the same everywhere.
template <class T>
std::optional<T> Number(std::string_view token) {
    T value{};
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size()) {
        return std::nullopt;
    }
    return value;
}

ColourMapRead Refused(std::string error) {
    return ColourMapRead{std::nullopt, std::move(error)};
}

// Takes an index counted from 0 and names the line counted from 1.
std::string At(std::size_t line) {
    return "line " + std::to_string(line + 1) + ": ";
}

struct Segment {
    double left = 0, middle = 0, right = 0;
    double from[3] = {}, to[3] = {};  // RGB; the file's alpha is not used
    int blending = 0;
    int colouring = 0;
};

// Reads one segment line; empty on success, else what is wrong.
std::string ReadSegment(std::string_view line, Segment& s) {
    // Token order: three positions, the left colour with its alpha (3 to 6), the right colour with
    // its alpha (7 to 10), the blending, the colouring, and optionally two endpoint kinds. On a
    // refusal `s` may be partly filled, so the caller must drop it.
    const std::vector<std::string_view> t = Tokens(line);
    if (t.size() != 13 && t.size() != 15) {
        return "a segment has 13 or 15 values, this one has " + std::to_string(t.size());
    }
    double real[11];
    for (std::size_t k = 0; k < 11; ++k) {
        const auto value = Number<double>(t[k]);
        // from_chars accepts "inf" and "nan" as doubles, so being finite is tested separately.
        if (!value || !std::isfinite(*value)) {
            return "value " + std::to_string(k + 1) + " is not a number";
        }
        real[k] = *value;
    }
    s.left = real[0], s.middle = real[1], s.right = real[2];
    if (!(0.0 <= s.left && s.left <= s.middle && s.middle <= s.right && s.right <= 1.0)) {
        return "the positions must run left, middle, right within 0 to 1";
    }
    for (int k = 3; k < 11; ++k) {
        if (real[k] < 0.0 || real[k] > 1.0) {
            return "a colour value must lie between 0 and 1";
        }
    }
    // Tokens 6 and 10, the alphas, were range-checked above but are left out of both copies.
    std::copy(real + 3, real + 6, s.from);
    std::copy(real + 7, real + 10, s.to);
    const auto blending = Number<int>(t[11]);
    const auto colouring = Number<int>(t[12]);
    if (!blending || *blending < 0 || *blending > 5) {
        return "the blending must be a whole number from 0 to 5";
    }
    if (!colouring || *colouring < 0 || *colouring > 2) {
        return "the colouring must be 0 (RGB), 1 or 2 (HSV)";
    }
    // The endpoint kinds are checked and then dropped: the colours used are those written in the
    // line itself.
    for (std::size_t k = 13; k < t.size(); ++k) {
        const auto kind = Number<int>(t[k]);
        if (!kind || *kind < 0 || *kind > 4) {
            return "an endpoint's colour kind must be a whole number from 0 to 4";
        }
    }
    s.blending = *blending;
    s.colouring = *colouring;
    return {};
}

// Two straight pieces that meet at 0.5 where pos equals middle. With middle 0.25, pos 0.125 gives
// 0.25 and pos 0.625 gives 0.5 + 0.5 * 0.375 / 0.75 = 0.75. The tests against kEpsilon avoid
// dividing by a piece of no width.
double LinearFactor(double middle, double pos) {
    if (pos <= middle) {
        return middle < kEpsilon ? 0.0 : 0.5 * pos / middle;
    }
    const double rest = 1.0 - middle;
    return rest < kEpsilon ? 1.0 : 0.5 + 0.5 * (pos - middle) / rest;
}

// How far from the left colour to the right one, 0 to 1, at `pos` of a segment whose middle
// lies at `middle` (both relative to the segment).
double BlendFactor(int blending, double middle, double pos) {
    switch (blending) {
        case 1: {
            // The curve passes half-way at the middle. Kept off the ends, where log 1 = 0 would
            // make the exponent infinite; a hair inside them the curve is already its limit:
            // a jump just after the left end, or at the right end itself.
            const double m = std::clamp(middle, kEpsilon, 1.0 - kEpsilon);
            // With m = 0.25 the exponent is 0.5, so pos 0.25 gives 0.5. A negative pos would give
            // NaN here; the caller clamps it to 0 to 1.
            return std::pow(pos, std::log(0.5) / std::log(m));
        }
        case 2:
            return (std::sin(-std::numbers::pi / 2.0 +
                             std::numbers::pi * LinearFactor(middle, pos)) +
                    1.0) /
                   2.0;
        // Cases 3 and 4 are quarter circles bulging opposite ways: a linear factor of 0.5 gives
        // about 0.866 here and about 0.134 in case 4.
        case 3: {
            const double f = LinearFactor(middle, pos) - 1.0;
            return std::sqrt(1.0 - f * f);
        }
        case 4: {
            const double f = LinearFactor(middle, pos);
            return 1.0 - std::sqrt(1.0 - f * f);
        }
        case 5:
            return pos >= middle ? 1.0 : 0.0;
        default:
            return LinearFactor(middle, pos);
    }
}

struct Hsv {
    double h = 0, s = 0, v = 0;  // all 0 to 1
};

Hsv ToHsv(const double c[3]) {
    const double high = std::max({c[0], c[1], c[2]});
    const double low = std::min({c[0], c[1], c[2]});
    // Black has no saturation to divide out, and a grey has no hue, so each of these stays 0.
    Hsv hsv{0.0, high > 0.0 ? (high - low) / high : 0.0, high};
    const double span = high - low;
    if (span > 0.0) {
        double h = high == c[0]   ? (c[1] - c[2]) / span
                   : high == c[1] ? 2.0 + (c[2] - c[0]) / span
                                  : 4.0 + (c[0] - c[1]) / span;
        // The hue was counted in sixths of the circle. It is negative when red is highest and blue
        // exceeds green: (1, 0, 0.5) gives -0.5 / 6, which is moved up one turn to about 0.917.
        h /= 6.0;
        hsv.h = h < 0.0 ? h + 1.0 : h;
    }
    return hsv;
}

void FromHsv(Hsv hsv, double c[3]) {
    // The sector indexes a table: written so that no value of h, not even NaN, reaches past it.
    const double h = 6.0 * (hsv.h - std::floor(hsv.h));
    const int sector = h >= 5.0 ? 5 : h >= 1.0 ? static_cast<int>(h) : 0;
    const double f = h - sector;
    const double p = hsv.v * (1.0 - hsv.s), q = hsv.v * (1.0 - hsv.s * f),
                 t = hsv.v * (1.0 - hsv.s * (1.0 - f));
    const double table[6][3] = {{hsv.v, t, p}, {q, hsv.v, p}, {p, hsv.v, t},
                                {p, q, hsv.v}, {t, p, hsv.v}, {hsv.v, p, q}};
    std::copy(table[sector], table[sector] + 3, c);
}

// Hue goes the named way round the circle, saturation and value straight.
void HsvBetween(const Segment& s, double scale, double c[3]) {
    const Hsv a = ToHsv(s.from), b = ToHsv(s.to);
    double turn = b.h - a.h;
    // Colouring 1 lets the hue only rise and 2 only fall. From 0.9 to 0.1 the turn is -0.8;
    // colouring 1 makes it 0.2, passing through 1.0, and FromHsv wraps the result.
    if (s.colouring == 1 && turn < 0.0) {
        turn += 1.0;
    } else if (s.colouring == 2 && turn > 0.0) {
        turn -= 1.0;
    }
    FromHsv({a.h + turn * scale, a.s + (b.s - a.s) * scale, a.v + (b.v - a.v) * scale}, c);
}

std::uint8_t Channel(double value) {
    // Rounds to the nearest level, halves upward: 0.5 gives 127.5 and so 128.
    const double level = std::floor(255.0 * value + 0.5);
    // NaN fails both tests: a cast of it would be undefined.
    return level >= 255.0 ? std::uint8_t{255}
           : level > 0.0  ? static_cast<std::uint8_t>(level)
                          : std::uint8_t{0};
}

// Needs at least one segment, in ascending order. Since x only grows, `at` never has to move back.
MapColours Sample(const std::vector<Segment>& segments) {
    MapColours colours;
    std::size_t at = 0;
    for (int k = 0; k < 256; ++k) {
        const double x = k / 255.0;
        // A position exactly on a joint belongs to the segment on its left. The last segment is
        // kept even where its right end falls slightly short of 1, as kJoinSlack permits.
        while (segments[at].right < x && at + 1 < segments.size()) {
            ++at;
        }
        const Segment& s = segments[at];
        const double width = s.right - s.left;
        // Positions are made relative to the segment: from 0.5 to 1 with its middle at 0.75, x =
        // 0.6 becomes 0.2 and the middle 0.5. The clamp is needed because x can lie just outside
        // the segment where ends do not meet exactly. A segment with almost no width is taken at
        // its half-way point instead of being divided by that width.
        const double scale = width < kEpsilon
                                 ? BlendFactor(s.blending, 0.5, 0.5)
                                 : BlendFactor(s.blending, (s.middle - s.left) / width,
                                               std::clamp((x - s.left) / width, 0.0, 1.0));
        double c[3];
        if (s.colouring == 0) {
            for (int i = 0; i < 3; ++i) {
                c[i] = (s.to[i] - s.from[i]) * scale + s.from[i];
            }
        } else {
            HsvBetween(s, scale, c);
        }
        colours[static_cast<std::size_t>(k)] = Rgb{Channel(c[0]), Channel(c[1]), Channel(c[2])};
    }
    return colours;
}

}  // namespace

ColourMapRead ReadGimpGradient(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    // The length of 13 is proved by the first test, so the iterator in the second one stays inside
    // the line.
    if (lines.empty() || lines[0].substr(0, 13) != "GIMP Gradient" ||
        !std::all_of(lines[0].begin() + 13, lines[0].end(), IsBlank)) {
        return Refused("it is not a GIMP gradient: its first line must say \"GIMP Gradient\"");
    }
    std::size_t at = 1;
    if (at < lines.size() && lines[at].substr(0, 5) == "Name:") {
        ++at;
    }
    const std::vector<std::string_view> countTokens =
        at < lines.size() ? Tokens(lines[at]) : std::vector<std::string_view>{};
    const auto count = countTokens.size() == 1 ? Number<int>(countTokens[0]) : std::nullopt;
    // Bounding the count before the vector is made keeps a huge number in the file from asking for
    // that much memory.
    if (!count || *count < 1 || *count > kGradientMaxSegments) {
        return Refused(At(at) + "the number of segments must be a whole number from 1 to " +
                       std::to_string(kGradientMaxSegments));
    }
    std::vector<Segment> segments(static_cast<std::size_t>(*count));
    for (Segment& s : segments) {
        if (++at >= lines.size()) {
            return Refused(At(at) + "the file ends before its " + std::to_string(*count) +
                           " segments do");
        }
        if (std::string why = ReadSegment(lines[at], s); !why.empty()) {
            return Refused(At(at) + why);
        }
        // The address of `s` tells whether it is the first; otherwise the element before it in the
        // vector has already been read.
        const double begins = &s == &segments.front() ? 0.0 : (&s - 1)->right;
        // Ends rounded differently still join: 0.333333 followed by 0.3333333 is within the slack.
        if (std::abs(s.left - begins) > kJoinSlack) {
            return Refused(At(at) + "the segment must begin where the one before it ends (" +
                           (&s == &segments.front() ? "at 0" : "no gaps, no overlaps") + ")");
        }
    }
    if (std::abs(segments.back().right - 1.0) > kJoinSlack) {
        return Refused(At(at) + "the last segment must end at 1");
    }
    // `at` is still on the last segment's line, and only blank lines may follow it.
    for (std::size_t k = at + 1; k < lines.size(); ++k) {
        if (!Tokens(lines[k]).empty()) {
            return Refused(At(k) + "the file goes on after its " + std::to_string(*count) +
                           " segments");
        }
    }
    return ColourMapRead{Sample(segments), {}};
}

ColourMapRead ReadMapColours(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    MapColours colours{};
    std::size_t count = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string_view> t = Tokens(lines[k]);
        if (t.empty()) {
            continue;
        }
        // Tested before the colour is stored, so `count` never indexes past the table; blank lines
        // after the 256th colour are still accepted.
        if (count == colours.size()) {
            return Refused(At(k) + "a .map file holds 256 colours, and this is one more");
        }
        std::uint8_t channel[3];
        for (int i = 0; i < 3; ++i) {
            // A line with fewer than three tokens is refused like a bad number, while tokens after
            // the third are ignored: "255 0 0 red" is read as a colour.
            const auto value = i < static_cast<int>(t.size())
                                   ? Number<int>(t[static_cast<std::size_t>(i)])
                                   : std::nullopt;
            if (!value || *value < 0 || *value > 255) {
                return Refused(At(k) + "a colour is three whole numbers from 0 to 255");
            }
            channel[i] = static_cast<std::uint8_t>(*value);
        }
        colours[count++] = Rgb{channel[0], channel[1], channel[2]};
    }
    if (count != colours.size()) {
        return Refused("it holds " + std::to_string(count) +
                       " colours; a .map file holds 256, one a line");
    }
    return ColourMapRead{colours, {}};
}

ColourMapFileRead ReadColourMapFile(const std::string& path) {
    ColourMapFileRead result;
    FileSource file(path);
    if (!file.openStatus().ok()) {
        result.io = file.openStatus();
        return result;
    }
    std::vector<std::uint8_t> bytes;
    // Asking for one byte more than the maximum tells a file of exactly that size, which is
    // accepted, from a larger one.
    if (result.io = ReadAtMost(file, kColourMapFileMaxBytes + 1, bytes); !result.io.ok()) {
        return result;
    }
    if (bytes.size() > kColourMapFileMaxBytes) {
        result.read = Refused("it is larger than 1 MiB, which no colour map needs");
        return result;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The ending is compared exactly, case included; any other path is read as a .map file.
    const bool gradient = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ggr") == 0;
    result.read = gradient ? ReadGimpGradient(text) : ReadMapColours(text);
    return result;
}

}  // namespace mosaikon
