/*
 * Builds, copies, compares and summarises a square grid of 64-bit counters held in zeroed pages.
 * The summaries keep no running figures: each call scans the whole grid. A grid of 0 cells has no
 * memory behind it, so the code tests for size 0 before it copies, compares or dereferences.
 */
#include "records/deep_counts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>

namespace mosaikon {

namespace {

std::size_t BytesOf(std::uint64_t size) {
    // Checked before multiplying, since a wrapped byte count would map too little memory for the
    // cells.
    if (size > SIZE_MAX / sizeof(std::uint64_t)) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(size) * sizeof(std::uint64_t);
}

}  // namespace

DeepCounts::DeepCounts(std::uint32_t cells)
    : m_cells(cells), m_size(std::uint64_t{cells} * cells), m_pages(BytesOf(m_size)) {}

DeepCounts::DeepCounts(const DeepCounts& other) : DeepCounts(other.m_cells) {
    if (m_size > 0) {
        std::memcpy(data(), other.data(), m_size * sizeof(std::uint64_t));
    }
}

DeepCounts& DeepCounts::operator=(const DeepCounts& other) {
    // The copy is completed before it is moved in, so a failed allocation leaves this grid as it
    // was.
    if (this != &other) {
        *this = DeepCounts(other);
    }
    return *this;
}

bool operator==(const DeepCounts& a, const DeepCounts& b) {
    return a.m_cells == b.m_cells &&
           (a.m_size == 0 ||
            std::memcmp(a.data(), b.data(), a.m_size * sizeof(std::uint64_t)) == 0);
}

std::uint64_t DeepCounts::Highest() const {
    return m_size == 0 ? 0 : *std::max_element(data(), data() + m_size);
}

std::uint64_t DeepCounts::Lowest() const {
    return m_size == 0 ? 0 : *std::min_element(data(), data() + m_size);
}

std::uint64_t DeepCounts::NonZero() const {
    return static_cast<std::uint64_t>(
        std::count_if(data(), data() + m_size, [](std::uint64_t c) { return c != 0; }));
}

std::uint64_t DeepCounts::Total() const {
    return std::accumulate(data(), data() + m_size, std::uint64_t{0});
}

}  // namespace mosaikon
