// DeepCounts: the visit counts of a deep picture, N x N cells of 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "records/zeroed_pages.h"

namespace mosaikon {

// Cell (x index i, y index j) is counter i * N + j, the program's order. Counts are 64-bit:
// no count can reach their limit (a job records at most 10^13 steps), so they never saturate
// and integer sums in any order give the same bits.
class DeepCounts {
  public:
    // Zeroed, on huge pages where the system gives them (ZeroedPages); throws std::bad_alloc
    // when the memory cannot be had.
    explicit DeepCounts(std::uint32_t cells);
    DeepCounts(const DeepCounts& other);
    DeepCounts& operator=(const DeepCounts& other);
    DeepCounts(DeepCounts&&) noexcept = default;
    DeepCounts& operator=(DeepCounts&&) noexcept = default;
    ~DeepCounts() = default;

    std::uint32_t cells() const { return m_cells; }
    std::uint64_t size() const { return m_size; }
    std::uint64_t* data() { return static_cast<std::uint64_t*>(m_pages.data()); }
    const std::uint64_t* data() const { return static_cast<const std::uint64_t*>(m_pages.data()); }
    std::uint64_t At(std::uint32_t x, std::uint32_t y) const {
        return data()[std::uint64_t{x} * m_cells + y];
    }

    std::uint64_t Highest() const;
    std::uint64_t Lowest() const;
    std::uint64_t NonZero() const;
    std::uint64_t Total() const;

    friend bool operator==(const DeepCounts& a, const DeepCounts& b);

  private:
    std::uint32_t m_cells;
    std::uint64_t m_size;
    ZeroedPages m_pages;
};

}  // namespace mosaikon
