// The rows of a deep picture for print: 16 bits a channel, or each pixel filtered from the
// S x S cells of a grid S times finer, of the whole tile or of a region.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "deep/deep_region.h"
#include "deep/print_tone.h"
#include "io/png_row_writer.h"
#include "records/deep_counts.h"

namespace mosaikon {

// The cells of a supersampled picture: `supersample` fine cells a side for each cell of the
// picture's grid, averaged in linear light (a box filter on the cells, whose own counts hold
// no finer place of the points). The fine grid's side is the picture's cells times
// `supersample`; 1 is the picture's own cells, each pixel its cell's colour.
class PrintCells {
  public:
    // What a grid's cells hold: visit counts, or smoothed densities (DensityGrid's units).
    enum class Holding { Counts, Densities };

    PrintCells(const PrintTone& tone, std::uint32_t supersample, Holding holding = Holding::Counts)
        : m_tone(tone), m_supersample(supersample), m_holding(holding) {}

    std::uint32_t supersample() const { return m_supersample; }
    std::size_t BytesPerPixel() const { return m_tone.BytesPerPixel(); }

    // Writes the pixel of the S x S fine cells whose first is `first`: cell (a, b) of them
    // is first[a * columnStride + b * rowStride].
    void Put(const std::uint64_t* first, std::uint64_t columnStride, std::uint64_t rowStride,
             std::uint8_t* out) const;

  private:
    const PrintTone& m_tone;
    std::uint32_t m_supersample;
    Holding m_holding;
};

// The rows of the whole grid's picture, the mirrored tile repeated `period` times each way,
// laid out as DeepPictureRows lays out the counts' own picture: of `fine`'s grid, each cell of
// the picture its `supersample` x `supersample` fine cells. `fine.cells()` is a multiple of it.
class PrintPictureRows {
  public:
    PrintPictureRows(const DeepCounts& fine, const PrintCells& cells, std::uint32_t period);

    std::uint64_t side() const { return 2 * std::uint64_t{m_cells} * m_period; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(side()) * m_bytesPerPixel; }
    void ComposeRow(std::uint64_t y, std::uint8_t* out);

  private:
    void LoadBand(std::uint32_t band);

    const DeepCounts& m_fine;
    const PrintCells& m_print;
    std::uint32_t m_cells;  // the picture's grid: the fine cells / supersample
    std::uint32_t m_period;
    std::size_t m_bytesPerPixel;
    static constexpr std::uint32_t kBandRows = 8;
    std::uint32_t m_band = UINT32_MAX;
    std::vector<std::uint8_t> m_bandPixels;
};

// The PNG rows of PrintPictureRows, composed on every thread.
class PrintPngRows : public PngRowSource {
  public:
    PrintPngRows(const DeepCounts& fine, const PrintTone& tone, const PrintCells& cells,
                 std::uint32_t period)
        : m_fine(fine),
          m_tone(tone),
          m_cells(cells),
          m_period(period),
          m_rows(fine, cells, period) {}

    std::uint64_t side() const override { return m_rows.side(); }
    PngColour colour() const override { return m_tone.colour(); }
    std::vector<Rgb> palette() const override { return {}; }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override { m_rows.ComposeRow(y, out); }
    std::unique_ptr<PngRowComposer> NewComposer() const override;

  private:
    const DeepCounts& m_fine;
    const PrintTone& m_tone;
    const PrintCells& m_cells;
    std::uint32_t m_period;
    PrintPictureRows m_rows;
};

// The region of the grid `supersample` times finer that shows what `region` shows: its cells,
// first column and row, width and height each that many times the region's.
DeepRegion SupersampledRegion(const DeepRegion& region, std::uint32_t supersample);

// The PNG rows of a region's picture from the counts of its supersampled region: each pixel
// the S x S pixels of the fine region's picture it covers.
class PrintRegionRows : public PngRowSource {
  public:
    PrintRegionRows(const RegionCounts& fine, const PrintTone& tone, const PrintCells& cells);

    std::uint64_t side() const override { return width(); }
    std::uint64_t width() const override { return m_width; }
    std::uint64_t height() const override { return m_height; }
    PngColour colour() const override { return m_tone.colour(); }
    std::vector<Rgb> palette() const override { return {}; }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override;

  private:
    const RegionCounts& m_fine;
    const PrintTone& m_tone;
    const PrintCells& m_cells;
    std::uint32_t m_width;
    std::uint32_t m_height;
    // The x number of each fine picture column, times the stride of an x number.
    std::vector<std::uint64_t> m_columnStarts;
};

}  // namespace mosaikon
