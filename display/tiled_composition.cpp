/*
 * Sizes a picture made of repeated mirrored tiles and composes it row by row, so a caller need not
 * hold the whole picture.
 */
#include "display/tiled_composition.h"

#include <cstring>

#include "display/image_composition.h"
#include "display/view_tiling.h"

namespace mosaikon {

TiledGeometry TiledGeometryOf(const QuiltState& s) {
    TiledGeometry g;
    g.runSize = s.m_nRunSize;
    g.period = static_cast<std::uint32_t>(ShownPeriod(s.m_nViewPeriod));
    g.width = 2 * std::uint64_t{g.runSize} * g.period;
    g.height = g.width;
    return g;
}

// Holds s by reference, so the state must outlive this object.
TiledRows::TiledRows(const QuiltState& s, std::uint32_t runSize, std::uint32_t period)
    : m_state(s),
      m_runSize(runSize),
      m_period(period),
      m_scale(CountToIndexScale(s.m_nMaxHits)),
      m_tileRow(2 * std::size_t{runSize}) {}

// Overwrites the shared m_tileRow on each call, so one object cannot serve two threads at once.
void TiledRows::Compose(std::uint64_t row, std::uint8_t* out) const {
    const std::uint32_t n = m_runSize;
    if (n == 0) {
        return;
    }
    // With n = 4, row 13 is tile row 5, which shows grid row 2.
    const auto r = static_cast<std::uint32_t>(row % (2 * std::uint64_t{n}));
    ComposeTileRow(m_state, TileGridRow(r, n), n, m_scale, m_tileRow.data());
    // Every tile of a row is the same: compose it once and repeat it.
    for (std::uint32_t k = 0; k < m_period; ++k) {
        std::memcpy(out + std::size_t{k} * m_tileRow.size(), m_tileRow.data(), m_tileRow.size());
    }
}

}  // namespace mosaikon
