#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "deep/count_spread.h"
#include "deep/deep_tone.h"

namespace mosaikon {
namespace {

// The hit cell of rank floor((hit - 1) p / 100000), from a sorted copy.
std::uint64_t SortedPercentile(std::vector<std::uint64_t> counts, std::uint32_t percentile) {
    std::erase(counts, 0u);
    std::sort(counts.begin(), counts.end());
    if (counts.empty()) {
        return 0;
    }
    return counts[(counts.size() - 1) * percentile / kWholePercentile];
}

// Counts of every spread a picture has: a few cells, ties, huge counts past 2^40 whose ranges
// take several passes to narrow, single visits, empty cells.
std::vector<std::vector<std::uint64_t>> Spreads() {
    std::mt19937_64 random(29);
    std::vector<std::vector<std::uint64_t>> spreads = {
        {}, {0, 0, 0}, {5}, {0, 7, 7, 7, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 1ull << 50, 3}};
    std::vector<std::uint64_t> wide(5000);
    for (std::uint64_t& c : wide) {
        const std::uint64_t r = random();
        c = r % 7 == 0 ? 0 : (r >> 20) % (1ull << (r % 44));
    }
    spreads.push_back(wide);
    std::vector<std::uint64_t> veil(20000);
    for (std::uint64_t& c : veil) {
        c = random() % 3 + (random() % 100 == 0 ? 1'000'000'000'000 + random() % 1000 : 0);
    }
    spreads.push_back(veil);
    return spreads;
}

TEST(CountSpread, PercentilesAreTheSortedHitCellsRanks) {
    for (const std::vector<std::uint64_t>& counts : Spreads()) {
        const std::uint64_t highest =
            counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        const std::uint64_t hit = HitCellsOf(counts.data(), counts.size());
        for (const std::uint32_t p : {0u, 1u, 1000u, 2500u, 50000u, 99500u, 99999u, 100000u}) {
            EXPECT_EQ(HitCountAtPercentile(counts.data(), counts.size(), hit, highest, p),
                      SortedPercentile(counts, p))
                << counts.size() << " cells at " << p;
        }
    }
}

// A print's grid is counted in parts on every usable CPU: the parts' sums are the whole's, so the
// percentiles, the hit cells and the ranks are those of the sorted counts still.
TEST(CountSpread, AGridCountedInPartsGivesTheSortedRanks) {
    std::mt19937_64 random(31);
    std::vector<std::uint64_t> counts(std::size_t{1} << 22 | 12345);
    for (std::uint64_t& c : counts) {
        const std::uint64_t r = random();
        c = r % 5 == 0 ? 0 : r % 97 == 0 ? (r >> 24) % (1ull << 41) : (r >> 8) % 300;
    }
    const std::uint64_t highest = *std::max_element(counts.begin(), counts.end());
    const std::uint64_t hit = HitCellsOf(counts.data(), counts.size());
    EXPECT_EQ(hit, counts.size() -
                       static_cast<std::uint64_t>(std::count(counts.begin(), counts.end(), 0u)));
    for (const std::uint32_t p : {0u, 1000u, 99500u, 100000u}) {
        EXPECT_EQ(HitCountAtPercentile(counts.data(), counts.size(), hit, highest, p),
                  SortedPercentile(counts, p))
            << p;
    }
    const CountRanks ranks(counts.data(), counts.size());
    for (const std::uint64_t c : {1u, 7u, 299u}) {
        const auto below = static_cast<std::uint64_t>(
            std::count_if(counts.begin(), counts.end(), [c](auto v) { return v != 0 && v < c; }));
        const auto upTo = static_cast<std::uint64_t>(
            std::count_if(counts.begin(), counts.end(), [c](auto v) { return v != 0 && v <= c; }));
        EXPECT_EQ(ranks.TwiceMiddleRank(c), below + upTo) << c;
    }
}

// A bin's middle rank lies between the hit cells below its counts and those up to them, and
// the ranks keep the counts' order.
TEST(CountSpread, RanksKeepTheCountsOrder) {
    for (const std::vector<std::uint64_t>& counts : Spreads()) {
        const CountRanks ranks(counts.data(), counts.size());
        std::vector<std::uint64_t> sorted = counts;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            const std::uint64_t c = sorted[k];
            if (c == 0) {
                EXPECT_EQ(ranks.TwiceMiddleRank(c), 0u);
                continue;
            }
            const auto below = static_cast<std::uint64_t>(std::count_if(
                counts.begin(), counts.end(), [c](auto v) { return v != 0 && v < c; }));
            const auto upTo = static_cast<std::uint64_t>(std::count_if(
                counts.begin(), counts.end(), [c](auto v) { return v != 0 && v <= c; }));
            if (c < 4096) {
                EXPECT_EQ(ranks.TwiceMiddleRank(c), below + upTo) << c;
            }
            if (k > 0) {
                EXPECT_LE(ranks.TwiceMiddleRank(sorted[k - 1]), ranks.TwiceMiddleRank(c));
            }
        }
    }
    EXPECT_LT(CountRanks::BinOf(4095), CountRanks::BinOf(4096));
    EXPECT_LT(CountRanks::BinOf(~0ull), 4096u + 52u * 2048u);
}

TEST(ToneRangeNames, AreAutoMaxOrTwoPercentiles) {
    EXPECT_EQ(ToneRangeNamed("max"), ToneRange{});
    EXPECT_EQ(ToneRangeNamed("auto"), kAutoRange);
    EXPECT_EQ(ToneRangeNamed("0.5:99.5"), (ToneRange{ToneRange::Kind::Percentiles, 500, 99500}));
    EXPECT_EQ(ToneRangeNamed("0:100"), (ToneRange{ToneRange::Kind::Percentiles, 0, 100000}));
    EXPECT_EQ(ToneRangeNamed("2.125:98"), (ToneRange{ToneRange::Kind::Percentiles, 2125, 98000}));
    for (const char* bad : {"", "Max", "5", "5:5", "6:5", "1:101", "-1:50", "1.:50", ".5:50",
                            "1.2345:50", "1:50:60", "a:b", "1,5:50", " 1:50"}) {
        EXPECT_EQ(ToneRangeNamed(bad), std::nullopt) << bad;
    }
    for (const char* text : {"max", "auto", "0.5:99.5", "0:100", "2.125:98", "1:99.999"}) {
        EXPECT_EQ(NameOfToneRange(*ToneRangeNamed(text)), text);
    }
}

DeepCounts Grid(const std::vector<std::uint64_t>& values) {
    std::uint32_t cells = 1;
    while (std::uint64_t{cells} * cells < values.size()) {
        ++cells;
    }
    DeepCounts counts(std::max(cells, 1u));
    std::copy(values.begin(), values.end(), counts.data());
    return counts;
}

// 10000 cells: 9900 a veil of counts 1 to 100, 100 hot cells of 10^6 to 10^8.
DeepCounts VeilAndHotCells() {
    std::vector<std::uint64_t> values(10000);
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = k < 9900 ? k % 100 + 1 : 1'000'000 * (k - 9899);
    }
    return Grid(values);
}

ToneSettings Settings(Tone tone, ToneRange range, double gamma = 1.0) {
    ToneSettings settings{tone, gamma};
    settings.range = range;
    return settings;
}

// Max is the rule pictures always had: log(1 + c) / log(1 + highest), c / highest.
TEST(ToneExposure, MaxIsTheHighestCountsRule) {
    const DeepCounts counts = VeilAndHotCells();
    for (const Tone tone : {Tone::Log, Tone::Linear}) {
        const DeepTone max(counts, Settings(tone, ToneRange{}), PaletteTable{});
        const DeepTone extremes(counts.Lowest(), counts.Highest(), ToneSettings{tone, 1.0},
                                PaletteTable{});
        for (std::uint64_t c : {1ull, 50ull, 100ull, 1'000'000ull, 100'000'000ull}) {
            EXPECT_EQ(max.ShareOf(c), extremes.ShareOf(c));
            EXPECT_EQ(max.PlaceOf(c), extremes.PlaceOf(c));
        }
        EXPECT_EQ(max.ShareOf(counts.Highest()), 1.0);
    }
}

// Auto and percentiles put black and white at the hit cells' percentile counts: the veil,
// dark under Max, spans the ramp; what lies past white is folded under the ramp's top in
// order, the highest count on it, nothing clipped.
TEST(ToneExposure, PercentilesSpanTheVeilAndShoulderTheHotCells) {
    const DeepCounts counts = VeilAndHotCells();
    const ToneRange tenNinety{ToneRange::Kind::Percentiles, 10000, 90000};
    for (const Tone tone : {Tone::Log, Tone::Linear}) {
        const DeepTone tone1090(counts, Settings(tone, tenNinety), PaletteTable{});
        EXPECT_EQ(tone1090.BlackCount(),
                  SortedPercentile({counts.data(), counts.data() + 10000}, 10000));
        EXPECT_EQ(tone1090.WhiteCount(),
                  SortedPercentile({counts.data(), counts.data() + 10000}, 90000));
        EXPECT_EQ(tone1090.ShareOf(1), 0.0);
        EXPECT_EQ(tone1090.ShareOf(tone1090.BlackCount()), 0.0);
        EXPECT_EQ(tone1090.ShareOf(counts.Highest()), 1.0);
        double last = 0.0;
        for (std::uint64_t c = tone1090.BlackCount(); c <= 100; ++c) {
            EXPECT_GE(tone1090.ShareOf(c), last);
            last = tone1090.ShareOf(c);
        }
        EXPECT_LT(tone1090.ShareOf(tone1090.WhiteCount()), 1.0);  // the shoulder starts below
        EXPECT_GT(tone1090.ShareOf(tone1090.WhiteCount()), kToneShoulder);
        for (std::uint64_t k = 1; k < 100; ++k) {
            EXPECT_LT(tone1090.ShareOf(1'000'000 * k), tone1090.ShareOf(1'000'000 * (k + 1)));
        }
        const DeepTone max(counts, Settings(tone, ToneRange{}), PaletteTable{});
        EXPECT_LT(max.ShareOf(100), 0.3);  // the veil, dark by its hottest cell
        EXPECT_GT(tone1090.ShareOf(90), 0.75);
    }
    const DeepTone automatic(counts, Settings(Tone::Log, kAutoRange), PaletteTable{});
    // Ranks 99 and 9949 of the 10000 hit cells: the veil's count 2, the 50th hot cell.
    EXPECT_EQ(automatic.BlackCount(), 2u);
    EXPECT_EQ(automatic.WhiteCount(), 50'000'000u);
    // A sparse veil under a few very hot cells: the log tone's white stays up the logarithm.
    std::vector<std::uint64_t> sparse(10000, 1);
    sparse[0] = 1'000'000'000;
    const DeepTone floored(Grid(sparse), Settings(Tone::Log, kAutoRange), PaletteTable{});
    EXPECT_EQ(floored.WhiteCount(), 1'995'261u);  // (1 + 10^9)^0.7 - 1, rounded down
}

// The same counts give the same bytes however they are held: a grid, a region's counters, or
// its points given back.
TEST(ToneExposure, TheSameCountsGiveTheSamePlaces) {
    const DeepCounts counts = VeilAndHotCells();
    for (const ToneSettings& settings :
         {Settings(Tone::Log, kAutoRange), Settings(Tone::Linear, kAutoRange, 2.2),
          Settings(Tone::EqHist, ToneRange{})}) {
        const DeepTone grid(counts, settings, PaletteTable{});
        const DeepTone data(counts.data(), counts.size(), settings, PaletteTable{});
        const DeepTone given(counts.data(), counts.size(), settings, PaletteTable{}, grid.Points());
        for (std::uint64_t c : {0ull, 1ull, 37ull, 100ull, 5'000'000ull, 100'000'000ull}) {
            EXPECT_EQ(grid.PlaceOf(c), data.PlaceOf(c));
            EXPECT_EQ(grid.PlaceOf(c), given.PlaceOf(c));
        }
    }
}

// Histogram equalisation: each count's share is its middle rank among the hit cells, so the
// veil's 99 % of the cells take 99 % of the ramp and the hot cells the rest.
TEST(ToneExposure, EqHistSharesAreRanks) {
    const DeepCounts counts = VeilAndHotCells();
    const DeepTone eq(counts, Settings(Tone::EqHist, ToneRange{}), PaletteTable{});
    EXPECT_EQ(eq.ShareOf(1), 0.0);
    EXPECT_EQ(eq.ShareOf(counts.Highest()), 1.0);
    EXPECT_NEAR(eq.ShareOf(50), 0.495, 0.01);
    EXPECT_NEAR(eq.ShareOf(100), 0.99, 0.01);
    EXPECT_EQ(eq.PlaceOf(0), 0u);
    const std::vector<std::uint64_t> same(100, 7);
    const DeepTone flat(Grid(same), Settings(Tone::EqHist, ToneRange{}), PaletteTable{});
    EXPECT_EQ(flat.ShareOf(7), 1.0);
}

// Counts of one value, or one hit cell: white above black, nothing divided by nothing.
TEST(ToneExposure, FlatCountsStayOnTheRamp) {
    for (const std::vector<std::uint64_t>& values :
         {std::vector<std::uint64_t>{0, 0, 1, 0}, std::vector<std::uint64_t>(16, 9),
          std::vector<std::uint64_t>{0, 3}}) {
        for (const Tone tone : {Tone::Log, Tone::Linear}) {
            const DeepCounts counts = Grid(values);
            const DeepTone t(counts, Settings(tone, kAutoRange), PaletteTable{});
            EXPECT_LT(t.BlackCount(), t.WhiteCount());
            EXPECT_EQ(t.ShareOf(counts.Highest()), 1.0);
        }
    }
}

}  // namespace
}  // namespace mosaikon
