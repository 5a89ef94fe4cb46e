#include "deep/count_spread.h"

#include <algorithm>
#include <bit>
#include <system_error>
#include <thread>

#include "records/usable_cpus.h"

namespace mosaikon {

namespace {

// Counts below this are bins of their own; above, each doubling takes kBinsPerDoubling bins.
constexpr std::uint64_t kExactBins = 4096;
constexpr std::uint64_t kExactBits = 12;
constexpr std::uint32_t kBinsPerDoubling = 2048;
constexpr std::uint32_t kBinCount = kExactBins + (64 - kExactBits) * kBinsPerDoubling;

// A pass's buckets over the range still open.
constexpr std::uint64_t kNarrowBuckets = 65536;

// Grids from this many cells are counted on every usable CPU: a pass over a print's 67 million
// cells takes a third of a second on one.
constexpr std::uint64_t kCellsForThreads = std::uint64_t{1} << 22;

// `fill(first, last, buckets)` counts the cells [first, last) into `buckets`, which start at
// zero. The cells are counted in parts, each on a thread of its own into buckets of its own,
// and the parts' buckets added: whole numbers, so the sums are the same however many parts.
template <class Fill>
void CountInParts(std::uint64_t size, std::vector<std::uint64_t>& buckets, const Fill& fill) {
    std::fill(buckets.begin(), buckets.end(), 0);
    const unsigned parts =
        size < kCellsForThreads ? 1u : std::max(1u, std::min(UsableCpuCount(), 64u));
    if (parts == 1) {
        fill(0, size, buckets);
        return;
    }
    std::vector<std::vector<std::uint64_t>> own(parts, std::vector<std::uint64_t>(buckets.size()));
    const auto first = [size, parts](unsigned p) { return size * p / parts; };
    std::vector<bool> counted(parts, false);
    {
        std::vector<std::jthread> threads;
        for (unsigned p = 1; p < parts; ++p) {
            try {
                threads.emplace_back([&, p] { fill(first(p), first(p + 1), own[p]); });
                counted[p] = true;
            } catch (const std::system_error&) {
                break;  // the system gives no more threads: the rest are counted here
            }
        }
        fill(first(0), first(1), own[0]);
        counted[0] = true;
    }
    for (unsigned p = 0; p < parts; ++p) {
        if (!counted[p]) {
            fill(first(p), first(p + 1), own[p]);
        }
        for (std::size_t b = 0; b < buckets.size(); ++b) {
            buckets[b] += own[p][b];
        }
    }
}

}  // namespace

std::uint64_t HitCellsOf(const std::uint64_t* counts, std::uint64_t size) {
    std::vector<std::uint64_t> hit(1);
    CountInParts(size, hit,
                 [counts](std::uint64_t first, std::uint64_t last, std::vector<std::uint64_t>& h) {
                     for (std::uint64_t k = first; k < last; ++k) {
                         h[0] += counts[k] != 0 ? 1 : 0;
                     }
                 });
    return hit[0];
}

std::uint64_t HitCountAtPercentile(const std::uint64_t* counts, std::uint64_t size,
                                   std::uint64_t hit, std::uint64_t highest,
                                   std::uint32_t percentile) {
    if (hit == 0 || highest == 0) {
        return 0;
    }
    // (hit - 1) * 100000 stays below 2^64 for any grid that fits in memory.
    const std::uint64_t rank =
        (hit - 1) * std::min(percentile, kWholePercentile) / kWholePercentile;
    std::uint64_t low = 1;
    std::uint64_t high = highest;  // the count sought lies in [low, high]
    std::uint64_t below = 0;       // hit cells of counts below low
    std::vector<std::uint64_t> buckets(kNarrowBuckets);
    while (low < high) {
        const std::uint64_t span = high - low;  // the range holds span + 1 counts
        const std::uint64_t width = span / kNarrowBuckets + 1;
        CountInParts(size, buckets,
                     [=](std::uint64_t first, std::uint64_t last, std::vector<std::uint64_t>& b) {
                         for (std::uint64_t k = first; k < last; ++k) {
                             const std::uint64_t c = counts[k];
                             if (c >= low && c <= high) {
                                 ++b[(c - low) / width];
                             }
                         }
                     });
        std::uint64_t b = 0;
        while (below + buckets[b] <= rank) {
            below += buckets[b];
            ++b;
        }
        low += b * width;
        high = std::min(high, low + (width - 1));
    }
    return low;
}

std::uint32_t CountRanks::BinOf(std::uint64_t count) {
    if (count < kExactBins) {
        return static_cast<std::uint32_t>(count);
    }
    const std::uint64_t bits = std::bit_width(count);        // 13 to 64
    const std::uint64_t top = count >> (bits - kExactBits);  // 2048 to 4095
    return static_cast<std::uint32_t>(kExactBins + (bits - kExactBits - 1) * kBinsPerDoubling +
                                      (top - kBinsPerDoubling));
}

CountRanks::CountRanks(const std::uint64_t* counts, std::uint64_t size)
    : m_below(std::size_t{kBinCount} + 1, 0) {
    CountInParts(size, m_below,
                 [counts](std::uint64_t first, std::uint64_t last, std::vector<std::uint64_t>& b) {
                     for (std::uint64_t k = first; k < last; ++k) {
                         if (counts[k] != 0) {
                             ++b[BinOf(counts[k]) + 1];
                         }
                     }
                 });
    for (std::size_t b = 1; b < m_below.size(); ++b) {
        m_below[b] += m_below[b - 1];
    }
}

std::uint64_t CountRanks::TwiceMiddleRank(std::uint64_t count) const {
    if (count == 0 || m_below.empty()) {
        return 0;
    }
    const std::uint32_t bin = BinOf(count);
    return m_below[bin] + m_below[bin + 1];
}

}  // namespace mosaikon
