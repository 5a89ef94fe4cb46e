// The picture the image writers save: the mirrored tile repeated P times across and down.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/quilt_state.h"

namespace mosaikon {

// The sizes of one save: S = m_nRunSize, P = the period the view shows (ShownPeriod),
// W = H = 2 S P. Kept 64-bit so that no period can wrap them.
struct TiledGeometry {
    std::uint32_t runSize = 0;
    std::uint32_t period = 1;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// W = H = 2 S P, the side of the picture composed from tiles of run size S.
constexpr std::uint64_t TiledSide(std::uint32_t runSize, std::uint32_t period) {
    return 2 * std::uint64_t{runSize} * period;
}
TiledGeometry TiledGeometryOf(const QuiltState& s);

// Composes the picture's rows one at a time. The CountToIndex scale is taken once, from the
// m_nMaxHits at construction, as the writers do.
class TiledRows {
  public:
    TiledRows(const QuiltState& s, std::uint32_t runSize, std::uint32_t period);

    // Writes the W colour indices of stored row `row` (0 to H - 1) to `out`. Tile row r of
    // every tile shows grid row r, or 2S - 1 - r in the tile's lower half; grid column x lands
    // on tile columns S + x and S - 1 - x.
    void Compose(std::uint64_t row, std::uint8_t* out) const;

  private:
    const QuiltState& m_state;
    std::uint32_t m_runSize;
    std::uint32_t m_period;
    double m_scale;
    mutable std::vector<std::uint8_t> m_tileRow;
};

}  // namespace mosaikon
