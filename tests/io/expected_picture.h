// The tiled picture computed pixel by pixel from the grid, to check the writers against.
#pragma once

#include <cstdint>
#include <vector>

#include "display/image_composition.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"

namespace mosaikon::testing {

// Stored row `row`, column `col` of the picture with tiles of run size n.
inline std::uint8_t ExpectedPixel(const QuiltState& s, std::uint32_t n, std::uint64_t col,
                                  std::uint64_t row) {
    const std::uint32_t r = static_cast<std::uint32_t>(row % (2 * n));
    const std::uint32_t c = static_cast<std::uint32_t>(col % (2 * n));
    const std::uint32_t y = r < n ? r : 2 * n - 1 - r;
    const std::uint32_t x = c >= n ? c - n : n - 1 - c;
    const std::uint16_t count =
        GetCell(s, static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x));
    return CountToIndex(count, CountToIndexScale(s.m_nMaxHits));
}

// All H rows of W indices, in stored order (the first row composed first).
inline std::vector<std::uint8_t> ExpectedRows(const QuiltState& s, std::uint32_t n,
                                              std::uint32_t period) {
    const std::uint64_t side = 2ull * n * period;
    std::vector<std::uint8_t> rows(side * side);
    for (std::uint64_t row = 0; row < side; ++row) {
        for (std::uint64_t col = 0; col < side; ++col) {
            rows[row * side + col] = ExpectedPixel(s, n, col, row);
        }
    }
    return rows;
}

}  // namespace mosaikon::testing
