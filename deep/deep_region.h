// Regions of the tile: where they lie in a finer grid of the period, and their counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mosaikon {

// A part of the tile in the tile's own coordinates, 0 to 1 each way, (0, 0) its top-left
// corner as shown: left < right, top < bottom.
struct TileRegion {
    double left = 0.0;
    double top = 0.0;
    double right = 1.0;
    double bottom = 1.0;

    friend bool operator==(const TileRegion&, const TileRegion&) = default;
};

// Reads "X0,Y0,X1,Y1"; nullopt with `why` told when the text is no region of the tile.
std::optional<TileRegion> ReadTileRegion(std::string_view text, std::string& why);
// Empty when the region lies in the tile with a width and a height, else why not.
std::string CheckTileRegion(const TileRegion& region);

// The most cells per period a region's grid may have, and the most of them it may count.
constexpr std::uint32_t kDeepMaxRegionCells = std::uint32_t{1} << 24;
constexpr std::uint64_t kDeepMaxRegionCounters = std::uint64_t{1} << 26;

// A rectangle of pixels of the tile of a grid of `cells` cells per period: that tile is
// 2 cells pixels a side, and the rectangle's `width` x `height` pixels are the region's
// picture. Grid cell (i, j) shows on tile columns cells + i and cells - 1 - i and on tile
// rows j and 2 cells - 1 - j, as in every picture of the program.
struct DeepRegion {
    std::uint32_t cells = 0;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const DeepRegion&, const DeepRegion&) = default;
};

// The whole tile of `cells` cells: the region whose counts are the grid's own.
DeepRegion WholeTileRegion(std::uint32_t cells);
// Empty when the region's grid can be grown, else why not.
std::string CheckDeepRegion(const DeepRegion& region);

// The region of a picture of `width` x `height` pixels that shows `tile`: the grid's cells
// per period are those at which the tile's part is as many pixels wide or high, the larger,
// to the nearest, and the picture starts at the tile's part's top-left pixel (moved in when
// it would reach past the tile). The whole tile at 2 N x 2 N pixels is the grid of N cells.
// The result may still fail CheckDeepRegion (too many cells).
DeepRegion DeepRegionOfTile(const TileRegion& tile, std::uint32_t width, std::uint32_t height);
// The same in the grid of `fineness` cells per period, to the nearest (and at least half the
// picture's longer side), the picture starting at the tile's part's top-left pixel.
DeepRegion PlaceDeepRegion(const TileRegion& tile, double fineness, std::uint32_t width,
                           std::uint32_t height);

// The grid indices along one axis that a region needs: number g - first of the axis for
// index g.
struct RegionSpan {
    std::uint32_t first = 0;
    std::uint32_t count = 0;

    // The number of grid index g, or count when the region has no use for it.
    std::uint32_t NumberOf(std::uint32_t g) const { return g - first < count ? g - first : count; }
};

// The cells of a region in the finer grid: the tile is that grid mirrored, so a region maps
// back to up to four rectangles of one period, one for each quarter of the tile it covers.
// They always make one rectangle: the mirrored halves of the tile meet at x index 0 and at
// y index N - 1, so a region across a centre line needs, along that axis, the indices from
// the meeting one to the farther of its two edges. Only those cells are counted, numbered
// x number * rows + y number, the program's order within the region.
class RegionGrid {
  public:
    explicit RegionGrid(const DeepRegion& region);

    const DeepRegion& region() const { return m_region; }
    std::uint32_t cells() const { return m_region.cells; }
    const RegionSpan& columns() const { return m_columns; }
    const RegionSpan& rows() const { return m_rows; }
    std::uint64_t size() const { return std::uint64_t{m_columns.count} * m_rows.count; }

    // The counter of grid cell (i, j), or size() when the region has no use for it.
    std::uint64_t CounterOfCell(std::uint32_t i, std::uint32_t j) const;
    // The x number of the region's picture column `x`, and the y number of its row `y`.
    std::uint32_t ColumnNumber(std::uint32_t x) const;
    std::uint32_t RowNumber(std::uint32_t y) const;

  private:
    DeepRegion m_region;
    RegionSpan m_columns;
    RegionSpan m_rows;
};

// The visit counts of a region's cells, 64 bits each like a whole grid's.
class RegionCounts {
  public:
    // Zeroed; std::bad_alloc when the memory cannot be had.
    explicit RegionCounts(const DeepRegion& region);

    const RegionGrid& grid() const { return m_grid; }
    std::uint64_t size() const { return m_counts.size(); }
    std::uint64_t* data() { return m_counts.data(); }
    const std::uint64_t* data() const { return m_counts.data(); }
    // The count of grid cell (i, j), which the region needs.
    std::uint64_t AtCell(std::uint32_t i, std::uint32_t j) const {
        return m_counts[m_grid.CounterOfCell(i, j)];
    }

    std::uint64_t Highest() const;
    std::uint64_t Lowest() const;
    std::uint64_t NonZero() const;

    friend bool operator==(const RegionCounts& a, const RegionCounts& b) {
        return a.m_grid.region() == b.m_grid.region() && a.m_counts == b.m_counts;
    }

  private:
    RegionGrid m_grid;
    std::vector<std::uint64_t> m_counts;
};

}  // namespace mosaikon
