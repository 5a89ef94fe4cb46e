#include "records/deep_counts.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

namespace mosaikon {

namespace {

// The size of a huge page on the processors the program runs on, and the alignment the grid
// needs for the system to back it with them.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t SmallPage() {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// The bytes a grid of `size` counters maps: whole huge pages from one huge page on, whole
// small pages below.
std::size_t MappedBytes(std::uint64_t size) {
    if (size > SIZE_MAX / sizeof(std::uint64_t) - kHugePage) {
        throw std::bad_alloc();
    }
    const std::size_t bytes = static_cast<std::size_t>(size) * sizeof(std::uint64_t);
    return RoundUp(bytes, bytes >= kHugePage ? kHugePage : SmallPage());
}

// `bytes` of fresh anonymous memory, which the system gives zeroed. Memory of whole huge pages
// starts on a huge page boundary: the room for the alignment is mapped too and given back.
std::uint64_t* MapZeroed(std::size_t bytes) {
    const std::size_t slack = bytes >= kHugePage ? kHugePage : 0;
    void* const mapped =
        mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const first = static_cast<char*>(mapped);
    if (slack == 0) {
        return reinterpret_cast<std::uint64_t*>(first);
    }
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(first);
    const std::size_t head = RoundUp(at, kHugePage) - at;
    char* const aligned = first + head;
    if (head > 0) {
        munmap(first, head);
    }
    if (head < slack) {
        munmap(aligned + bytes, slack - head);
    }
    // Advice only: a system without huge pages refuses it, and the grid stays on small pages.
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return reinterpret_cast<std::uint64_t*>(aligned);
}

}  // namespace

void DeepCounts::Release::operator()(std::uint64_t* counts) const {
    munmap(counts, bytes);
}

DeepCounts::DeepCounts(std::uint32_t cells)
    : m_cells(cells), m_size(std::uint64_t{cells} * cells), m_counts(nullptr, Release{0}) {
    if (m_size > 0) {
        const std::size_t bytes = MappedBytes(m_size);
        m_counts = std::unique_ptr<std::uint64_t[], Release>(MapZeroed(bytes), Release{bytes});
    }
}

DeepCounts::DeepCounts(const DeepCounts& other) : DeepCounts(other.m_cells) {
    if (m_size > 0) {
        std::memcpy(data(), other.data(), m_size * sizeof(std::uint64_t));
    }
}

DeepCounts& DeepCounts::operator=(const DeepCounts& other) {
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
