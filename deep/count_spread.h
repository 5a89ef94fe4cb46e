// How a picture's hit cells spread over their counts: exact percentiles and ranks, in integers.
#pragma once

#include <cstdint>
#include <vector>

namespace mosaikon {

// Percentiles are told in thousandths of a percent: 100000 is the highest hit count.
inline constexpr std::uint32_t kWholePercentile = 100000;

// The cells of `counts` (`size` of them) with a count of 1 or more.
std::uint64_t HitCellsOf(const std::uint64_t* counts, std::uint64_t size);

// The count of the hit cell at `percentile` (thousandths of a percent) of the hit cells, each
// of the `hit` of them ranked by its count: the one of rank floor((hit - 1) percentile /
// 100000) from 0. Found by narrowing a range of counts pass by pass, so it is exact and the
// same for counts however they were grown; 0 when no cell is hit.
std::uint64_t HitCountAtPercentile(const std::uint64_t* counts, std::uint64_t size,
                                   std::uint64_t hit, std::uint64_t highest,
                                   std::uint32_t percentile);

// The hit cells' ranks by count, for a histogram equalisation: the counts fall into bins, each
// count below 4096 a bin of its own, above that 2048 bins to every doubling (a bin spans at
// most 1/2048 of its counts), and a count's rank is the middle of its bin among the hit cells.
class CountRanks {
  public:
    CountRanks() = default;
    CountRanks(const std::uint64_t* counts, std::uint64_t size);

    // Twice the middle rank of `count`'s bin: twice the hit cells of the bins below, plus
    // those of its own; 0 for an empty cell.
    std::uint64_t TwiceMiddleRank(std::uint64_t count) const;

    static std::uint32_t BinOf(std::uint64_t count);

  private:
    // Hit cells in the bins below each bin.
    std::vector<std::uint64_t> m_below;
};

}  // namespace mosaikon
