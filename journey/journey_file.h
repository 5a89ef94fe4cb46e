// A journey's JSON file: its keyframes (each a quilt, a file holding one or a history entry,
// and a time), their easings, its rate and frames. Read as untrusted input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journey/journey.h"
#include "records/quilt.h"

namespace mosaikon {

// Where a keyframe's quilt comes from: given in the file, a session (a .qlt or a picture that
// carries one), or entry `entry` (from 0) of a quilt history file. Paths are as written: the
// reader of the file takes them from the file's folder.
struct KeyframeSource {
    enum class Kind { Quilt, Session, History };
    Kind kind = Kind::Quilt;
    Quilt quilt;
    std::string path;
    std::uint32_t entry = 0;

    friend bool operator==(const KeyframeSource& a, const KeyframeSource& b) {
        return a.kind == b.kind && a.quilt.SameAs(b.quilt) && a.path == b.path &&
               a.entry == b.entry;
    }
};

struct KeyframeEntry {
    KeyframeSource source;
    double time = 0.0;
    Easing easing = Easing::Smooth;  // of the stretch that follows

    friend bool operator==(const KeyframeEntry&, const KeyframeEntry&) = default;
};

struct JourneyFile {
    std::vector<KeyframeEntry> keyframes;
    std::optional<double> fps;
    std::optional<std::uint32_t> frames;
    bool loop = false;  // the last keyframe is the first's quilt again (Journey::loop)

    friend bool operator==(const JourneyFile&, const JourneyFile&) = default;
};

inline constexpr std::size_t kMaxKeyframes = 10000;
inline constexpr double kMaxKeyframeTime = 1e6;  // seconds
inline constexpr std::size_t kMaxKeyframePathBytes = 4096;

// The file of `text`, or nothing with `why` telling the first thing wrong, in words for its
// author ("keyframe 2: its time must come after keyframe 1's"). An object of this form:
//   {"fps": 24, "frames": 97, "loop": false, "keyframes": [
//     {"time": 0, "quilt": {"lambda": ..., "shift": 0}, "easing": "spline"},
//     {"time": 2, "session": "b.qlt"},
//     {"time": 4, "history": "quilts.json", "entry": 3}]}
// fps, frames and loop (true or false) may be left out; every keyframe has a time (increasing from
// keyframe to keyframe), exactly one source, and an easing (linear, smooth or spline; smooth when
// left out) for the stretch after it. Anything else in the file is refused.
std::optional<JourneyFile> ReadJourneyFile(std::string_view text, std::string& why);

// The file's text, which ReadJourneyFile reads back as the same file.
std::string FormatJourneyFile(const JourneyFile& file);

}  // namespace mosaikon
