#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "explore/explore_check.h"
#include "explore/explore_sheet.h"

namespace mosaikon {
namespace {

TEST(ExploreMeasure, LitPixelsAreThoseOfLuminanceFromTheThreshold) {
    const std::vector<std::uint8_t> rgb = {
        0,   0,  0,    // black
        48,  48, 48,   // just lit
        47,  47, 47,   // just not
        255, 0,  0,    // red: 76
        0,   0,  255,  // blue: 29, not lit
    };
    EXPECT_DOUBLE_EQ(LitShare(rgb), 2.0 / 5.0);
    EXPECT_EQ(LitShare({}), 0.0);
}

// A thumbnail's grid: `hit` of its cells from the first, with counts the maker gives.
template <typename Count>
DeepCounts Thumbnail(double hit, Count count) {
    DeepCounts counts(kExploreCells);
    const auto hitCells = static_cast<std::uint64_t>(hit * static_cast<double>(counts.size()));
    for (std::uint64_t k = 0; k < hitCells; ++k) {
        counts.data()[k] = count(k);
    }
    return counts;
}

// A quilt that hits a third of its cells but puts nearly all of its visits on a few: its veil
// of single visits stays near black, and the sheet passes it over; a veil of many counts shows.
TEST(ExploreMeasure, ANearBlackThumbnailIsPassedOverThoughItHitsManyCells) {
    const PaletteTable palette;
    const DeepCounts dust =
        Thumbnail(0.309, [](std::uint64_t k) { return k % 97 == 0 ? 5'000'000 : 1; });
    EXPECT_FALSE(ShowsEnough(ExploreThumbnail(dust, palette)));
    const DeepCounts veil = Thumbnail(0.309, [](std::uint64_t k) { return k * 7 % 300 + 1; });
    EXPECT_TRUE(ShowsEnough(ExploreThumbnail(veil, palette)));
    const DeepCounts few = Thumbnail(0.088, [](std::uint64_t k) { return k * 7 % 300 + 1; });
    EXPECT_FALSE(ShowsEnough(ExploreThumbnail(few, palette)));
}

}  // namespace
}  // namespace mosaikon
