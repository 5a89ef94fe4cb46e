#include "engine/hit_grid.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mosaikon {

namespace {

// Number of cells in use that lie inside the grid's memory (all of them for n up to 300).
std::int64_t CellsInUse(const QuiltState& s) {
    // Widened first, since n * n for a 16-bit n can exceed a 32-bit int.
    const std::int64_t n = s.m_nGridSize;
    return std::min<std::int64_t>(n * n, static_cast<std::int64_t>(s.m_hGrid.size()));
}

}  // namespace

void AllocGrid(QuiltState& s, std::int32_t size) {
    s.m_hGrid.clear();
    // clear() alone keeps the capacity; this asks for the old block to be released before a new
    // one is requested.
    s.m_hGrid.shrink_to_fit();
    if (size >= 0) {
        try {
            s.m_hGrid.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) + 2,
                             0);
        } catch (const std::bad_alloc&) {
            s.m_hGrid.clear();
        }
    }
    s.m_nMaxHits = 0;
    s.m_nMinHits = 0;
}

void FreeGrid(QuiltState& s) {
    s.m_hGrid.clear();
    s.m_hGrid.shrink_to_fit();
}

void ClearGrid(QuiltState& s) {
    const std::size_t area = std::size_t{kGridCapacity} * kGridCapacity;
    // One memset, not a loop: an optimiser makes the loop one too, but a build instrumented for
    // coverage (the fuzz targets) keeps 90,000 counted steps, the most of what a load costs.
    if (!s.m_hGrid.empty()) {
        std::memset(s.m_hGrid.data(), 0, std::min(area, s.m_hGrid.size()) * sizeof(std::uint16_t));
    }
    s.m_nMaxHits = 0;
    s.m_nMinHits = 0;
}

void SetCell(QuiltState& s, std::uint16_t y, std::uint16_t x, std::uint16_t count) {
    const std::int32_t index = GridIndex(s, y, x);
    if (index < 0) {
        return;
    }
    s.m_hGrid[static_cast<std::size_t>(index)] = count;
    if (count > s.m_nMaxHits) {
        s.m_nMaxHits = count;
    }
}

std::uint16_t GetCell(const QuiltState& s, std::uint16_t y, std::uint16_t x) {
    const std::int32_t index = GridIndex(s, y, x);
    return index < 0 ? 0 : s.m_hGrid[static_cast<std::size_t>(index)];
}

std::uint16_t LowestCount(const QuiltState& s) {
    // The cells in use are the first n * n counters, so the scan runs over one prefix.
    const std::int64_t cells = CellsInUse(s);
    return cells == 0 ? 0 : *std::min_element(s.m_hGrid.begin(), s.m_hGrid.begin() + cells);
}

std::uint16_t FindMinHits(QuiltState& s) {
    // Without a grid the stored minimum stays, where LowestCount would give 0.
    if (s.m_hGrid.empty()) {
        return s.m_nMinHits;
    }
    s.m_nMinHits = LowestCount(s);
    return s.m_nMinHits;
}

void NormalizeGrid(QuiltState& s) {
    FindMinHits(s);
    if (s.m_hGrid.empty()) {
        return;
    }
    if (s.m_nMinHits != 0) {
        const std::uint16_t low = s.m_nMinHits;
        const std::int64_t cells = CellsInUse(s);
        for (std::int64_t k = 0; k < cells; ++k) {
            const auto at = static_cast<std::size_t>(k);
            s.m_hGrid[at] = static_cast<std::uint16_t>(s.m_hGrid[at] - low);
        }
        s.m_nMaxHits = static_cast<std::uint16_t>(s.m_nMaxHits - low);
    }
    FindMinHits(s);
}

std::int32_t HitCellCount(const QuiltState& s) {
    if (s.m_hGrid.empty()) {
        return 0;
    }
    const std::int32_t bound = s.m_nRunSize;
    std::int32_t hit = 0;
    if (s.m_nRunSize == s.m_nGridSize) {
        // The usual case: the counted cells are the first n * n counters, one flat scan.
        const std::int64_t cells = CellsInUse(s);
        for (std::int64_t k = 0; k < cells; ++k) {
            hit += s.m_hGrid[static_cast<std::size_t>(k)] != 0;
        }
    } else {
        for (std::int32_t a = 0; a < bound; ++a) {
            for (std::int32_t b = 0; b < bound; ++b) {
                hit +=
                    GetCell(s, static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)) != 0;
            }
        }
    }
    return hit;
}

void CountHitCells(QuiltState& s) {
    s.m_lHitCells = HitCellCount(s);
}

}  // namespace mosaikon
