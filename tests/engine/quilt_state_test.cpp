/*
 * Checks what a quilt holds when constructed and what ResetRun does to start a run: it derives
 * threshold and scale from the grid size, draws a start point and clears the previous run's
 * counters, flags and hits.
 */
#include "engine/quilt_state.h"

#include <gtest/gtest.h>

#include "engine/hit_grid.h"

namespace mosaikon {
namespace {

// The threshold is a fifth of the cells, rounded down: 299 * 299 / 5 = 17880.2 becomes 17880, and
// a single cell gives 0.
TEST(ResetRun, ThresholdAndScaleFollowTheGridSize) {
    const struct {
        std::uint16_t n;
        std::int32_t threshold;
    } cases[] = {{100, 2000}, {20, 80}, {299, 17880}, {1, 0}};
    for (const auto& c : cases) {
        QuiltState s(0.0);
        s.m_nGridSize = c.n;
        ResetRun(s);
        EXPECT_EQ(s.m_lMinHitCells, c.threshold) << c.n;
        EXPECT_EQ(s.m_dScale, static_cast<double>(c.n));
        EXPECT_EQ(s.m_nRunSize, c.n);
        EXPECT_EQ(s.m_dTwoPi, 6.283185307);
    }
}

TEST(ResetRun, StartPointIsTwoUnitDrawsXFirst) {
    QuiltState s(0.0);
    s.m_random.Draw();
    s.m_random.Draw();  // the next draws are 1704 and 127755
    ResetRun(s);
    EXPECT_DOUBLE_EQ(s.m_dX, 0.1704);
    EXPECT_DOUBLE_EQ(s.m_dY, 0.127755);
    // The third value coming next shows that the reset used exactly two draws.
    EXPECT_EQ(s.m_random.Draw(), 89626.0);
}

TEST(ResetRun, ClearsCountersFlagsAndGridWhateverTheyWere) {
    QuiltState s(0.0);
    AllocGrid(s, kGridCapacity);
    // Flags and counters start at values the reset must change, so one it skips is noticed.
    s.m_bFinished = 1;
    s.m_bIterating = 0;
    s.m_bRestarting = 1;
    s.m_bInStep = 1;
    s.m_lIteration = 777;
    s.m_lHitCells = 55;
    SetCell(s, 4, 7, 9);
    s.m_nMinHits = 3;
    ResetRun(s);
    EXPECT_EQ(s.m_bFinished, 0);
    EXPECT_EQ(s.m_bIterating, 1);
    EXPECT_EQ(s.m_bRestarting, 0);
    EXPECT_EQ(s.m_bInStep, 0);
    EXPECT_EQ(s.m_lIteration, 0);
    EXPECT_EQ(s.m_lHitCells, 0);
    EXPECT_EQ(GetCell(s, 4, 7), 0);
    EXPECT_EQ(s.m_nMaxHits, 0);
    EXPECT_EQ(s.m_nMinHits, 0);
}

TEST(QuiltState, ConstructionDefaults) {
    QuiltState s(0.0);
    EXPECT_EQ(s.m_nGridSize, 100);
    EXPECT_EQ(s.m_nViewPeriod, 1);
    EXPECT_EQ(s.m_lMaxIterations, 3500000);
    // Grid, image and palette are not allocated by construction.
    EXPECT_TRUE(s.m_hGrid.empty());
    EXPECT_TRUE(s.m_hImage.empty());
    EXPECT_EQ(s.m_pPalette, nullptr);
    EXPECT_EQ(s.m_bIterating, 0);
    EXPECT_EQ(s.m_bImageReady, 0);
}

}  // namespace
}  // namespace mosaikon
