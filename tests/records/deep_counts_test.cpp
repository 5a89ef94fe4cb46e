#include "records/deep_counts.h"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Grids below one huge page, of exactly one, and of several with a part of one over: each is
// zeroed to its last counter, holds what is put in every counter, and the ones of a huge page
// or more start on a huge page boundary, which the system needs to back them with huge pages.
TEST(DeepCounts, GridsOfEverySizeAreZeroedWritableAndTheBigOnesAlignedForHugePages) {
    for (const std::uint32_t cells : {1u, 3u, 511u, 512u, 700u}) {
        DeepCounts counts(cells);
        ASSERT_EQ(counts.size(), std::uint64_t{cells} * cells);
        EXPECT_EQ(counts.NonZero(), 0u) << cells;
        if (counts.size() * sizeof(std::uint64_t) >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(counts.data()) % kHugePage, 0u) << cells;
        }
        for (std::uint64_t k = 0; k < counts.size(); ++k) {
            counts.data()[k] = k + 1;
        }
        EXPECT_EQ(counts.Lowest(), 1u);
        EXPECT_EQ(counts.Highest(), counts.size());
        EXPECT_EQ(counts.At(cells - 1, cells - 1), counts.size());
    }
}

TEST(DeepCounts, AnEmptyGridHasNoCounters) {
    const DeepCounts counts(0);
    EXPECT_EQ(counts.size(), 0u);
    EXPECT_EQ(counts.Total(), 0u);
    EXPECT_EQ(counts.Highest(), 0u);
    EXPECT_TRUE(counts == DeepCounts(0));
}

// A copy has counters of its own; grids are equal only with the same cells and counts.
TEST(DeepCounts, CopiesAreTheirOwnAndCompareByCellsAndCounts) {
    DeepCounts counts(600);
    counts.data()[counts.size() - 1] = 7;
    DeepCounts copy = counts;
    EXPECT_TRUE(copy == counts);
    copy.data()[counts.size() - 1] = 8;
    EXPECT_FALSE(copy == counts);
    EXPECT_EQ(counts.data()[counts.size() - 1], 7u);
    copy = counts;
    EXPECT_TRUE(copy == counts);
    EXPECT_FALSE(DeepCounts(2) == DeepCounts(3));
    DeepCounts moved = std::move(copy);
    EXPECT_TRUE(moved == counts);
    copy = DeepCounts(4);
    EXPECT_EQ(copy.Total(), 0u);
}

}  // namespace
}  // namespace mosaikon
