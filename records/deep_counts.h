// DeepCounts: the visit counts of a deep picture, N x N cells of 64 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace mosaikon {

// Cell (x index i, y index j) is counter i * N + j, the program's order. Counts are 64-bit:
// no count can reach their limit (a job records at most 10^13 steps), so they never saturate
// and integer sums in any order give the same bits.
class DeepCounts {
  public:
    // Zeroed; throws std::bad_alloc when the memory cannot be had.
    explicit DeepCounts(std::uint32_t cells);

    std::uint32_t cells() const { return m_cells; }
    std::uint64_t size() const { return m_counts.size(); }
    std::uint64_t* data() { return m_counts.data(); }
    const std::uint64_t* data() const { return m_counts.data(); }
    std::uint64_t At(std::uint32_t x, std::uint32_t y) const {
        return m_counts[std::uint64_t{x} * m_cells + y];
    }

    std::uint64_t Highest() const;
    std::uint64_t Lowest() const;
    std::uint64_t NonZero() const;
    std::uint64_t Total() const;

    friend bool operator==(const DeepCounts&, const DeepCounts&) = default;

  private:
    std::uint32_t m_cells;
    std::vector<std::uint64_t> m_counts;
};

}  // namespace mosaikon
