// RegionPictureRows: the rows of a region's picture, each pixel toned from its cell's count.
#pragma once

#include <cstdint>
#include <vector>

#include "deep/deep_region.h"
#include "deep/deep_tone.h"
#include "io/png_row_writer.h"

namespace mosaikon {

// The region's width x height pixels, top row first: each pixel of the tile's part shows the
// count of the grid cell the tile's mirror puts there (RegionGrid), in the tone's form. The
// whole tile's region of N cells makes the rows DeepPictureRows makes of that grid at one
// period.
class RegionPictureRows {
  public:
    // The tone is made from the same counts (RegionTone).
    RegionPictureRows(const RegionCounts& counts, const DeepTone& tone);

    std::uint32_t width() const { return m_counts.grid().region().width; }
    std::uint32_t height() const { return m_counts.grid().region().height; }
    std::size_t RowBytes() const { return std::size_t{width()} * m_bytesPerPixel; }

    // Writes row y (0 to height - 1), RowBytes() bytes: RGB, RGBA or palette indices.
    void ComposeRow(std::uint32_t y, std::uint8_t* out) const;

  private:
    const RegionCounts& m_counts;
    const DeepTone& m_tone;
    std::size_t m_bytesPerPixel;
    // The x number of each picture column, times the stride of an x number.
    std::vector<std::uint64_t> m_columnStarts;
};

// The tone of a region's counts, from their extremes and spread.
DeepTone RegionTone(const RegionCounts& counts, const ToneSettings& settings,
                    const PaletteTable& palette);

// A region's rows for the PNG writer, its picture as wide and as high as the region.
class RegionPngRows : public PngRowSource {
  public:
    RegionPngRows(const RegionCounts& counts, const DeepTone& tone)
        : m_tone(tone), m_rows(counts, tone) {}

    // The width, which a square region's side is.
    std::uint64_t side() const override { return m_rows.width(); }
    std::uint64_t width() const override { return m_rows.width(); }
    std::uint64_t height() const override { return m_rows.height(); }
    PngColour colour() const override {
        return m_tone.indexed()       ? PngColour::Indexed8
               : m_tone.transparent() ? PngColour::Rgba8
                                      : PngColour::Rgb8;
    }
    std::vector<Rgb> palette() const override { return m_tone.Colours(); }
    void ComposeRow(std::uint64_t y, std::uint8_t* out) override {
        m_rows.ComposeRow(static_cast<std::uint32_t>(y), out);
    }

  private:
    const DeepTone& m_tone;
    RegionPictureRows m_rows;
};

}  // namespace mosaikon
