#include "display/palette_rotation.h"

#include <gtest/gtest.h>

#include <set>

namespace mosaikon {
namespace {

// Every entry a colour of its own, so a rotation's result names where each entry came from.
std::array<std::uint32_t, 256> Numbered() {
    std::array<std::uint32_t, 256> colours;
    for (std::uint32_t i = 0; i < 256; ++i) {
        colours[i] = 0xFF000000u | (i * 0x010203u);
    }
    return colours;
}

TEST(RotatedColours, EntryZeroStaysAndTheOthersComeFromKEntriesOn) {
    const std::array<std::uint32_t, 256> stored = Numbered();
    const struct {
        int k;
        int entry;
        int from;
    } cases[] = {
        {0, 1, 1},     {0, 255, 255},  {1, 1, 2},     {1, 254, 255},   {1, 255, 1},   {2, 255, 2},
        {254, 1, 255}, {254, 2, 1},    {255, 1, 1},   {255, 200, 200}, {256, 1, 2},   {-1, 1, 255},
        {-1, 2, 1},    {-256, 1, 255}, {510, 37, 37}, {100, 155, 255}, {100, 156, 1},
    };
    for (const auto& c : cases) {
        const std::array<std::uint32_t, 256> rotated = RotatedColours(stored, c.k);
        EXPECT_EQ(rotated[0], stored[0]) << c.k;
        EXPECT_EQ(rotated[c.entry], stored[c.from]) << "k " << c.k << " entry " << c.entry;
    }
}

// Each step is a permutation of entries 1 to 255, and one step after another is one turn's
// worth of single steps.
TEST(RotatedColours, StepsComposeAndKeepEveryColour) {
    const std::array<std::uint32_t, 256> stored = Numbered();
    std::array<std::uint32_t, 256> stepped = stored;
    for (int k = 1; k <= kCycleLength; ++k) {
        stepped = RotatedColours(stepped, 1);
        EXPECT_EQ(stepped, RotatedColours(stored, k)) << k;
        const std::set<std::uint32_t> distinct(stepped.begin() + 1, stepped.end());
        ASSERT_EQ(distinct.size(), 255u) << k;
        ASSERT_EQ(distinct.count(stored[0]), 0u) << k;
    }
    EXPECT_EQ(stepped, stored);
}

TEST(LoopFrameStep, SpreadsTheFramesEvenlyOverOneTurn) {
    const struct {
        int frame;
        int frames;
        int step;
    } cases[] = {{0, 255, 0},  {1, 255, 1},    {254, 255, 254}, {0, 2, 0},
                 {1, 2, 127},  {1, 3, 85},     {2, 3, 170},     {1, 10, 25},
                 {9, 10, 229}, {99, 100, 252}, {127, 128, 253}};
    for (const auto& c : cases) {
        EXPECT_EQ(LoopFrameStep(c.frame, c.frames), c.step) << c.frame << " of " << c.frames;
    }
    // The steps rise strictly, so no two frames of a loop show the same colours.
    for (int frames = 2; frames <= kCycleLength; ++frames) {
        for (int j = 1; j < frames; ++j) {
            ASSERT_LT(LoopFrameStep(j - 1, frames), LoopFrameStep(j, frames)) << frames;
        }
        ASSERT_LT(LoopFrameStep(frames - 1, frames), kCycleLength);
    }
}

}  // namespace
}  // namespace mosaikon
