/*
 * Turns a grid of 64-bit cells, finer than the picture by a supersample factor s, into rows of
 * pixels, each pixel the mean light of s by s cells. For the whole picture, finished pixels are
 * kept in a band of grid rows that is refilled when a requested row falls outside it, then laid
 * out by the mirroring helpers. A region's picture keeps no band and finds its cells through the
 * region's own numbering.
 */
#include "deep/print_rows.h"

#include <algorithm>
#include <cstring>

#include "deep/deep_picture_rows.h"

namespace mosaikon {

void PrintCells::Put(const std::uint64_t* first, std::uint64_t columnStride,
                     std::uint64_t rowStride, std::uint8_t* out) const {
    const bool densities = m_holding == Holding::Densities;
    if (m_supersample == 1) {
        if (densities) {
            m_tone.PutDensity(*first, out);
        } else {
            m_tone.Put(*first, out);
        }
        return;
    }
    // The mean is taken over light, after each cell's own conversion, not over the raw cells. With
    // s = 2, a column stride of 8 and a row stride of 1, the cells read are first + 0, 1, 8 and 9.
    LightSum sum;
    for (std::uint32_t a = 0; a < m_supersample; ++a) {
        const std::uint64_t* column = first + a * columnStride;
        for (std::uint32_t b = 0; b < m_supersample; ++b) {
            if (densities) {
                m_tone.AddDensityLight(column[b * rowStride], sum);
            } else {
                m_tone.AddLight(column[b * rowStride], sum);
            }
        }
    }
    m_tone.PutMean(sum, m_supersample * m_supersample, out);
}

// The band's size comes from m_cells and m_bytesPerPixel, so both must stay declared before
// m_bandPixels.
PrintPictureRows::PrintPictureRows(const DeepCounts& fine, const PrintCells& cells,
                                   std::uint32_t period)
    : m_fine(fine),
      m_print(cells),
      m_cells(fine.cells() / cells.supersample()),
      m_period(period),
      m_bytesPerPixel(cells.BytesPerPixel()),
      m_bandPixels(std::size_t{kBandRows} * m_cells * m_bytesPerPixel) {}

void PrintPictureRows::LoadBand(std::uint32_t band) {
    const std::uint32_t first = band * kBandRows;
    // The last band is shorter when kBandRows does not divide m_cells; the rest of the buffer then
    // keeps old pixels, which no valid grid row reaches.
    const std::uint32_t rows = std::min(kBandRows, m_cells - first);
    const std::uint32_t s = m_print.supersample();
    const std::uint64_t fineCells = m_fine.cells();
    const std::size_t rowBytes = std::size_t{m_cells} * m_bytesPerPixel;
    // Columns are the outer loop because a column's counters lie next to each other, while the
    // pixels are written row by row. With s = 2 and 8 fine cells a side, pixel column 1 starts at
    // counter 16, and its grid row 3 reads counters 22, 23, 30 and 31.
    for (std::uint32_t x = 0; x < m_cells; ++x) {
        // Fine cell (x s + a, y s + b) is counter (x s + a) * fine cells + y s + b.
        const std::uint64_t* column = m_fine.data() + std::uint64_t{x} * s * fineCells;
        for (std::uint32_t r = 0; r < rows; ++r) {
            m_print.Put(column + std::uint64_t{first + r} * s, fineCells, 1,
                        m_bandPixels.data() + r * rowBytes + x * m_bytesPerPixel);
        }
    }
    m_band = band;
}

// Rows may be asked for in any order, but each change of band costs a full LoadBand. The call
// rewrites the band, so two threads must not share one object.
void PrintPictureRows::ComposeRow(std::uint64_t y, std::uint8_t* out) {
    const std::uint32_t gridRow = MirroredGridRow(y, m_cells);
    if (gridRow / kBandRows != m_band) {
        LoadBand(gridRow / kBandRows);
    }
    LayMirroredRow(
        m_bandPixels.data() + std::size_t{gridRow % kBandRows} * m_cells * m_bytesPerPixel, m_cells,
        m_bytesPerPixel, m_period, out);
}

namespace {

// Each thread's own rows, reading the shared counts and tone.
class PrintComposer : public PngRowComposer {
  public:
    PrintComposer(const DeepCounts& fine, const PrintCells& cells, std::uint32_t period)
        : m_rows(fine, cells, period) {}
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override { m_rows.ComposeRow(y, out); }

  private:
    PrintPictureRows m_rows;
};

}  // namespace

std::unique_ptr<PngRowComposer> PrintPngRows::NewComposer() const {
    return std::make_unique<PrintComposer>(m_fine, m_cells, m_period);
}

// Scaling all five numbers alike keeps the region over the same part of the picture: with s = 3,
// left 10 and width 20 become 30 and 60.
DeepRegion SupersampledRegion(const DeepRegion& region, std::uint32_t supersample) {
    return DeepRegion{region.cells * supersample, region.left * supersample,
                      region.top * supersample, region.width * supersample,
                      region.height * supersample};
}

PrintRegionRows::PrintRegionRows(const RegionCounts& fine, const PrintTone& tone,
                                 const PrintCells& cells)
    : m_fine(fine),
      m_tone(tone),
      m_cells(cells),
      m_width(fine.grid().region().width / cells.supersample()),
      m_height(fine.grid().region().height / cells.supersample()) {
    const RegionGrid& grid = fine.grid();
    // Held in 64 bits so that the column starts below are multiplied in 64 bits.
    const std::uint64_t stride = grid.rows().count;
    m_columnStarts.resize(grid.region().width);
    for (std::uint32_t x = 0; x < grid.region().width; ++x) {
        m_columnStarts[x] = grid.ColumnNumber(x) * stride;
    }
}

void PrintRegionRows::ComposeRow(std::uint64_t y, std::uint8_t* out) {
    const std::uint32_t s = m_cells.supersample();
    const RegionGrid& grid = m_fine.grid();
    std::vector<std::uint32_t> rows(s);
    // The row numbers are the same for every pixel of this row, so they are looked up once, before
    // the loop over x.
    for (std::uint32_t b = 0; b < s; ++b) {
        rows[b] = grid.RowNumber(static_cast<std::uint32_t>(y) * s + b);
    }
    const std::uint64_t* counts = m_fine.data();
    const std::size_t bpp = m_tone.BytesPerPixel();
    for (std::uint32_t x = 0; x < m_width; ++x) {
        if (s == 1) {
            m_tone.Put(counts[m_columnStarts[x] + rows[0]], out + x * bpp);
            continue;
        }
        LightSum sum;
        for (std::uint32_t a = 0; a < s; ++a) {
            const std::uint64_t column = m_columnStarts[std::size_t{x} * s + a];
            for (const std::uint32_t row : rows) {
                m_tone.AddLight(counts[column + row], sum);
            }
        }
        m_tone.PutMean(sum, s * s, out + x * bpp);
    }
}

}  // namespace mosaikon
