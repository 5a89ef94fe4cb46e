// The checks of mosaikon-render's option values: each reads a text into its typed value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/deep_colours.h"
#include "deep/deep_tone.h"
#include "params/dialog_text.h"
#include "render/render_options.h"

namespace mosaikon {

// Each check returns why the text was refused, in the program's words, and leaves `value`
// alone; or returns an empty text with `value` read.

// A whole number from `low` to `high`.
std::string ReadWholeIn(const std::string& text, std::int64_t low, std::int64_t high,
                        std::int64_t& value);
std::string ReadOffset(const std::string& text, bool& value);
std::string ReadTone(const std::string& text, Tone& value);
std::string ReadToneGamma(const std::string& text, double& value);
// "auto", "max" or "LO:HI" (percentiles of the hit cells).
std::string ReadToneRange(const std::string& text, ToneRange& value);
std::string ReadCountsName(const std::string& text, std::string& value);
std::string ReadTrajectoriesRange(const std::string& text,
                                  std::pair<std::uint64_t, std::uint64_t>& value);
// A square part of the tile, "X0,Y0,X1,Y1" in its own coordinates.
std::string ReadRegion(const std::string& text, TileRegion& value);
// A picture file, its format by the name's ending.
std::string ReadOutput(const std::string& text, RenderOutput& value);

// --iterations and --period, for a run by the Iteration Status form and the view period's
// dialog, and with --deep by the deep picture's ranges.
std::string ReadRunIterations(const std::string& text, std::uint32_t& value);
std::string ReadRunPeriod(const std::string& text, std::uint16_t& value);
std::string ReadDeepIterations(const std::string& text, std::uint64_t& value);
std::string ReadDeepPeriod(const std::string& text, std::uint32_t& value);

// A journey's values: its file (.json), an orbit "name=amplitude,..." over the quilt's five
// reals, each once, its length, rate, easing and a range of its frames "A:B".
std::string ReadJourneyName(const std::string& text, std::string& value);
std::string ReadOrbit(const std::string& text, std::vector<std::pair<std::string, double>>& value);
std::string ReadJourneySeconds(const std::string& text, double& value);
std::string ReadFps(const std::string& text, double& value);
std::string ReadEasing(const std::string& text, Easing& value);
std::string ReadFrameRange(const std::string& text, std::pair<std::uint32_t, std::uint32_t>& value);

// The message of a form's field check, empty when the field passed.
inline std::string Why(const std::optional<FieldFailure>& failure) {
    return failure ? failure->message : std::string();
}

}  // namespace mosaikon
