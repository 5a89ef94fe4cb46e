#include "display/image_composition.h"

#include <gtest/gtest.h>

#include <vector>

namespace mosaikon {
namespace {

struct IndexCase {
    std::uint16_t maxHits;
    std::uint16_t count;
    int index;
};

class CountToIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(CountToIndexTest, MapsACountThroughTheScaleOfTheMaximum) {
    const IndexCase c = GetParam();
    EXPECT_EQ(CountToIndex(c.count, CountToIndexScale(c.maxHits)), c.index)
        << "max " << c.maxHits << " count " << c.count;
}

// At the maximum, a product just below 256 gives 255 where an exact or upward-rounded
// quotient gives 256, kept as 0; the wide product decides for 3, 6, 7, 9 and 65535.
INSTANTIATE_TEST_SUITE_P(
    Maxima, CountToIndexTest,
    ::testing::Values(IndexCase{0, 0, 0}, IndexCase{0, 7, 7}, IndexCase{0, 300, 44},
                      IndexCase{1, 0, 0}, IndexCase{1, 1, 0}, IndexCase{2, 1, 128},
                      IndexCase{2, 2, 0}, IndexCase{3, 1, 85}, IndexCase{3, 2, 170},
                      IndexCase{3, 3, 255}, IndexCase{5, 5, 0}, IndexCase{6, 3, 127},
                      IndexCase{6, 6, 255}, IndexCase{7, 7, 255}, IndexCase{9, 9, 255},
                      IndexCase{10, 10, 0}, IndexCase{49, 48, 250}, IndexCase{49, 49, 255},
                      IndexCase{4, 4, 0}, IndexCase{256, 255, 255}, IndexCase{256, 256, 0},
                      IndexCase{1024, 512, 128}, IndexCase{32768, 32768, 0},
                      IndexCase{32768, 32767, 255}, IndexCase{40000, 40000, 0},
                      IndexCase{65535, 65535, 255}, IndexCase{65535, 1, 0}));

TEST(CountToIndexTest, ScaleIsTheDoubleQuotientOrOneForAnEmptyGrid) {
    EXPECT_EQ(CountToIndexScale(0), 1.0);
    EXPECT_EQ(CountToIndexScale(3), 256.0 / 3.0);
    EXPECT_EQ(CountToIndexScale(256), 1.0);
}

TEST(CountToIndexTest, ScalesThatNoMaximumGivesStillGiveAnIndex) {
    EXPECT_EQ(CountToIndex(65535, 1e300), 0);
    EXPECT_EQ(CountToIndex(5, -2.0), 0);
}

TEST(RowStrideTest, RoundsTheWidthUpToAMultipleOfFour) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0, 0}, {1, 4}, {4, 4}, {5, 8}, {40, 40}, {200, 200}, {598, 600}, {600, 600}};
    for (const auto& [width, stride] : cases) {
        EXPECT_EQ(RowStride(width), stride) << width;
    }
}

}  // namespace
}  // namespace mosaikon
