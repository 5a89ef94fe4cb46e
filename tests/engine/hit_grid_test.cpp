/*
 * Checks the grid of 16-bit hit counters: access to single cells, and the passes that find the
 * lowest count, subtract it, count the cells hit and clear. A counter sits at second index *
 * m_nGridSize + first index in one flat block, which is larger than the fixture's 100 by 100
 * cells, so tests can look past the cells in use.
 */
#include "engine/hit_grid.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// gtest builds a new fixture for each test, so no counts carry over.
class HitGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AllocGrid(s, kGridCapacity);
        s.m_nGridSize = 100;
        s.m_nRunSize = 100;
    }
    QuiltState s{0.0};
};

TEST_F(HitGridTest, AllocatesTheFullBlockZeroed) {
    EXPECT_EQ(s.m_hGrid.size(), 90002u);
    for (std::uint16_t c : s.m_hGrid) {
        ASSERT_EQ(c, 0);
    }
}

// With 100 cells a side, (3, 5) lands at 5 * 100 + 3 = 503; swapped arguments reach counter 305
// instead.
TEST_F(HitGridTest, CellLayoutIsXMajorWithTheYIndexFirst) {
    IncrementCell(s, 3, 5);
    IncrementCell(s, 3, 5);
    EXPECT_EQ(GetCell(s, 3, 5), 2);
    EXPECT_EQ(s.m_hGrid[503], 2);
    EXPECT_EQ(GetCell(s, 5, 3), 0);
    EXPECT_EQ(s.m_nMaxHits, 2);
}

TEST_F(HitGridTest, SetCellRaisesButNeverLowersTheMaximum) {
    SetCell(s, 1, 1, 10);
    SetCell(s, 2, 2, 4);
    EXPECT_EQ(s.m_nMaxHits, 10);
    SetCell(s, 3, 3, 12);
    EXPECT_EQ(s.m_nMaxHits, 12);
}

// The second hit must leave 65535 alone; a 16-bit counter that wrapped would show 0.
TEST_F(HitGridTest, IncrementStopsAt65535) {
    SetCell(s, 7, 8, 65534);
    IncrementCell(s, 7, 8);
    IncrementCell(s, 7, 8);
    EXPECT_EQ(GetCell(s, 7, 8), 65535);
    EXPECT_EQ(s.m_nMaxHits, 65535);
}

TEST_F(HitGridTest, NormalizeSubtractsTheLowestCountOfTheCellsInUse) {
    for (std::uint16_t x = 0; x < 100; ++x) {
        for (std::uint16_t y = 0; y < 100; ++y) {
            SetCell(s, y, x, static_cast<std::uint16_t>(4 + (x + y) % 7));
        }
    }
    // The pattern gives (0, 0) the lowest value, 4. Raised to 10 it must come out as 10 - 4 = 6,
    // while other cells still supply the 4.
    SetCell(s, 0, 0, 10);
    s.m_hGrid[10000 + 3] = 2;  // outside the cells in use: neither seen nor changed
    NormalizeGrid(s);
    EXPECT_EQ(GetCell(s, 0, 0), 6);
    EXPECT_EQ(GetCell(s, 1, 0), 1);
    EXPECT_EQ(s.m_nMaxHits, 6);
    EXPECT_EQ(s.m_nMinHits, 0);
    EXPECT_EQ(s.m_hGrid[10003], 2);
}

TEST_F(HitGridTest, NormalizeWithAZeroCellChangesNothing) {
    SetCell(s, 5, 5, 9);
    const auto before = s.m_hGrid;
    NormalizeGrid(s);
    EXPECT_EQ(s.m_hGrid, before);
    EXPECT_EQ(s.m_nMaxHits, 9);
}

// Counter 100 * 100 + 20 = 10020 lies past the 10000 in use. Normalizing subtracts 1 from those
// and from the maximum, so the maximum ends at 4 although this counter keeps 5.
TEST_F(HitGridTest, AHitAtIndexNIsOutsideTheCellsInUseButRaisesTheMaximum) {
    for (std::uint16_t x = 0; x < 100; ++x) {
        for (std::uint16_t y = 0; y < 100; ++y) {
            SetCell(s, y, x, 1);
        }
    }
    for (int k = 0; k < 5; ++k) {
        IncrementCell(s, 20, 100);  // counter 10020
    }
    EXPECT_EQ(s.m_nMaxHits, 5);
    EXPECT_EQ(FindMinHits(s), 1);
    CountHitCells(s);
    EXPECT_EQ(s.m_lHitCells, 10000);
    NormalizeGrid(s);
    EXPECT_EQ(s.m_hGrid[10020], 5);
    EXPECT_EQ(s.m_nMaxHits, 4);
}

TEST_F(HitGridTest, CountHitCellsCountsDistinctCells) {
    CountHitCells(s);
    EXPECT_EQ(s.m_lHitCells, 0);
    IncrementCell(s, 1, 2);
    IncrementCell(s, 1, 2);
    IncrementCell(s, 99, 99);
    IncrementCell(s, 0, 0);
    CountHitCells(s);
    EXPECT_EQ(s.m_lHitCells, 3);
}

TEST_F(HitGridTest, CountHitCellsUsesTheRunSizeAsBound) {
    SetCell(s, 1, 1, 1);
    SetCell(s, 60, 60, 1);
    s.m_nRunSize = 50;  // only reachable through a damaged session
    CountHitCells(s);
    EXPECT_EQ(s.m_lHitCells, 1);
}

// At 50 a side counters 0 to 2499 are in use; 2500 is the first beyond them and 89999 the last of
// 300 * 300.
TEST_F(HitGridTest, ClearZeroesTheWholeAreaWhateverN) {
    s.m_nGridSize = 50;
    s.m_hGrid[2500] = 7;
    s.m_hGrid[89999] = 7;
    SetCell(s, 1, 1, 3);
    ClearGrid(s);
    EXPECT_EQ(s.m_hGrid[2500], 0);
    EXPECT_EQ(s.m_hGrid[89999], 0);
    EXPECT_EQ(GetCell(s, 1, 1), 0);
    EXPECT_EQ(s.m_nMaxHits, 0);
    EXPECT_EQ(s.m_nMinHits, 0);
}

// Without a block, writes are dropped and leave the maximum alone, reads give 0 and FindMinHits
// returns the stored minimum. ClearGrid still resets both extremes.
TEST(HitGridWithoutMemory, EveryOperationDegradesQuietly) {
    QuiltState s(0.0);
    s.m_nGridSize = s.m_nRunSize = 100;
    s.m_nMaxHits = 5;
    s.m_nMinHits = 2;
    SetCell(s, 1, 1, 9);
    IncrementCell(s, 1, 1);
    EXPECT_EQ(s.m_nMaxHits, 5);
    EXPECT_EQ(GetCell(s, 1, 1), 0);
    EXPECT_EQ(FindMinHits(s), 2);
    NormalizeGrid(s);
    EXPECT_EQ(s.m_nMaxHits, 5);
    CountHitCells(s);
    EXPECT_EQ(s.m_lHitCells, 0);
    ClearGrid(s);
    EXPECT_EQ(s.m_nMaxHits, 0);
    EXPECT_EQ(s.m_nMinHits, 0);
    AllocGrid(s, 300);
    FreeGrid(s);
    EXPECT_TRUE(s.m_hGrid.empty());
}

TEST(HitGridBounds, NoAccessLeavesTheGridsMemory) {
    QuiltState s(0.0);
    AllocGrid(s, kGridCapacity);
    const std::uint16_t sizes[] = {299, 300, 301, 1000, 65535};
    for (std::uint16_t n : sizes) {
        s.m_nGridSize = n;
        s.m_nRunSize = n;
        IncrementCell(s, 65535, 65535);
        SetCell(s, n, n, 4);
        EXPECT_EQ(GetCell(s, 65535, 65535), 0);
        FindMinHits(s);
        NormalizeGrid(s);
        CountHitCells(s);
        ClearGrid(s);
    }
    // ClearGrid ended each round, so the 4 stored here at size 299 is gone and one hit gives 1.
    s.m_nGridSize = 299;
    IncrementCell(s, 299, 299);  // 299 * 299 + 299 = 89700, still inside
    EXPECT_EQ(s.m_hGrid[89700], 1);
}

}  // namespace
}  // namespace mosaikon
