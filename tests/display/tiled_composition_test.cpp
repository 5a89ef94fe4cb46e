#include "display/tiled_composition.h"

#include <gtest/gtest.h>

#include "display/view_tiling.h"

namespace mosaikon {
namespace {

// A save tiles the picture as often as the view shows it: a period read as signed 16-bit
// and below 1 is one tile, and the largest, 32767, is kept whole.
TEST(TiledGeometry, TilesThePeriodTheViewShows) {
    const struct {
        std::int16_t viewPeriod;
        std::uint32_t period;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {7, 7}, {32767, 32767}, {-32768, 1}};
    for (const auto& c : cases) {
        QuiltState s(0.0);
        s.m_nRunSize = 150;
        s.m_nViewPeriod = c.viewPeriod;
        const TiledGeometry g = TiledGeometryOf(s);
        EXPECT_EQ(g.period, c.period) << c.viewPeriod;
        EXPECT_EQ(g.period, static_cast<std::uint32_t>(ShownPeriod(c.viewPeriod)));
        EXPECT_EQ(g.width, 300u * c.period) << c.viewPeriod;
        EXPECT_EQ(g.height, g.width);
        EXPECT_EQ(g.width, TiledSide(150, g.period));
    }
}

}  // namespace
}  // namespace mosaikon
