// HitGrid: the visit counters of the n x n cells of one period, held in QuiltState::m_hGrid.
#pragma once

#include <cstdint>

#include "engine/quilt_state.h"

namespace mosaikon {

// Allocates size * size + 2 zeroed counters (none on failure); both extremes become 0.
void AllocGrid(QuiltState& s, std::int32_t size);
void FreeGrid(QuiltState& s);
// Zeroes the full 300 x 300 area whatever n is, then both extremes.
void ClearGrid(QuiltState& s);

// Cell operations take the y index first. An index pair that addresses a counter outside
// the grid's memory is ignored (GetCell gives 0 there).
void SetCell(QuiltState& s, std::uint16_t y, std::uint16_t x, std::uint16_t count);
std::uint16_t GetCell(const QuiltState& s, std::uint16_t y, std::uint16_t x);

std::uint16_t FindMinHits(QuiltState& s);
// The lowest count among the cells in use (the first n * n counters), the state untouched;
// 0 when the grid holds none.
std::uint16_t LowestCount(const QuiltState& s);
// Subtracts the lowest count from every cell in use and from m_nMaxHits.
void NormalizeGrid(QuiltState& s);
// The number of non-zero cells among the first m_nRunSize x m_nRunSize, the state untouched.
std::int32_t HitCellCount(const QuiltState& s);
// m_lHitCells = HitCellCount.
void CountHitCells(QuiltState& s);

// Counter number of cell (x i, y j) when it lies inside the grid's memory, else -1.
inline std::int32_t GridIndex(const QuiltState& s, std::uint16_t y, std::uint16_t x) {
    const std::int64_t index = std::int64_t{x} * s.m_nGridSize + y;
    return index < static_cast<std::int64_t>(s.m_hGrid.size()) ? static_cast<std::int32_t>(index)
                                                               : -1;
}

// Adds one hit; a count stops at 65535 rather than wrapping. Inline and branch-free, since the
// stepping loop records every point with it: a call there would clobber every vector register
// the step keeps its constants and its point in.
[[gnu::always_inline]] inline void IncrementCell(QuiltState& s, std::uint16_t y, std::uint16_t x) {
    const std::int32_t index = GridIndex(s, y, x);
    if (index < 0) {
        return;
    }
    std::uint16_t& cell = s.m_hGrid[static_cast<std::size_t>(index)];
    cell = static_cast<std::uint16_t>(cell + (cell != 0xFFFF));
    s.m_nMaxHits = cell > s.m_nMaxHits ? cell : s.m_nMaxHits;
}

}  // namespace mosaikon
