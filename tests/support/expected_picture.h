// The tiled picture computed pixel by pixel from the grid, to check the writers against.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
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

// Writes what the decoder must find in a picture file: width and height (32-bit little-endian),
// the indices top row first, then the 768 colour bytes of the palette table. `bottomUp` says
// the file stores its first composed row at the bottom (BMP, and the PNG made like it).
inline void WriteExpectedDump(const std::string& path, const QuiltState& s, std::uint32_t n,
                              std::uint32_t period, bool bottomUp) {
    const std::uint32_t side = 2 * n * period;
    const std::vector<std::uint8_t> rows = ExpectedRows(s, n, period);
    std::ofstream out(path, std::ios::binary);
    for (std::uint32_t v : {side, side}) {
        for (int k = 0; k < 4; ++k) {
            out.put(static_cast<char>(v >> (8 * k)));
        }
    }
    for (std::uint32_t top = 0; top < side; ++top) {
        const std::uint32_t stored = bottomUp ? side - 1 - top : top;
        out.write(reinterpret_cast<const char*>(&rows[std::size_t{stored} * side]), side);
    }
    for (const PaletteEntry& e : s.m_palette.entries) {
        out.put(static_cast<char>(e.red))
            .put(static_cast<char>(e.green))
            .put(static_cast<char>(e.blue));
    }
}

}  // namespace mosaikon::testing
