// DeepCounts: the visit counts of a deep picture, N x N cells of 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mosaikon {

// Cell (x index i, y index j) is counter i * N + j, the program's order. Counts are 64-bit:
// no count can reach their limit (a job records at most 10^13 steps), so they never saturate
// and integer sums in any order give the same bits.
class DeepCounts {
  public:
    // Zeroed; throws std::bad_alloc when the memory cannot be had. A grid of a few megabytes
    // or more lies on huge pages where the system gives them: the growth adds to it all over,
    // and on small pages nearly every add would miss the address cache. Where the system
    // refuses them the grid works the same on small pages.
    explicit DeepCounts(std::uint32_t cells);
    DeepCounts(const DeepCounts& other);
    DeepCounts& operator=(const DeepCounts& other);
    DeepCounts(DeepCounts&&) noexcept = default;
    DeepCounts& operator=(DeepCounts&&) noexcept = default;
    ~DeepCounts() = default;

    std::uint32_t cells() const { return m_cells; }
    std::uint64_t size() const { return m_size; }
    std::uint64_t* data() { return m_counts.get(); }
    const std::uint64_t* data() const { return m_counts.get(); }
    std::uint64_t At(std::uint32_t x, std::uint32_t y) const {
        return m_counts[std::uint64_t{x} * m_cells + y];
    }

    std::uint64_t Highest() const;
    std::uint64_t Lowest() const;
    std::uint64_t NonZero() const;
    std::uint64_t Total() const;

    friend bool operator==(const DeepCounts& a, const DeepCounts& b);

  private:
    // Gives the pages of a grid back to the system.
    struct Release {
        std::size_t bytes = 0;
        void operator()(std::uint64_t* counts) const;
    };

    std::uint32_t m_cells;
    std::uint64_t m_size;
    std::unique_ptr<std::uint64_t[], Release> m_counts;
};

}  // namespace mosaikon
