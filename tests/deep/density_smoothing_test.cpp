#include "deep/density_smoothing.h"

#include "deep/tone_places.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace mosaikon {
namespace {

// A grid of mostly sparse counts with a few dense lines, from `seed`.
DeepCounts SparseGrid(std::uint32_t cells, unsigned seed, std::uint64_t dense) {
    DeepCounts counts(cells);
    std::mt19937 random(seed);
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        const unsigned roll = random() % 10;
        counts.data()[k] = roll < 5 ? 0 : roll < 9 ? 1 + random() % 12 : dense + random() % 1000;
    }
    return counts;
}

// The smoothing as it is described, cell by cell: each sparse count added around the torus
// with its kernel, then the dense cells set to their own counts.
std::vector<std::uint64_t> ModelSmoothing(const DeepCounts& counts, const SmoothingSettings& s) {
    const std::int64_t n = counts.cells();
    std::vector<std::uint64_t> out(counts.size(), 0);
    for (std::int64_t x = 0; x < n; ++x) {
        for (std::int64_t y = 0; y < n; ++y) {
            const std::uint64_t c =
                counts.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            if (c == 0 || c >= s.keep) {
                continue;
            }
            const SpreadKernel k = SpreadKernelOf(c, s);
            const std::int64_t side = 2 * k.reach + 1;
            for (std::int64_t dx = -k.reach; dx <= k.reach; ++dx) {
                for (std::int64_t dy = -k.reach; dy <= k.reach; ++dy) {
                    const std::int64_t ox = ((x + dx) % n + n) % n;
                    const std::int64_t oy = ((y + dy) % n + n) % n;
                    out[static_cast<std::size_t>(ox * n + oy)] +=
                        c *
                        k.weights[static_cast<std::size_t>((dx + k.reach) * side + dy + k.reach)];
                }
            }
        }
    }
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        if (counts.data()[k] >= s.keep) {
            out[k] = counts.data()[k] * kDensityOne;
        }
    }
    return out;
}

TEST(DensitySmoothing, EachKernelKeepsItsVisitAndIsSymmetric) {
    for (const std::uint32_t radius : {1u, 2u, 4u, 8u}) {
        for (const std::uint64_t count : {1u, 2u, 3u, 5u, 16u, 31u, 200u}) {
            const SmoothingSettings s{radius, 256};
            const SpreadKernel k = SpreadKernelOf(count, s);
            const double r = radius / std::sqrt(static_cast<double>(count));
            EXPECT_EQ(k.reach, static_cast<std::int32_t>(std::floor(r))) << radius << ' ' << count;
            std::uint64_t sum = 0;
            const std::size_t side = static_cast<std::size_t>(2 * k.reach + 1);
            ASSERT_EQ(k.weights.size(), side * side);
            for (std::size_t i = 0; i < side; ++i) {
                for (std::size_t j = 0; j < side; ++j) {
                    const std::uint32_t w = k.weights[i * side + j];
                    sum += w;
                    EXPECT_EQ(w, k.weights[j * side + i]);
                    EXPECT_EQ(w, k.weights[(side - 1 - i) * side + j]);
                    // Nearer the middle weighs at least as much.
                    if (i < side / 2) {
                        EXPECT_LE(w, k.weights[(i + 1) * side + j]);
                    }
                }
            }
            EXPECT_EQ(sum, kDensityOne) << radius << ' ' << count;
        }
    }
    // A count past 4 radius^2 spreads nowhere: its weight is its own.
    const SpreadKernel self = SpreadKernelOf(65, SmoothingSettings{4, 100});
    EXPECT_EQ(self.reach, 0);
    EXPECT_EQ(self.weights, std::vector<std::uint32_t>{static_cast<std::uint32_t>(kDensityOne)});
}

TEST(DensitySmoothing, MatchesTheCellByCellModelForAnyThreads) {
    struct Case {
        std::uint32_t cells;
        SmoothingSettings settings;
    };
    // Grids smaller than a kernel wrap it onto itself.
    const Case cases[] = {{64, {4, 32}}, {37, {8, 16}}, {5, {8, 64}}, {20, {1, 2}}, {9, {3, 7}}};
    for (const Case& c : cases) {
        const DeepCounts counts = SparseGrid(c.cells, c.cells, c.settings.keep);
        const std::vector<std::uint64_t> model = ModelSmoothing(counts, c.settings);
        for (const unsigned threads : {1u, 2u, 3u, 7u, 64u}) {
            const DensityGrid smoothed = SmoothCounts(counts, c.settings, threads);
            const std::vector<std::uint64_t> got(smoothed.data(), smoothed.data() + counts.size());
            EXPECT_EQ(got, model) << c.cells << " cells, " << threads << " threads";
        }
    }
}

TEST(DensitySmoothing, DenseCellsStayExactlyAndSparseVisitsAreKept) {
    const SmoothingSettings s{4, 32};
    DeepCounts counts(48);
    // Sparse cells in one corner, all within the wrap of the grid's edges, none near the
    // dense block in the middle.
    counts.data()[0] = 1;
    counts.data()[47] = 3;
    counts.data()[47 * 48 + 47] = 2;
    std::uint64_t sparse = 6;
    for (std::uint32_t x = 22; x < 26; ++x) {
        for (std::uint32_t y = 22; y < 26; ++y) {
            counts.data()[std::uint64_t{x} * 48 + y] = 1000 + x * y;
        }
    }
    // One sparse cell beside the block: what it spreads onto the block is not taken.
    counts.data()[21 * 48 + 22] = 1;
    const DensityGrid d = SmoothCounts(counts, s, 4);
    std::uint64_t cornerTotal = 0;
    for (std::uint32_t x = 0; x < 48; ++x) {
        for (std::uint32_t y = 0; y < 48; ++y) {
            const std::uint64_t c = counts.At(x, y);
            if (c >= s.keep) {
                EXPECT_EQ(d.At(x, y), c * kDensityOne) << x << ',' << y;
            }
            const bool nearCorner = (x < 8 || x > 40) && (y < 8 || y > 40);
            if (nearCorner) {
                cornerTotal += d.At(x, y);
            }
        }
    }
    EXPECT_EQ(cornerTotal, sparse * kDensityOne);
    // The corner's visit reached across both edges.
    EXPECT_GT(d.At(47, 47), 0u);
    EXPECT_GT(d.At(1, 47), 0u);
    EXPECT_GT(d.At(47, 1), 0u);
}

TEST(DensitySmoothing, RefusesSettingsOutsideTheirBounds) {
    EXPECT_TRUE(CheckSmoothing({}).empty());
    EXPECT_TRUE(CheckSmoothing({kMaxSmoothRadius, kMaxSmoothKeep}).empty());
    EXPECT_FALSE(CheckSmoothing({0, 32}).empty());
    EXPECT_FALSE(CheckSmoothing({kMaxSmoothRadius + 1, 32}).empty());
    EXPECT_FALSE(CheckSmoothing({4, 1}).empty());
    EXPECT_FALSE(CheckSmoothing({4, kMaxSmoothKeep + 1}).empty());
}

// A density's place on the tone's ramp: a whole count's own, between two counts between theirs,
// below a visit between the empty cell's and a visit's.
TEST(DensitySmoothing, DensitiesTakePlacesBetweenTheirCounts) {
    DeepCounts counts(8);
    counts.data()[0] = 100000;
    counts.data()[1] = 7;
    counts.data()[2] = 1;
    const DeepTone tone(counts, ToneSettings(Tone::Log, 1.0), PaletteTable{});
    DensityGrid densities(8);
    std::uint64_t* d = densities.data();
    d[0] = 100000 * kDensityOne;
    d[1] = 7 * kDensityOne + kDensityOne / 2;
    d[2] = kDensityOne / 4;
    d[3] = 1 * kDensityOne;
    const std::vector<RampPlace> places = TonePlaces(densities, tone);
    EXPECT_EQ(places[0], tone.PlaceOf(100000));
    EXPECT_EQ(places[3], tone.PlaceOf(1));
    EXPECT_EQ(places[4], 0);  // nothing at all: the empty cell's
    const int seven = tone.PlaceOf(7), eight = tone.PlaceOf(8);
    EXPECT_NEAR(places[1], (seven + eight) / 2.0, 0.5);
    EXPECT_NEAR(places[2], tone.PlaceOf(1) / 4.0, 0.5);
}

}  // namespace
}  // namespace mosaikon
