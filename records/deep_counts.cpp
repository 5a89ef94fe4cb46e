#include "records/deep_counts.h"

#include <algorithm>
#include <numeric>

namespace mosaikon {

DeepCounts::DeepCounts(std::uint32_t cells)
    : m_cells(cells), m_counts(std::uint64_t{cells} * cells, 0) {}

std::uint64_t DeepCounts::Highest() const {
    return m_counts.empty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
}

std::uint64_t DeepCounts::Lowest() const {
    return m_counts.empty() ? 0 : *std::min_element(m_counts.begin(), m_counts.end());
}

std::uint64_t DeepCounts::NonZero() const {
    return static_cast<std::uint64_t>(
        std::count_if(m_counts.begin(), m_counts.end(), [](std::uint64_t c) { return c != 0; }));
}

std::uint64_t DeepCounts::Total() const {
    return std::accumulate(m_counts.begin(), m_counts.end(), std::uint64_t{0});
}

}  // namespace mosaikon
