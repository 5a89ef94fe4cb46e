#include "journey/journey.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "journey/journey_exposure.h"

namespace mosaikon {
namespace {

Quilt QuiltWith(double lambda, double alpha, double beta, double gamma, double omega, double emm,
                double shift) {
    return Quilt{lambda, alpha, beta, gamma, omega, emm, shift};
}

const Quilt kA = QuiltWith(0.1, -0.2, 0.05, 0.01, 0.002, 1, 0);
const Quilt kB = QuiltWith(-0.1, 0.2, -0.35, 0.05, -0.004, 1, 0);
const Quilt kC = QuiltWith(0.05, 0.1, -0.15, -0.02, 0.006, -2, 0.5);

std::vector<Keyframe> ThreeKeys(Easing easing) {
    return {{kA, 0.0, easing}, {kB, 2.0, easing}, {kC, 3.0, easing}};
}

TEST(SineOfTurns, FollowsTheSineAndIsExactAtTheQuarterTurns) {
    for (double t :
         {0.0, 0.01, 0.1, 0.125, 0.2, 0.3, 0.49, 0.6, 0.7, 0.8, 0.9, 0.999, 1.37, -0.3, 12.25}) {
        EXPECT_NEAR(SineOfTurns(t), std::sin(2.0 * M_PI * t), 4e-16) << t;
    }
    EXPECT_EQ(SineOfTurns(0.0), 0.0);
    EXPECT_EQ(SineOfTurns(0.25), 1.0);
    EXPECT_EQ(SineOfTurns(0.5), 0.0);
    EXPECT_EQ(SineOfTurns(0.75), -1.0);
    EXPECT_EQ(SineOfTurns(1.0), 0.0);
}

TEST(Keyframes, EachEasingPassesThroughItsKeyframes) {
    for (Easing easing : {Easing::Linear, Easing::Smooth, Easing::Spline}) {
        const std::vector<Keyframe> keys = ThreeKeys(easing);
        for (const Keyframe& key : keys) {
            EXPECT_TRUE(KeyframeQuiltAt(keys, key.time).SameAs(key.quilt)) << NameOfEasing(easing);
        }
        EXPECT_TRUE(KeyframeQuiltAt(keys, -1.0).SameAs(kA));
        EXPECT_TRUE(KeyframeQuiltAt(keys, 9.0).SameAs(kC));
    }
}

TEST(Keyframes, LinearAndSmoothGoAtTheirPaces) {
    // A quarter of the first stretch: linear a quarter of the way, smooth 3/16 - 2/64.
    const Quilt linear = KeyframeQuiltAt(ThreeKeys(Easing::Linear), 0.5);
    const Quilt smooth = KeyframeQuiltAt(ThreeKeys(Easing::Smooth), 0.5);
    EXPECT_DOUBLE_EQ(linear.alpha, -0.2 + 0.4 * 0.25);
    EXPECT_DOUBLE_EQ(smooth.alpha, -0.2 + 0.4 * 0.15625);
    // Smooth comes to rest at a keyframe: a small step away moves far less than linear does.
    const double near = 2.0 - 1e-3;
    const std::vector<Keyframe> keys = ThreeKeys(Easing::Smooth);
    EXPECT_LT(std::fabs(KeyframeQuiltAt(keys, near).alpha - kB.alpha), 1e-5);
}

// The spline does not stop at a keyframe: its pace just before and just after the middle one
// agree, where the linear journey's jumps.
TEST(Keyframes, TheSplineKeepsItsPaceThroughAKeyframe) {
    const auto pace = [](const std::vector<Keyframe>& keys, double at, double h) {
        return (KeyframeQuiltAt(keys, at + h).beta - KeyframeQuiltAt(keys, at).beta) / h;
    };
    const double h = 1e-6;
    const std::vector<Keyframe> spline = ThreeKeys(Easing::Spline);
    EXPECT_NEAR(pace(spline, 2.0 - h, h), pace(spline, 2.0, h), 1e-4);
    const std::vector<Keyframe> linear = ThreeKeys(Easing::Linear);
    EXPECT_GT(std::fabs(pace(linear, 2.0 - h, h) - pace(linear, 2.0, h)), 0.1);
}

TEST(Keyframes, EmmAndTheOffsetHoldWithinAStretchAndChangeAtTheKeyframe) {
    const std::vector<Keyframe> keys = ThreeKeys(Easing::Linear);
    for (double t : {2.0, 2.3, 2.999}) {
        const Quilt q = KeyframeQuiltAt(keys, t);
        EXPECT_EQ(q.emm, 1.0) << t;
        EXPECT_EQ(q.shift, 0.0) << t;
    }
    EXPECT_EQ(KeyframeQuiltAt(keys, 3.0).emm, -2.0);
    EXPECT_EQ(KeyframeQuiltAt(keys, 3.0).shift, 0.5);
}

TEST(Journey, FramesRunFromTheFirstKeyframeToTheLast) {
    Journey journey;
    journey.keyframes = ThreeKeys(Easing::Smooth);
    journey.frames = FramesOfKeyframes(journey.keyframes, 24.0);
    EXPECT_EQ(journey.frames, 73u);  // 3 seconds at 24 frames, both ends
    EXPECT_TRUE(JourneyQuilt(journey, 0).SameAs(kA));
    EXPECT_TRUE(JourneyQuilt(journey, 48).SameAs(kB));
    EXPECT_TRUE(JourneyQuilt(journey, 72).SameAs(kC));
    // The last frame's sub-frames stay on it; another's first sub-frame is the frame itself.
    EXPECT_TRUE(JourneyQuilt(journey, 72, 3, 4).SameAs(kC));
    EXPECT_TRUE(JourneyQuilt(journey, 10, 0, 4).SameAs(JourneyQuilt(journey, 10)));
    const Quilt half = JourneyQuilt(journey, 10, 2, 4);
    EXPECT_NEAR(half.alpha, KeyframeQuiltAt(journey.keyframes, 10.5 / 24.0).alpha, 1e-15);
    EXPECT_GT(std::fabs(half.alpha - JourneyQuilt(journey, 10).alpha), 1e-4);
    EXPECT_EQ(ExposureFrames(journey), (std::vector<std::uint32_t>{0, 48, 72}));
}

TEST(Journey, AnOrbitComesBackToItsStart) {
    Journey journey;
    journey.orbit = Orbit{kA, {{&Quilt::beta, 0.002}, {&Quilt::gamma, 0.001}}};
    journey.frames = 24;
    const Quilt first = JourneyQuilt(journey, 0);
    EXPECT_TRUE(first.SameAs(kA));
    EXPECT_TRUE(JourneyQuilt(journey, 24).SameAs(first));
    // The step from the last frame back to the first is one step among equals.
    const auto step = [&](std::uint32_t k) {
        const Quilt a = JourneyQuilt(journey, k);
        const Quilt b = JourneyQuilt(journey, k + 1);
        return std::hypot(b.beta - a.beta, b.gamma - a.gamma);
    };
    double least = 1.0, most = 0.0;
    for (std::uint32_t k = 0; k < 23; ++k) {
        least = std::min(least, step(k));
        most = std::max(most, step(k));
    }
    EXPECT_GE(step(23), least * 0.999);
    EXPECT_LE(step(23), most * 1.001);
    // Only the listed reals travel, each within its amplitude either way.
    for (std::uint32_t k = 0; k < 24; ++k) {
        const Quilt q = JourneyQuilt(journey, k);
        EXPECT_EQ(q.alpha, kA.alpha);
        EXPECT_EQ(q.emm, kA.emm);
        EXPECT_LE(std::fabs(q.beta - kA.beta), 2 * 0.002 + 1e-15);
        EXPECT_LE(std::fabs(q.gamma - kA.gamma), 2 * 0.001 + 1e-15);
    }
    EXPECT_EQ(ExposureFrames(journey), (std::vector<std::uint32_t>{0, 6, 12, 18}));
}

// A loop of keyframes comes back to its start without showing it twice, and its spline keeps
// its pace through the seam.
TEST(Journey, ALoopOfKeyframesGoesRoundThroughItsStart) {
    Journey journey;
    journey.keyframes = {{kA, 0.0, Easing::Spline},
                         {kB, 1.0, Easing::Spline},
                         {kC, 2.0, Easing::Spline},
                         {kA, 3.0, Easing::Spline}};
    journey.loop = true;
    journey.frames = FramesOfKeyframes(journey.keyframes, 8.0, true);
    EXPECT_EQ(journey.frames, 24u);
    EXPECT_TRUE(JourneyQuilt(journey, 0).SameAs(kA));
    EXPECT_TRUE(JourneyQuilt(journey, 8).SameAs(kB));
    EXPECT_TRUE(JourneyQuilt(journey, 24).SameAs(kA));
    EXPECT_FALSE(JourneyQuilt(journey, 23).SameAs(kA));
    const double h = 1e-6;
    const auto at = [&](double t) { return KeyframeQuiltAt(journey.keyframes, t, true).beta; };
    EXPECT_NEAR((at(3.0) - at(3.0 - h)) / h, (at(h) - at(0.0)) / h, 1e-4);
    // Without the loop the spline starts and ends on its one-sided slopes, which differ.
    const auto open = [&](double t) { return KeyframeQuiltAt(journey.keyframes, t).beta; };
    EXPECT_GT(std::fabs((open(3.0) - open(3.0 - h)) / h - (open(h) - open(0.0)) / h), 0.01);
    EXPECT_EQ(ExposureFrames(journey), (std::vector<std::uint32_t>{0, 8, 16}));
}

TEST(Journey, FramesOfSecondsAndTheirLimits) {
    EXPECT_EQ(FramesOfSeconds(4.0, 24.0), 96u);
    EXPECT_EQ(FramesOfSeconds(0.0, 24.0), 1u);
    EXPECT_EQ(FramesOfSeconds(1e9, 240.0), kMaxJourneyFrames);
    std::vector<Keyframe> close{{kA, 0.0}, {kB, 0.001}};
    EXPECT_EQ(FramesOfKeyframes(close, 24.0), 2u);
}

TEST(JourneyExposure, TakesTheWidestExtremesOfTheChosenFrames) {
    EXPECT_EQ(JourneyExposure({{3, 90}, {0, 120}, {5, 7}}), (CountExtremes{0, 120}));
    EXPECT_EQ(JourneyExposure({}), (CountExtremes{0, 1}));
    EXPECT_EQ(JourneyExposure({{0, 0}}), (CountExtremes{0, 1}));
}

}  // namespace
}  // namespace mosaikon
