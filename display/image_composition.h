// The picture: CountToIndex, the mirrored QuiltImage composition, and its rebuild.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mosaikon {

struct QuiltState;

// Offsets in the QuiltImage block: header, colour table, pixel rows.
constexpr std::size_t kImageHeaderBytes = 40;
constexpr std::size_t kImagePixelsOffset = 1064;

// 256 / maxHits in double precision, or 1 when maxHits is 0.
double CountToIndexScale(std::uint16_t maxHits);
// trunc(count x scale) with a 64-bit significand, low 8 bits kept.
std::uint8_t CountToIndex(std::uint16_t count, double scale);

// CountToIndex with the scale of `maxHits`, worked out once for every count up to it: a
// composition maps tens of thousands of cells with one scale, and each conversion of the
// 64-bit product is slow. A higher count (a session may carry one) is worked out when met.
class CountIndexTable {
  public:
    explicit CountIndexTable(std::uint16_t maxHits);
    std::uint8_t operator()(std::uint16_t count) const {
        return count <= m_nTop ? m_indices[count] : CountToIndex(count, m_dScale);
    }

  private:
    double m_dScale;
    std::uint16_t m_nTop;
    std::array<std::uint8_t, 65536> m_indices;
};

// Row length in bytes of an 8-bit picture `width` pixels wide: rounded up to a multiple of 4.
constexpr std::uint32_t RowStride(std::uint32_t width) {
    return ((8 * width + 31) / 32) * 4;
}

// The grid row that stored row r of a tile 2h rows high shows: the tile mirrors about its middle.
constexpr std::uint32_t TileGridRow(std::uint32_t r, std::uint32_t halfHeight) {
    return r < halfHeight ? r : 2 * halfHeight - 1 - r;
}
// One row of the mirrored tile, 2 * halfWidth indices into `row`: the counts of grid row y run
// from the two middle columns outward to the edges. The picture and both writers compose with it.
void ComposeTileRow(const QuiltState& s, std::uint32_t y, std::uint32_t halfWidth, double scale,
                    std::uint8_t* row);
// The same with the indices worked out beforehand.
void ComposeTileRow(const QuiltState& s, std::uint32_t y, std::uint32_t halfWidth,
                    const CountIndexTable& indices, std::uint8_t* row);

// Whether the 2w x 2h picture, with its header and colour table, fits a block of blockBytes.
bool QuiltImageFits(std::size_t blockBytes, std::uint32_t halfHeight, std::uint32_t halfWidth);

// Composes the 2w x 2h mirrored picture into s.m_hImage. Nothing happens when there is no
// block or the picture would not fit it.
void ComposeImage(QuiltState& s, std::uint32_t halfHeight, std::uint32_t halfWidth);
// NormalizeGrid, ComposeImage(n, n), UpdateDisplayPalette. 1 on success; 0 when there is no
// block, the run size does not fit it, or the display palette could not be had.
int RebuildImage(QuiltState& s);

}  // namespace mosaikon
