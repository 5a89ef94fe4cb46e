// Journey: a quilt that moves, as keyframes joined by easings or as an orbit about one quilt,
// and the frames that sample it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/quilt.h"

namespace mosaikon {

// How a stretch between two keyframes goes. Linear: at an even pace. Smooth: starting and
// ending at rest (3f^2 - 2f^3). Spline: through every keyframe, its pace at a keyframe that of
// the keyframes on either side (a Catmull-Rom spline in time), so the journey does not stop.
enum class Easing { Linear, Smooth, Spline };

std::optional<Easing> EasingNamed(const std::string& name);
const char* NameOfEasing(Easing easing);

// A quilt at a time (in seconds from the journey's start), and how the stretch after it goes.
struct Keyframe {
    Quilt quilt;
    double time = 0.0;
    Easing easing = Easing::Smooth;
};

// One real of the quilt travelling about its value, by `amplitude` either way.
struct OrbitTravel {
    double Quilt::*field = nullptr;
    double amplitude = 0.0;
};

// A closed path about `centre`: over one turn (phase 0 to 1) the k-th of n travelling reals is
// centre + amplitude (sin(2 pi phase + pi k / n) - sin(pi k / n)), so two of them go round an
// ellipse through the centre. Phase 0 and phase 1 are the centre itself.
struct Orbit {
    Quilt centre;
    std::vector<OrbitTravel> travels;
};

// The quilt's five reals move between keyframes; Emm and the offset (a whole number and a
// switch) cannot, so each holds from a keyframe to the next: the frames of a stretch show the
// Emm and offset of the keyframe that starts it, and the frame at a keyframe its own.
struct Journey {
    std::vector<Keyframe> keyframes;  // at least two, their times increasing; or
    std::optional<Orbit> orbit;       // one turn of an orbit, which comes back to its start
    std::uint32_t frames = 1;
    double fps = 24.0;
    // The keyframes go round: the last is the first's quilt again, which no frame shows twice
    // (the frame after the last would be the first), and the spline runs on through it.
    bool loop = false;
};

inline constexpr double kDefaultFps = 24.0;
inline constexpr double kMinFps = 1.0, kMaxFps = 240.0;
inline constexpr std::uint32_t kMaxJourneyFrames = 1'000'000;
inline constexpr std::uint32_t kMaxMotionBlur = 64;
// An orbit's length when neither --frames nor --seconds gives it.
inline constexpr double kDefaultOrbitSeconds = 4.0;

// The frames a journey of keyframes gets from its length: one at each end and `fps` a
// second between them, the length rounded to whole frames, at least 2; for a loop `fps` a
// second without the end, which is its start again.
std::uint32_t FramesOfKeyframes(const std::vector<Keyframe>& keyframes, double fps,
                                bool loop = false);
// An orbit's frames in `seconds`: the frame after the last is the first again.
std::uint32_t FramesOfSeconds(double seconds, double fps);

// The quilt at `time` of keyframes with increasing times (clamped to the first and last). In
// a loop the spline's pace at the first and last keyframe is the slope across the seam,
// between the last but one keyframe and the second.
Quilt KeyframeQuiltAt(const std::vector<Keyframe>& keyframes, double time, bool loop = false);
// The quilt at `phase` of an orbit (one turn from 0 to 1).
Quilt OrbitQuiltAt(const Orbit& orbit, double phase);

// The quilt of frame `frame`'s sub-frame `sub` of `subs` (motion blur: the sub-frames part the
// time from this frame to the next evenly, the first at the frame itself). Keyframes: frame 0
// is the first keyframe and the last frame the last one, the frames evenly between; the
// sub-frames of the last frame stay on it. A loop of keyframes: frame k at k / frames of the
// way from the first keyframe to the last. An orbit: frame k is phase k / frames.
Quilt JourneyQuilt(const Journey& journey, std::uint32_t frame, std::uint32_t sub = 0,
                   std::uint32_t subs = 1);

// The frames the exposure is measured on: those nearest the keyframes (a loop's last is its
// frame 0), or an orbit's quarter turns; each once, in order.
std::vector<std::uint32_t> ExposureFrames(const Journey& journey);

// sin(2 pi turns) by the program's own series, the same bits on every machine (an orbit's
// frames are made on many).
double SineOfTurns(double turns);

}  // namespace mosaikon
