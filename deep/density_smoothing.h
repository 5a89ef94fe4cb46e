// Density smoothing: the sparse cells of a deep picture spread into soft veils, the dense ones
// left exactly as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/deep_counts.h"

namespace mosaikon {

// A cell counted `c` times, 1 <= c < keep, spreads its count over a disc of radius
// radius / sqrt(c) cells: the fewer its visits, the wider and fainter its veil, as a flame
// renderer's density estimation spreads its samples. A cell counted `keep` times or more holds
// its own count exactly and takes nothing from its neighbours.
struct SmoothingSettings {
    std::uint32_t radius = 6;
    std::uint64_t keep = 32;

    friend bool operator==(const SmoothingSettings&, const SmoothingSettings&) = default;
};
inline constexpr std::uint32_t kMinSmoothRadius = 1;
inline constexpr std::uint32_t kMaxSmoothRadius = 8;
inline constexpr std::uint64_t kMinSmoothKeep = 2;
inline constexpr std::uint64_t kMaxSmoothKeep = 65536;

// Empty when the settings can be used, else why not.
std::string CheckSmoothing(const SmoothingSettings& settings);

// Densities are counts in fixed point: kDensityOne units to a visit.
inline constexpr unsigned kDensityFractionBits = 16;
inline constexpr std::uint64_t kDensityOne = std::uint64_t{1} << kDensityFractionBits;

// The smoothed densities of a grid, x index first as its counts.
class DensityGrid {
  public:
    explicit DensityGrid(std::uint32_t cells) : m_units(cells) {}

    std::uint32_t cells() const { return m_units.cells(); }
    // The densities as a grid of 64-bit cells, laid out as counts are.
    const DeepCounts& Units() const { return m_units; }
    std::uint64_t At(std::uint32_t x, std::uint32_t y) const { return m_units.At(x, y); }
    const std::uint64_t* data() const { return m_units.data(); }
    std::uint64_t* data() { return m_units.data(); }

  private:
    DeepCounts m_units;
};

// The weights a cell counted `count` times gives the cells around it, in units of
// kDensityOne summing to exactly kDensityOne: (2 * reach + 1)^2 of them, row by row, the cell
// itself in the middle. A biweight (1 - d^2 / r^2)^2 on the disc of radius r, written with
// IEEE basic operations only, so that every machine weighs alike.
struct SpreadKernel {
    std::int32_t reach = 0;
    std::vector<std::uint32_t> weights;
};
SpreadKernel SpreadKernelOf(std::uint64_t count, const SmoothingSettings& settings);

// The grid's densities: what each sparse cell spreads around the torus of one period (the
// grid is one period of the quilt, so its edges meet), summed in integers so that the
// result is the same for any threads; every dense cell's own count, exactly. Throws
// std::bad_alloc when the memory cannot be had.
DensityGrid SmoothCounts(const DeepCounts& counts, const SmoothingSettings& settings,
                         unsigned threads);

}  // namespace mosaikon
