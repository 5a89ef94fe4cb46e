/*
 * Checks how many copies of the picture cover a window and where they are placed. TileRects takes
 * the client size, the tile size and the period; ShownPeriod turns a stored 16-bit period into a
 * usable one.
 */
#include "display/view_tiling.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// Each direction gets client / 200 + 1 tiles in whole numbers, capped by the period. A width of
// 450 gives 2 + 1 = 3, and exactly 400 also gives 3, the last starting on the edge.
TEST(ViewTilingTest, TilesAreBoundedByPeriodAndClientArea) {
    const struct {
        const char* what;
        PixelSize client;
        int period;
        int columns;
        int rows;
    } cases[] = {
        {"450x300, period 10", {450, 300}, 10, 3, 2},
        {"exactly 400 wide", {400, 100}, 10, 3, 1},
        {"period 1", {1000, 1000}, 1, 1, 1},
        {"period 2 in a large window", {1000, 1000}, 2, 2, 2},
        {"smaller than one tile", {50, 20}, 5, 1, 1},
        {"empty client", {0, 0}, 3, 1, 1},
    };
    for (const auto& c : cases) {
        const std::vector<TileRect> tiles = TileRects(c.client, PixelSize{200, 200}, c.period);
        ASSERT_EQ(static_cast<int>(tiles.size()), c.rows * c.columns) << c.what;
        EXPECT_EQ(tiles.front(), (TileRect{0, 0, 200, 200})) << c.what;
        EXPECT_EQ(tiles.back(), (TileRect{(c.columns - 1) * 200, (c.rows - 1) * 200, 200, 200}))
            << c.what;
        if (tiles.size() > 1) {
            const TileRect second =
                c.columns > 1 ? TileRect{200, 0, 200, 200} : TileRect{0, 200, 200, 200};
            EXPECT_EQ(tiles[1], second) << c.what;
        }
    }
}

TEST(ViewTilingTest, PeriodBelowOneActsAsOne) {
    EXPECT_EQ(ShownPeriod(0), 1);
    // As a signed 16-bit value 40000 becomes 40000 - 65536 = -25536.
    EXPECT_EQ(ShownPeriod(static_cast<std::int16_t>(40000)), 1);
    EXPECT_EQ(ShownPeriod(-1), 1);
    EXPECT_EQ(ShownPeriod(7), 7);
    // A tile without width can cover nothing, so the list is empty.
    EXPECT_TRUE(TileRects(PixelSize{100, 100}, PixelSize{0, 10}, 3).empty());
}

}  // namespace
}  // namespace mosaikon
