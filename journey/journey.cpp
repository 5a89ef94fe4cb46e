/*
 * Works out the quilt for any frame of a journey, between keyframes or along an orbit around a
 * centre, and how many frames a journey takes. JourneyQuilt turns a frame and its part into a time
 * or a phase and passes it to KeyframeQuiltAt or OrbitQuiltAt. Sines come from a series of plain
 * double operations and not from the maths library. Lists of keyframes must not be empty, since
 * their ends are read unchecked.
 */
#include "journey/journey.h"

#include <algorithm>
#include <cmath>

namespace mosaikon {

namespace {

// The five reals that move; Emm and the shift hold.
constexpr std::size_t kMovingMembers = 5;

struct EasingName {
    Easing easing;
    const char* name;
};
constexpr EasingName kEasingNames[] = {
    {Easing::Linear, "linear"}, {Easing::Smooth, "smooth"}, {Easing::Spline, "spline"}};

// The stretch that `time` lies in: the last keyframe at or before it, never the last keyframe.
std::size_t StretchAt(const std::vector<Keyframe>& keys, double time) {
    std::size_t i = 0;
    // Stopping two short of the size keeps keys[i + 1] there as the stretch's end. With keyframes
    // at 0, 2 and 5, time 2 gives stretch 1, and so does time 5.
    while (i + 2 < keys.size() && keys[i + 1].time <= time) {
        ++i;
    }
    return i;
}

// The spline's pace at keyframe i for one real: the slope between its neighbours, or at an end
// the slope of its one stretch.
double Pace(const std::vector<Keyframe>& keys, std::size_t i, double Quilt::*field, bool loop) {
    const std::size_t last = keys.size() - 1;
    if (loop && (i == 0 || i == last)) {
        // Across the seam: the last keyframe is the first again, one length later.
        const double length = keys[last].time - keys[0].time;
        // With keyframes at 0, 3, 8 and 10 the divisor is 3 - 8 + 10 = 5: 2 from the third to the
        // seam and 3 beyond it. Both ends get this same pace, so the motion has no kink where the
        // loop closes.
        return (keys[1].quilt.*field - keys[last - 1].quilt.*field) /
               (keys[1].time - keys[last - 1].time + length);
    }
    const std::size_t before = i == 0 ? 0 : i - 1;
    const std::size_t after = i < last ? i + 1 : i;
    return (keys[after].quilt.*field - keys[before].quilt.*field) /
           (keys[after].time - keys[before].time);
}

double Eased(const std::vector<Keyframe>& keys, std::size_t i, double f, double Quilt::*field,
             bool loop) {
    const double a = keys[i].quilt.*field;
    const double b = keys[i + 1].quilt.*field;
    switch (keys[i].easing) {
        case Easing::Linear:
            return a + (b - a) * f;
        case Easing::Smooth:
            // Starts and stops at rest: a quarter of the way in time, f = 0.25, is 0.15625 of the
            // way in value.
            return a + (b - a) * (f * f * (3.0 - 2.0 * f));
        case Easing::Spline: {
            const double span = keys[i + 1].time - keys[i].time;
            const double f2 = f * f;
            const double f3 = f2 * f;
            const double h00 = 2.0 * f3 - 3.0 * f2 + 1.0;
            const double h10 = f3 - 2.0 * f2 + f;
            const double h01 = 3.0 * f2 - 2.0 * f3;
            const double h11 = f3 - f2;
            // A cubic Hermite curve: a at f = 0, b at f = 1, with the paces of Pace at both ends.
            // The span turns a pace per unit of time into one per stretch. Halfway the weights are
            // 0.5, 0.125, 0.5 and -0.125, so the value can go beyond a and b.
            return h00 * a + h10 * span * Pace(keys, i, field, loop) + h01 * b +
                   h11 * span * Pace(keys, i + 1, field, loop);
        }
    }
    return a;
}

// sin x and cos x for x in [0, pi/2], by their series to the 23rd and 24th powers (the first
// term left out is below 10^-18), nested so that each is a fixed sequence of double operations.
double SeriesSine(double x) {
    const double z = x * x;
    double s = 1.0;
    // Works from the innermost term outwards: the first pass divides by 22 x 23, the last by 2 x
    // 3, which gives x (1 - z/6 (1 - z/20 (...))).
    for (int n = 22; n >= 2; n -= 2) {
        s = 1.0 - z / (n * (n + 1.0)) * s;
    }
    return x * s;
}

double SeriesCosine(double x) {
    const double z = x * x;
    double c = 1.0;
    for (int n = 23; n >= 1; n -= 2) {
        c = 1.0 - z / (n * (n + 1.0)) * c;
    }
    return c;
}

}  // namespace

std::optional<Easing> EasingNamed(const std::string& name) {
    for (const EasingName& e : kEasingNames) {
        if (name == e.name) {
            return e.easing;
        }
    }
    return std::nullopt;
}

const char* NameOfEasing(Easing easing) {
    for (const EasingName& e : kEasingNames) {
        if (e.easing == easing) {
            return e.name;
        }
    }
    return "";
}

double SineOfTurns(double turns) {
    // Whole turns and quarter turns come off exactly: 4 r is exact, and so is its fraction.
    const double r = turns - std::floor(turns);
    const double quarters = 4.0 * r;
    const double q = std::floor(quarters);
    const double x = (quarters - q) * 1.5707963267948966;
    // Each quarter turn is brought back to a sine or cosine within [0, pi/2]. For -0.25 turns, r
    // is 0.75, q is 3 and x is 0, so the result is -cos 0 = -1.
    switch (static_cast<int>(q)) {
        case 0:
            return SeriesSine(x);
        case 1:
            return SeriesCosine(x);
        case 2:
            return -SeriesSine(x);
        default:
            return -SeriesCosine(x);
    }
}

std::uint32_t FramesOfKeyframes(const std::vector<Keyframe>& keyframes, double fps, bool loop) {
    const double length = keyframes.back().time - keyframes.front().time;
    // Two seconds at 25 frames a second make 51 frames, with one on each end. A loop makes 50,
    // since its last keyframe would show the first again.
    const double frames = std::round(length * fps) + (loop ? 0.0 : 1.0);
    // Clamped while still a double, because converting one that is out of range to an integer is
    // undefined.
    return static_cast<std::uint32_t>(
        std::clamp(frames, 2.0, static_cast<double>(kMaxJourneyFrames)));
}

std::uint32_t FramesOfSeconds(double seconds, double fps) {
    const double frames = std::round(seconds * fps);
    return static_cast<std::uint32_t>(
        std::clamp(frames, 1.0, static_cast<double>(kMaxJourneyFrames)));
}

Quilt KeyframeQuiltAt(const std::vector<Keyframe>& keys, double time, bool loop) {
    // The ends return their keyframes exactly, with no rounding from the easing. With a single
    // keyframe one of these two tests is met, so the code below can count on a keyframe i + 1.
    if (time <= keys.front().time) {
        return keys.front().quilt;
    }
    if (time >= keys.back().time) {
        return keys.back().quilt;
    }
    const std::size_t i = StretchAt(keys, time);
    const double f =
        std::clamp((time - keys[i].time) / (keys[i + 1].time - keys[i].time), 0.0, 1.0);
    Quilt quilt = keys[i].quilt;  // Emm and the shift of the stretch's first keyframe
    // Relies on the moving members standing first in kQuiltMembers.
    for (std::size_t m = 0; m < kMovingMembers; ++m) {
        double Quilt::*const field = kQuiltMembers[m].field;
        quilt.*field = Eased(keys, i, f, field, loop);
    }
    return quilt;
}

Quilt OrbitQuiltAt(const Orbit& orbit, double phase) {
    Quilt quilt = orbit.centre;
    const double n = static_cast<double>(orbit.travels.size());
    for (std::size_t k = 0; k < orbit.travels.size(); ++k) {
        const OrbitTravel& travel = orbit.travels[k];
        const double start = static_cast<double>(k) / (2.0 * n);  // pi k / n, in turns
        // Taking off the sine at the start makes phase 0 the centre itself. With two travels the
        // starts are 0 and 0.25 turns, so the second moves between 0 and -2 amplitudes from the
        // centre, not evenly around it.
        quilt.*travel.field += travel.amplitude * (SineOfTurns(phase + start) - SineOfTurns(start));
    }
    return quilt;
}

Quilt JourneyQuilt(const Journey& journey, std::uint32_t frame, std::uint32_t sub,
                   std::uint32_t subs) {
    // Part 2 of 4 lies half a frame on; with 0 or 1 parts the frame's start is used.
    const double within = subs > 1 ? static_cast<double>(sub) / subs : 0.0;
    const double at = static_cast<double>(frame) + within;
    if (journey.orbit) {
        return OrbitQuiltAt(*journey.orbit, at / journey.frames);
    }
    const std::vector<Keyframe>& keys = journey.keyframes;
    const double length = keys.back().time - keys.front().time;
    if (journey.loop) {
        // Divides by all the frames, so frame 49 of 50 stands at 0.98 of the length and the step
        // back to frame 0 is as long as the others.
        const double turn = at / journey.frames;
        return KeyframeQuiltAt(keys, keys.front().time + length * (turn - std::floor(turn)), true);
    }
    // The last frame holds still for all its parts, which would otherwise run past the end. A
    // single frame is caught here too, before the division by frames - 1 below.
    if (journey.frames < 2 || frame + 1 >= journey.frames) {
        return journey.frames < 2 ? keys.front().quilt : keys.back().quilt;
    }
    return KeyframeQuiltAt(keys, keys.front().time + length * (at / (journey.frames - 1)));
}

std::vector<std::uint32_t> ExposureFrames(const Journey& journey) {
    std::vector<std::uint32_t> frames;
    const std::uint32_t n = journey.frames;
    if (journey.orbit) {
        // The quarters of the orbit: 10 frames give 0, 2, 5 and 7. Very short journeys give
        // duplicates, which are removed below.
        frames = {0, n / 4, n / 2, 3 * n / 4};
    } else {
        const std::vector<Keyframe>& keys = journey.keyframes;
        const double length = keys.back().time - keys.front().time;
        const std::uint32_t span = journey.loop ? n : n - 1;
        for (const Keyframe& key : keys) {
            const double share = length > 0.0 ? (key.time - keys.front().time) / length : 0.0;
            const auto frame = static_cast<std::uint32_t>(std::lround(share * span));
            // In a loop the last keyframe comes out as frame n, which is frame 0 again.
            frames.push_back(journey.loop && frame >= n ? 0 : frame);
        }
    }
    // Sorting puts equal frames side by side, as unique needs, and the largest at the back, where
    // the loop below takes off those beyond the journey.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    while (!frames.empty() && frames.back() >= n) {
        frames.pop_back();
    }
    return frames;
}

}  // namespace mosaikon
