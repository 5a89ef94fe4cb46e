/*
 * Places a part of the mirrored tile in a grid fine enough for the picture asked for, and keeps
 * counters for only the cells that part shows. Text becomes a TileRegion, PlaceDeepRegion turns
 * that into pixels of a finer tile, and CheckDeepRegion must accept the result before a RegionGrid
 * or RegionCounts is built on it. RegionGrid folds the pixel rectangle into one span of indices
 * per axis, and cells and picture pixels alike find their counters through those spans.
 */
#include "deep/deep_region.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mosaikon {

namespace {

// Coordinates typed as decimals (0.3) land a hair off the pixel edge they name: within this
// many pixels they are taken as on it.
constexpr double kEdgeSnap = 1e-6;

// The indices of two spans [first, end) along an axis, of which one may be empty: when both
// have indices they share one, the one where the tile's halves meet.
RegionSpan Joined(std::uint32_t first0, std::uint32_t end0, std::uint32_t first1,
                  std::uint32_t end1) {
    if (end0 <= first0) {
        return RegionSpan{first1, end1 - first1};
    }
    if (end1 <= first1) {
        return RegionSpan{first0, end0 - first0};
    }
    const std::uint32_t first = std::min(first0, first1);
    return RegionSpan{first, std::max(end0, end1) - first};
}

// Tile columns [c0, c1): the right half shows x index c - M, the left half M - 1 - c.
RegionSpan ColumnSpan(std::uint32_t m, std::uint32_t c0, std::uint32_t c1) {
    // With M = 8, columns [6, 11) give the right half indices [0, 3) and the left half [0, 2),
    // joined to [0, 3). Clamping to M makes the span of an untouched half empty.
    const std::uint32_t rightFirst = std::max(c0, m) - m;
    const std::uint32_t rightEnd = std::max(c1, m) - m;
    const std::uint32_t leftFirst = m - std::min(c1, m);
    const std::uint32_t leftEnd = m - std::min(c0, m);
    return Joined(rightFirst, rightEnd, leftFirst, leftEnd);
}

// Tile rows [r0, r1): the upper half shows y index r, the lower half 2M - 1 - r.
RegionSpan RowSpan(std::uint32_t m, std::uint32_t r0, std::uint32_t r1) {
    // With M = 8, rows [6, 11) give [6, 8) above and [5, 8) below, joined to [5, 8). An r1 beyond
    // 2M would wrap around here, so the rectangle must lie in the tile.
    const std::uint32_t lowerFirst = 2 * m - std::max(r1, m);
    const std::uint32_t lowerEnd = 2 * m - std::max(r0, m);
    return Joined(std::min(r0, m), std::min(r1, m), lowerFirst, lowerEnd);
}

bool ReadCoordinate(std::string_view text, double& value) {
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The number must use up the whole text, and the finite test turns away "inf" and "nan", which
    // from_chars accepts.
    return error == std::errc() && stop == end && std::isfinite(value);
}

// The first pixel of a picture `length` pixels long that starts at `at` of a side of `side`
// pixels, moved in when it would reach past the side.
std::uint32_t FirstPixel(double at, std::uint64_t side, std::uint32_t length) {
    double p = at * static_cast<double>(side);
    // For example 0.29 * 100 comes out just under 29, and the floor below would give pixel 28
    // without this.
    if (std::abs(p - std::round(p)) < kEdgeSnap) {
        p = std::round(p);
    }
    const std::uint64_t first = static_cast<std::uint64_t>(std::max(0.0, std::floor(p)));
    // The subtraction needs a side at least as long as the picture, which PlaceDeepRegion's least
    // number of cells provides.
    return static_cast<std::uint32_t>(std::min(first, side - length));
}

}  // namespace

std::optional<TileRegion> ReadTileRegion(std::string_view text, std::string& why) {
    double values[4] = {};
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        // The fourth number takes all the remaining text, so a fifth one leaves a comma in it and
        // is refused.
        const std::size_t comma = k < 3 ? text.find(',', at) : text.size();
        if (comma == std::string_view::npos ||
            !ReadCoordinate(text.substr(at, comma - at), values[k])) {
            why = "a region is four numbers X0,Y0,X1,Y1 in the tile's coordinates, 0 to 1";
            return std::nullopt;
        }
        at = comma + 1;
    }
    const TileRegion region{values[0], values[1], values[2], values[3]};
    why = CheckTileRegion(region);
    if (!why.empty()) {
        return std::nullopt;
    }
    return region;
}

std::string CheckTileRegion(const TileRegion& r) {
    const auto inTile = [](double v) { return v >= 0.0 && v <= 1.0; };
    if (!inTile(r.left) || !inTile(r.top) || !inTile(r.right) || !inTile(r.bottom)) {
        return "the region's coordinates lie in the tile, 0 to 1";
    }
    // Written as negations so that a NaN, which fails every comparison, would be refused too.
    if (!(r.left < r.right) || !(r.top < r.bottom)) {
        return "the region needs X0 below X1 and Y0 below Y1";
    }
    return {};
}

DeepRegion WholeTileRegion(std::uint32_t cells) {
    return DeepRegion{cells, 0, 0, 2 * cells, 2 * cells};
}

std::string CheckDeepRegion(const DeepRegion& r) {
    if (r.cells < 1 || r.cells > kDeepMaxRegionCells) {
        return "the part of the tile is too small for a picture of " + std::to_string(r.width) +
               " x " + std::to_string(r.height) + " pixels: a region's grid has at most " +
               std::to_string(kDeepMaxRegionCells) + " cells per period";
    }
    // The sums are made in 64 bits, so a large left or top cannot wrap back into the tile.
    const std::uint64_t side = 2 * std::uint64_t{r.cells};
    if (r.width < 1 || r.height < 1 || r.left + std::uint64_t{r.width} > side ||
        r.top + std::uint64_t{r.height} > side) {
        return "the region's pixels lie outside the tile";
    }
    // The grid is built only once the rectangle is known to lie in the tile, as its spans require.
    // A whole tile of 8192 cells has 2^26 counters, just the most allowed.
    const std::uint64_t counters = RegionGrid(r).size();
    if (counters > kDeepMaxRegionCounters) {
        return "the region would count " + std::to_string(counters) + " cells; at most " +
               std::to_string(kDeepMaxRegionCounters);
    }
    return {};
}

DeepRegion DeepRegionOfTile(const TileRegion& tile, std::uint32_t width, std::uint32_t height) {
    // A part W pixels wide covers 2M * (right - left) pixels of the tile, solved here for M: 1000
    // pixels over a quarter of the tile need 1000 / 0.5 = 2000 cells. With the larger of the two
    // values, the other axis may show less than its part, from the same top-left corner.
    const double across = static_cast<double>(width) / (2.0 * (tile.right - tile.left));
    const double down = static_cast<double>(height) / (2.0 * (tile.bottom - tile.top));
    return PlaceDeepRegion(tile, std::max(across, down), width, height);
}

DeepRegion PlaceDeepRegion(const TileRegion& tile, double fineness, std::uint32_t width,
                           std::uint32_t height) {
    const double nearest = std::round(fineness);
    // Half the longer side, rounded up, so that the picture fits in the tile: 5 pixels need 3
    // cells.
    const std::uint64_t atLeast = (std::max<std::uint64_t>(width, height) + 1) / 2;
    const std::uint64_t cells =
        nearest >= 4294967295.0
            ? UINT32_MAX
            : std::max<std::uint64_t>({1, atLeast, static_cast<std::uint64_t>(nearest)});
    DeepRegion region;
    region.cells = static_cast<std::uint32_t>(cells);
    region.width = width;
    region.height = height;
    // A grid that will be refused keeps its corner at 0, since pixel positions in it may not fit
    // 32 bits.
    if (cells <= kDeepMaxRegionCells) {
        region.left = FirstPixel(tile.left, 2 * cells, width);
        region.top = FirstPixel(tile.top, 2 * cells, height);
    }
    return region;
}

RegionGrid::RegionGrid(const DeepRegion& region)
    : m_region(region),
      m_columns(ColumnSpan(region.cells, region.left, region.left + region.width)),
      m_rows(RowSpan(region.cells, region.top, region.top + region.height)) {}

std::uint64_t RegionGrid::CounterOfCell(std::uint32_t i, std::uint32_t j) const {
    const std::uint32_t x = m_columns.NumberOf(i);
    const std::uint32_t y = m_rows.NumberOf(j);
    // Cells outside get size(), one past the last counter, so a caller must compare before using
    // the result as an index.
    if (x == m_columns.count || y == m_rows.count) {
        return size();
    }
    return std::uint64_t{x} * m_rows.count + y;
}

std::uint32_t RegionGrid::ColumnNumber(std::uint32_t x) const {
    const std::uint32_t m = m_region.cells;
    const std::uint32_t c = m_region.left + x;
    // Columns M - 1 and M both show x index 0. The column must lie within the picture's width for
    // its number to be a valid one.
    return m_columns.NumberOf(c >= m ? c - m : m - 1 - c);
}

std::uint32_t RegionGrid::RowNumber(std::uint32_t y) const {
    const std::uint32_t m = m_region.cells;
    const std::uint32_t r = m_region.top + y;
    return m_rows.NumberOf(r < m ? r : 2 * m - 1 - r);
}

// The counters are sized from m_grid, so it must stay declared before m_counts.
RegionCounts::RegionCounts(const DeepRegion& region)
    : m_grid(region), m_counts(static_cast<std::size_t>(m_grid.size()), 0) {}

std::uint64_t RegionCounts::Highest() const {
    return m_counts.empty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
}

std::uint64_t RegionCounts::Lowest() const {
    return m_counts.empty() ? 0 : *std::min_element(m_counts.begin(), m_counts.end());
}

std::uint64_t RegionCounts::NonZero() const {
    return static_cast<std::uint64_t>(
        std::count_if(m_counts.begin(), m_counts.end(), [](std::uint64_t c) { return c != 0; }));
}

}  // namespace mosaikon
