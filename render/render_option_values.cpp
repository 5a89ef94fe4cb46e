/*
 * Turns the text of one option into a typed value, one function per kind of value. The usual path
 * is to parse the text, through a shared parser or form check or by splitting it here, then test
 * the result, and assign it and return an empty string only at the end. A refusal returns its
 * message before that assignment. Nothing is kept from one call to the next, so the functions can
 * be called in whatever order the options come.
 */
#include "render/render_option_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "commands/deep_colours.h"
#include "commands/deep_picture_form.h"
#include "commands/small_forms.h"
#include "deep/deep_picture_rows.h"
#include "io/video_writer.h"
#include "records/deep_job.h"

namespace mosaikon {

namespace {

// Works on its own copy of the text. Each character passes through unsigned char because
// std::tolower is undefined for negative values, which bytes above 127 become where char is
// signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The ending must be given in lower case, since only the text is lowered: "OUT.NPY" matches
// ".npy". The length test comes first because the subtraction would wrap around for a text shorter
// than the ending.
bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           Lower(text.substr(text.size() - ending.size())) == ending;
}

}  // namespace

// Both bounds are themselves accepted. A text that is no whole number and a number out of range
// get different messages.
std::string ReadWholeIn(const std::string& text, std::int64_t low, std::int64_t high,
                        std::int64_t& value) {
    const std::optional<WholeText> whole = ParseWhole(text);
    if (!whole) {
        return kMsgNotInteger;
    }
    if (whole->value < low || whole->value > high) {
        return WholeRangeMessage(low, high);
    }
    value = whole->value;
    return {};
}

// Compares the exact text, so "01" and "true" are refused.
std::string ReadOffset(const std::string& text, bool& value) {
    if (text != "0" && text != "1") {
        return "Please enter 0 or 1.";
    }
    value = text == "1";
    return {};
}

std::string ReadTone(const std::string& text, Tone& value) {
    const std::optional<Tone> tone = ToneNamed(text);
    if (!tone) {
        return "the tone is log, linear, eq-hist or program";
    }
    value = *tone;
    return {};
}

std::string ReadToneRange(const std::string& text, ToneRange& value) {
    const std::optional<ToneRange> range = ToneRangeNamed(text);
    if (!range) {
        return "the range is auto, max, or LO:HI in percent (0 to 100, LO below HI, as 0.5:99.5)";
    }
    value = *range;
    return {};
}

std::string ReadToneGamma(const std::string& text, double& value) {
    const std::optional<double> g = ParseReal(text);
    if (!g) {
        return kMsgNotNumber;
    }
    // A negated in-range test also refuses a NaN, for which both comparisons are false; asking
    // whether the value is below or above the bounds would let it through.
    if (!(*g >= kMinToneGamma && *g <= kMaxToneGamma)) {
        return ToneGammaRangeMessage();
    }
    value = *g;
    return {};
}

std::string ReadCountsName(const std::string& text, std::string& value) {
    if (!EndsWith(text, ".npy")) {
        return "the counts file's name must end in .npy";
    }
    value = text;
    return {};
}

std::string ReadTrajectoriesRange(const std::string& text,
                                  std::pair<std::uint64_t, std::uint64_t>& value) {
    // Drops ReadWholeIn's own message, because a bad half is answered with the single message
    // about A:B below.
    const auto whole = [](const std::string& part,
                          std::int64_t low) -> std::optional<std::int64_t> {
        std::int64_t n = 0;
        const auto high = static_cast<std::int64_t>(kDeepMaxTrajectories);
        return ReadWholeIn(part, low, high, n).empty() ? std::optional(n) : std::nullopt;
    };
    const std::size_t colon = text.find(':');
    const auto first = colon == std::string::npos ? std::nullopt : whole(text.substr(0, colon), 0);
    // Read only once the first half has passed. The low bound is 1 because B must lie above an A
    // that is at least 0: "0:1" gives {0, 1}, while "5:5" fails the strict comparison below.
    const auto last = first ? whole(text.substr(colon + 1), 1) : std::nullopt;
    if (!first || !last || *first >= *last) {
        return "the range is A:B, two whole numbers with A below B";
    }
    value = {static_cast<std::uint64_t>(*first), static_cast<std::uint64_t>(*last)};
    return {};
}

std::string ReadOutput(const std::string& text, RenderOutput& value) {
    const std::pair<const char*, OutputKind> kinds[] = {{".bmp", OutputKind::Bmp},
                                                        {".pcx", OutputKind::Pcx},
                                                        {".png", OutputKind::Png},
                                                        {".gif", OutputKind::GifLoop}};
    // The extension is what follows the name's last dot.
    const std::size_t dot = text.rfind('.');
    // The dot is part of the extension, so "a.b.PNG" gives ".png". A name without a dot gives an
    // empty extension, which matches no row of the table.
    const std::string extension = dot == std::string::npos ? "" : Lower(text.substr(dot));
    for (const auto& [ending, kind] : kinds) {
        if (extension == ending) {
            value = {text, kind};
            return {};
        }
    }
    // Reached only when the table has no match. The path is stored as typed, with its upper and
    // lower case kept.
    if (VideoKindOfName(text)) {
        value = {text, OutputKind::Video};
        return {};
    }
    return "the file name must end in .bmp, .pcx or .png";
}

std::string ReadRunIterations(const std::string& text, std::uint32_t& value) {
    return Why(
        ReadUInt32Field(kIdcMaxIterations, text, kMaxIterationsMin, kMaxIterationsMax, value));
}

std::string ReadRunPeriod(const std::string& text, std::uint16_t& value) {
    return Why(ReadViewPeriod(text, value));
}

// The 0 fills the place where ReadRunIterations passes a control's id; Why takes nothing but the
// message from a failure.
std::string ReadDeepIterations(const std::string& text, std::uint64_t& value) {
    return Why(ReadUInt64Field(0, text, 1, kDeepMaxIterations, value));
}

std::string ReadDeepPeriod(const std::string& text, std::uint32_t& value) {
    std::uint64_t period = 0;
    // Read at the 64-bit width the field check fills, and narrowed into `value` only after the
    // check has passed.
    const std::string why = Why(ReadUInt64Field(0, text, 1, kDeepMaxPictureSide, period));
    if (why.empty()) {
        value = static_cast<std::uint32_t>(period);
    }
    return why;
}

std::string ReadRegion(const std::string& text, TileRegion& value) {
    std::string why;
    const std::optional<TileRegion> region = ReadTileRegion(text, why);
    if (!region) {
        return why;
    }
    value = *region;
    return {};
}

std::string ReadJourneyName(const std::string& text, std::string& value) {
    if (!EndsWith(text, ".json")) {
        return "a journey file's name must end in .json";
    }
    value = text;
    return {};
}

// Walks the list part by part: in "lambda=0.1,beta=-0.2" the first comma is at 10, so the second
// part starts at 11 and ends at the text's size, 20. Names must match exactly, so a space after
// the comma is refused.
std::string ReadOrbit(const std::string& text, std::vector<std::pair<std::string, double>>& value) {
    static const char* const kReals[] = {"lambda", "alpha", "beta", "gamma", "omega"};
    std::vector<std::pair<std::string, double>> travels;
    std::size_t from = 0;
    // The comparison includes the size itself so that an empty text, or the empty part after a
    // trailing comma, is still looked at and refused for having no "=".
    while (from <= text.size()) {
        // With no comma left, find gives npos, which min brings down to the text's size; `from`
        // then becomes size + 1 and the loop ends.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string part = text.substr(from, comma - from);
        const std::size_t equals = part.find('=');
        const std::string name = part.substr(0, equals);
        if (equals == std::string::npos ||
            std::find(std::begin(kReals), std::end(kReals), name) == std::end(kReals)) {
            return "an orbit is NAME=A,... with NAME one of lambda, alpha, beta, gamma and omega";
        }
        for (const auto& travel : travels) {
            if (travel.first == name) {
                return name + " is named twice";
            }
        }
        const std::optional<double> amplitude = ParseReal(part.substr(equals + 1));
        // The sign is free, but 0 is refused, and so is a NaN, since it fails both comparisons.
        if (!amplitude || !(std::fabs(*amplitude) > 0.0 && std::fabs(*amplitude) <= 1.0)) {
            return name + "'s amplitude must be a number other than 0, from -1 to 1";
        }
        travels.emplace_back(name, *amplitude);
        from = comma + 1;
    }
    // Assigned only when the whole list has passed, and it replaces what `value` held instead of
    // adding to it.
    value = travels;
    return {};
}

std::string ReadJourneySeconds(const std::string& text, double& value) {
    const std::optional<double> seconds = ParseReal(text);
    // 0 is excluded and 1000000 included; the message spells these limits out, so change both
    // together.
    if (!seconds || !(*seconds > 0.0 && *seconds <= 1e6)) {
        return "the length is a number of seconds above 0, at most 1000000";
    }
    value = *seconds;
    return {};
}

std::string ReadFps(const std::string& text, double& value) {
    const std::optional<double> fps = ParseReal(text);
    // Both limits are accepted. The message has them as plain digits, so it must follow any change
    // of kMinFps or kMaxFps.
    if (!fps || !(*fps >= kMinFps && *fps <= kMaxFps)) {
        return "the rate is a number of frames a second from 1 to 240";
    }
    value = *fps;
    return {};
}

std::string ReadEasing(const std::string& text, Easing& value) {
    const std::optional<Easing> easing = EasingNamed(text);
    if (!easing) {
        return "the easing is linear, smooth or spline";
    }
    value = *easing;
    return {};
}

// Splits at the first colon as ReadTrajectoriesRange does, but with kMaxJourneyFrames as the upper
// bound of both halves.
std::string ReadFrameRange(const std::string& text,
                           std::pair<std::uint32_t, std::uint32_t>& value) {
    const auto whole = [](const std::string& part,
                          std::int64_t low) -> std::optional<std::int64_t> {
        std::int64_t n = 0;
        return ReadWholeIn(part, low, kMaxJourneyFrames, n).empty() ? std::optional(n)
                                                                    : std::nullopt;
    };
    const std::size_t colon = text.find(':');
    const auto first = colon == std::string::npos ? std::nullopt : whole(text.substr(0, colon), 0);
    const auto last = first ? whole(text.substr(colon + 1), 1) : std::nullopt;
    if (!first || !last || *first >= *last) {
        return "the range is A:B, two whole numbers with A below B";
    }
    // Neither half can be negative here, as their low bounds are 0 and 1.
    value = {static_cast<std::uint32_t>(*first), static_cast<std::uint32_t>(*last)};
    return {};
}

}  // namespace mosaikon
