// DeepPictureRows: the rows of a deep picture, the mirrored tile repeated P periods each way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deep/deep_tone.h"
#include "records/deep_counts.h"

namespace mosaikon {

// The largest side of a deep picture, PNG's own limit aside: what common decoders take.
constexpr std::uint64_t kDeepMaxPictureSide = 65535;

// 2 N P: the side of the picture of N cells repeated P periods.
constexpr std::uint64_t DeepPictureSide(std::uint32_t cells, std::uint32_t period) {
    return 2 * std::uint64_t{cells} * period;
}
// Empty when the picture can be made, else why not.
std::string CheckDeepPicture(std::uint32_t cells, std::uint32_t period);

// The grid row (y index) that row `y` of the mirrored tile repeated shows: row r of a tile shows
// grid row r, or 2N - 1 - r in its lower half.
std::uint32_t MirroredGridRow(std::uint64_t y, std::uint32_t cells);
// Lays the pixels of one grid row (`cells` of `bpp` bytes, x index by x index) out as a row of
// the picture: grid column x on tile columns N + x and N - 1 - x, the tile `period` times.
void LayMirroredRow(const std::uint8_t* pixels, std::uint32_t cells, std::size_t bpp,
                    std::uint32_t period, std::uint8_t* out);

// Composes any row of the picture on request, top row first, holding only the tone of a few
// grid rows: the tile's row r shows grid row r, or 2N - 1 - r in its lower half, and grid
// column x lands on tile columns N + x and N - 1 - x, as in the program's picture.
class DeepPictureRows {
  public:
    DeepPictureRows(const DeepCounts& counts, const DeepTone& tone, std::uint32_t period);

    std::uint64_t side() const { return m_side; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(m_side) * m_bytesPerPixel; }

    // Writes row y (0 to side - 1), RowBytes() bytes: RGB, RGBA or palette indices.
    void ComposeRow(std::uint64_t y, std::uint8_t* out);

  private:
    void LoadBand(std::uint32_t band);

    const DeepCounts& m_counts;
    const DeepTone& m_tone;
    std::uint32_t m_cells;
    std::uint32_t m_period;
    std::uint64_t m_side;
    std::size_t m_bytesPerPixel;
    // The pixels of kBandRows neighbouring grid rows (y indices), x index by x index: the
    // counts of one x index and neighbouring y indices share a cache line, so a band reads
    // each line of the grid once.
    static constexpr std::uint32_t kBandRows = 8;
    std::uint32_t m_band = UINT32_MAX;
    std::vector<std::uint8_t> m_bandPixels;
};

}  // namespace mosaikon
