#include "deep/region_picture_rows.h"

namespace mosaikon {

RegionPictureRows::RegionPictureRows(const RegionCounts& counts, const DeepTone& tone)
    : m_counts(counts), m_tone(tone), m_bytesPerPixel(tone.BytesPerPixel()) {
    const RegionGrid& grid = counts.grid();
    const std::uint64_t stride = grid.rows().count;
    m_columnStarts.resize(width());
    for (std::uint32_t x = 0; x < width(); ++x) {
        m_columnStarts[x] = grid.ColumnNumber(x) * stride;
    }
}

void RegionPictureRows::ComposeRow(std::uint32_t y, std::uint8_t* out) const {
    // Neighbouring rows read neighbouring counters of each column: the lines of one row stay
    // in the cache for the next.
    const std::uint64_t row = m_counts.grid().RowNumber(y);
    const std::uint64_t* counts = m_counts.data() + row;
    for (std::uint32_t x = 0; x < width(); ++x) {
        m_tone.Put(counts[m_columnStarts[x]], out + x * m_bytesPerPixel);
    }
}

DeepTone RegionTone(const RegionCounts& counts, const ToneSettings& settings,
                    const PaletteTable& palette) {
    return DeepTone(counts.data(), counts.size(), settings, palette);
}

}  // namespace mosaikon
