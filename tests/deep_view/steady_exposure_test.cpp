#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "deep_view/deep_view_growth.h"
#include "display/colour_maps.h"

namespace mosaikon {
namespace {

// Counts of a picture after `round` rounds: a veil of cells that grow in proportion, and a
// hot centre (the last 2 % of the cells) that grows faster, as a quilt's dense lines do.
std::shared_ptr<const DeepCounts> GrownCounts(std::uint32_t round, std::uint64_t hotGrowth) {
    auto counts = std::make_shared<DeepCounts>(40);
    std::uint64_t* data = counts->data();
    std::uint64_t hotFactor = 1;
    for (std::uint32_t r = 1; r < round; ++r) {
        hotFactor *= hotGrowth;
    }
    for (std::uint64_t k = 0; k < counts->size(); ++k) {
        const std::uint64_t veil = (k * 37) % 200 + 1;
        const bool hot = k >= counts->size() * 98 / 100;
        data[k] = k % 9 == 0 ? 0 : round * (hot ? veil * 50 * hotFactor : veil);
    }
    return counts;
}

DeepViewOrder Order(Tone tone = Tone::Log) {
    DeepViewOrder order;
    order.window = {80, 80};
    order.colours.tone = ToneSettings{tone, 1.0};
    order.colours.tone.range = kAutoRange;
    order.colours.tone.ramp = FindColourMap("magma")->colours;
    return order;
}

// The place of a veil cell, in the middle of the counts.
RampPlace VeilPlace(const DeepViewFrame& frame) {
    return frame.places[80 * 40 + 41];
}

// Counts that grow in proportion keep every pixel of the linear tone as it was: the points
// grow with them (the log tone's shares move a little, log(1 + c) not being proportional).
TEST(SteadyExposureTest, CountsGrowingInProportionKeepTheirColours) {
    const DeepViewOrder order = Order(Tone::Linear);
    const DeepViewFrame first = ToneDeepView(GrownCounts(1, 1), order, order.colours);
    ASSERT_TRUE(first.points.has_value());
    const DeepViewFrame second = ToneDeepView(GrownCounts(4, 1), order, order.colours, &first);
    ASSERT_TRUE(second.points.has_value());
    EXPECT_EQ(second.points->white, 4 * first.points->white);
    EXPECT_EQ(second.points->black, 4 * first.points->black);
    EXPECT_EQ(second.places, first.places);
}

// A centre that outgrows the veil moves the white point up only a quarter of the way each
// round: the veil dims slowly (less than two thirds as far in the first round: a quarter of
// the way in counts is more in their logarithm), where a picture exposed afresh would drop at
// once, and the points reach the measured ones in the end.
TEST(SteadyExposureTest, TheWhitePointFollowsTheCountsSlowly) {
    const DeepViewOrder order = Order();
    DeepViewFrame shown = ToneDeepView(GrownCounts(1, 8), order, order.colours);
    const RampPlace start = VeilPlace(shown);
    const DeepViewFrame fresh = ToneDeepView(GrownCounts(2, 8), order, order.colours);
    const DeepViewFrame steady = ToneDeepView(GrownCounts(2, 8), order, order.colours, &shown);
    ASSERT_LT(VeilPlace(fresh), start);
    const int freshDrop = start - VeilPlace(fresh);
    const int steadyDrop = start - VeilPlace(steady);
    EXPECT_GE(steadyDrop, 0);
    EXPECT_LT(3 * steadyDrop, 2 * freshDrop) << steadyDrop << " against " << freshDrop;
    // The same counts round after round: the points close in on those measured.
    shown = steady;
    for (int round = 0; round < 40; ++round) {
        shown = ToneDeepView(GrownCounts(2, 8), order, order.colours, &shown);
    }
    EXPECT_EQ(shown.points, fresh.points);
    EXPECT_EQ(shown.places, fresh.places);
}

TEST(SteadyExposureTest, SteadyPointsScaleThenMoveAQuarterOfTheWay) {
    const struct {
        TonePoints last;
        std::uint64_t lastTotal;
        TonePoints measured;
        std::uint64_t total;
        TonePoints steady;
    } cases[] = {
        {{10, 100}, 1000, {20, 200}, 2000, {20, 200}},   // in proportion
        {{10, 100}, 1000, {20, 600}, 2000, {20, 300}},   // white a quarter of 400 up
        {{10, 100}, 1000, {60, 200}, 2000, {30, 200}},   // black too
        {{10, 1000}, 1000, {10, 200}, 1000, {10, 800}},  // and down
        {{10, 100}, 0, {7, 70}, 50, {7, 70}},            // nothing before: as measured
        {{1, 1ull << 40}, 1, {1ull << 20, 1ull << 62}, 1ull << 20, {1ull << 20, 7ull << 58}},
        {{10, 100}, 1000, {10, 103}, 1000, {10, 101}},  // the last steps closed too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SteadyPoints(c.last, c.lastTotal, c.measured, c.total), c.steady)
            << c.last.white << " at " << c.lastTotal;
    }
}

}  // namespace
}  // namespace mosaikon
