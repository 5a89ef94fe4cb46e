/*
 * Composes a mirrored, repeated picture from a grid of counts one row at a time, so the whole
 * picture is never in memory. ComposeRow folds a picture row back to a grid row, has LoadBand tone
 * the band holding that row unless it is already loaded, and lays the row out through
 * LayMirroredRow. The loaded band is state that ComposeRow changes, so threads need an object
 * each.
 */
#include "deep/deep_picture_rows.h"

#include <algorithm>
#include <cstring>

namespace mosaikon {

std::string CheckDeepPicture(std::uint32_t cells, std::uint32_t period) {
    if (period < 1 || DeepPictureSide(cells, period) > kDeepMaxPictureSide) {
        return "the picture would be " + std::to_string(DeepPictureSide(cells, period)) +
               " pixels a side; a deep picture has at most 65535";
    }
    return {};
}

DeepPictureRows::DeepPictureRows(const DeepCounts& counts, const DeepTone& tone,
                                 std::uint32_t period)
    : m_counts(counts),
      m_tone(tone),
      m_cells(counts.cells()),
      m_period(period),
      m_side(DeepPictureSide(counts.cells(), period)),
      m_bytesPerPixel(tone.BytesPerPixel()),
      m_bandPixels(std::size_t{kBandRows} * counts.cells() * tone.BytesPerPixel()) {}

// The last band is shorter when the cells are no multiple of kBandRows: 20 cells leave band 2 the
// rows 16 to 19.
void DeepPictureRows::LoadBand(std::uint32_t band) {
    const std::uint32_t first = band * kBandRows;
    const std::uint32_t rows = std::min(kBandRows, m_cells - first);
    const std::uint64_t* counts = m_counts.data();
    const std::size_t rowBytes = std::size_t{m_cells} * m_bytesPerPixel;
    for (std::uint32_t x = 0; x < m_cells; ++x) {
        // Counts lie x index by x index, so y indices are neighbours here; the pixels are stored
        // turned, row by row.
        const std::uint64_t* column = counts + std::uint64_t{x} * m_cells + first;
        for (std::uint32_t r = 0; r < rows; ++r) {
            m_tone.Put(column[r], m_bandPixels.data() + r * rowBytes + x * m_bytesPerPixel);
        }
    }
    m_band = band;
}

std::uint32_t MirroredGridRow(std::uint64_t y, std::uint32_t cells) {
    // With 4 cells, row 5 gives 2 * 4 - 1 - 5 = 2, and row 8 starts the next tile at 0.
    const auto tileRow = static_cast<std::uint32_t>(y % (2 * std::uint64_t{cells}));
    return tileRow < cells ? tileRow : 2 * cells - 1 - tileRow;
}

void LayMirroredRow(const std::uint8_t* pixels, std::uint32_t cells, std::size_t bpp,
                    std::uint32_t period, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < cells; ++x) {
        std::memcpy(out + (cells + x) * bpp, pixels + x * bpp, bpp);
        std::memcpy(out + (cells - 1 - x) * bpp, pixels + x * bpp, bpp);
    }
    const std::size_t tileBytes = 2 * std::size_t{cells} * bpp;
    for (std::uint32_t p = 1; p < period; ++p) {
        std::memcpy(out + p * tileBytes, out, tileBytes);
    }
}

void DeepPictureRows::ComposeRow(std::uint64_t y, std::uint8_t* out) {
    const std::uint32_t gridRow = MirroredGridRow(y, m_cells);
    // m_band starts at UINT32_MAX, which no row's band equals, so the first call loads.
    if (gridRow / kBandRows != m_band) {
        LoadBand(gridRow / kBandRows);
    }
    LayMirroredRow(
        m_bandPixels.data() + std::size_t{gridRow % kBandRows} * m_cells * m_bytesPerPixel, m_cells,
        m_bytesPerPixel, m_period, out);
}

}  // namespace mosaikon
