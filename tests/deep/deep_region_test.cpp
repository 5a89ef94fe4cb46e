#include "deep/deep_region.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/lane_step.h"
#include "deep/region_picture_rows.h"
#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

using testing::SmallJob;

// Entry k is (k, 2k mod 256, 255 - k): every index its own colour.
PaletteTable Ramp() {
    PaletteTable t;
    for (int k = 0; k < 256; ++k) {
        t.entries[k] = PaletteEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k),
                                    static_cast<std::uint8_t>(255 - k), 0};
    }
    return t;
}

// The grid cell that tile pixel (c, r) of a grid of m cells shows, told straight from the
// program's picture: x index c - m right of the centre, m - 1 - c left of it; y index r in
// the upper half, 2m - 1 - r in the lower.
std::pair<std::uint32_t, std::uint32_t> CellShownAt(std::uint32_t m, std::uint32_t c,
                                                    std::uint32_t r) {
    return {c >= m ? c - m : m - 1 - c, r < m ? r : 2 * m - 1 - r};
}

struct RegionCase {
    const char* name;
    DeepRegion region;
};

// Grids of 10 cells: a tile of 20 pixels a side, whose centre lines lie between pixels 9
// and 10.
const RegionCase kRegionCases[] = {
    {"whole tile", {10, 0, 0, 20, 20}},
    {"upper left quarter", {10, 0, 0, 10, 10}},
    {"lower right, inside", {10, 13, 11, 5, 6}},
    {"across the vertical centre, off centre", {10, 7, 2, 9, 4}},
    {"across both centre lines", {10, 4, 8, 12, 7}},
    {"across both, farther below and left", {10, 1, 9, 10, 11}},
    {"one pixel at the far corner", {10, 19, 19, 1, 1}},
    {"a strip across the horizontal centre", {10, 0, 9, 20, 2}},
};

// Every pixel of the region finds the cell the mirror shows there, and the region numbers
// exactly the cells its pixels show, each once: its memory holds nothing it does not show.
TEST(RegionGrid, NumbersExactlyTheCellsItsPixelsShow) {
    for (const RegionCase& test : kRegionCases) {
        SCOPED_TRACE(test.name);
        const DeepRegion& r = test.region;
        ASSERT_EQ(CheckDeepRegion(r), "");
        const RegionGrid grid(r);
        std::set<std::pair<std::uint32_t, std::uint32_t>> shown;
        for (std::uint32_t y = 0; y < r.height; ++y) {
            for (std::uint32_t x = 0; x < r.width; ++x) {
                const auto [i, j] = CellShownAt(r.cells, r.left + x, r.top + y);
                shown.insert({i, j});
                EXPECT_EQ(grid.ColumnNumber(x) * grid.rows().count + grid.RowNumber(y),
                          grid.CounterOfCell(i, j));
            }
        }
        EXPECT_EQ(grid.size(), shown.size());
        std::set<std::uint64_t> counters;
        for (std::uint32_t i = 0; i < r.cells; ++i) {
            for (std::uint32_t j = 0; j < r.cells; ++j) {
                const std::uint64_t counter = grid.CounterOfCell(i, j);
                if (shown.count({i, j}) == 0) {
                    EXPECT_EQ(counter, grid.size()) << i << ", " << j;
                } else {
                    EXPECT_LT(counter, grid.size());
                    counters.insert(counter);
                }
            }
        }
        EXPECT_EQ(counters.size(), shown.size());
    }
}

// A lane's cell in the region is its cell in the whole finer grid, numbered by the region,
// for points on the period's edges too: a y of 1 counts in the next column's first cell, an
// x of 1 nowhere, as the whole grid counts them.
TEST(RegionCounterOf, IsTheWholeGridsCounterNumberedByTheRegion) {
    std::vector<double> values = {0.0, 1e-300, 0.5, std::nextafter(1.0, 0.0), 1.0};
    for (std::uint32_t k = 1; k < 10; ++k) {
        values.push_back(k / 10.0);
        values.push_back(std::nextafter(k / 10.0, 0.0));
    }
    for (const RegionCase& test : kRegionCases) {
        SCOPED_TRACE(test.name);
        const RegionGrid grid(test.region);
        const deep_detail::RegionLanes lanes(grid);
        const std::uint32_t m = grid.cells();
        for (const double x : values) {
            for (const double y : values) {
                const deep_detail::Quad qx = {x, x, x, x};
                const deep_detail::Quad qy = {y, y, y, y};
                const std::int32_t whole =
                    deep_detail::CounterOf(qx, qy, m, static_cast<std::int32_t>(m))[0];
                const std::uint64_t want = static_cast<std::uint32_t>(whole) < m * m
                                               ? grid.CounterOfCell(whole / m, whole % m)
                                               : grid.size();
                const deep_detail::Int32Quad got = deep_detail::RegionCounterOf(qx, qy, lanes);
                EXPECT_EQ(static_cast<std::uint64_t>(got[0]), want) << x << ", " << y;
                EXPECT_EQ(got[3], got[0]);
            }
        }
    }
}

// The regions the growth tests take, on a grid of `cells`: the whole tile, one across both
// centre lines, one inside a quarter that reaches the tile's top row (where a y of 1 lands,
// on the next column's first cell) and one at the tile's left edge.
std::vector<RegionCase> GrowthRegions(std::uint32_t m) {
    return {
        {"whole tile", WholeTileRegion(m)},
        {"across both centre lines", {m, m / 3, m / 2, m, m + m / 4}},
        {"upper right, from the top row", {m, m + 3, 0, m / 2, m / 3}},
        {"left edge, lower half", {m, 0, m + 5, m / 4, m / 2}},
    };
}

void ExpectRegionOfWhole(const RegionCounts& region, const DeepCounts& whole) {
    const RegionGrid& grid = region.grid();
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < whole.cells(); ++i) {
        for (std::uint32_t j = 0; j < whole.cells(); ++j) {
            if (grid.CounterOfCell(i, j) < grid.size()) {
                ASSERT_EQ(region.AtCell(i, j), whole.At(i, j)) << i << ", " << j;
                total += whole.At(i, j);
            }
        }
    }
    EXPECT_GT(total, 0u);  // the region was grown into, not merely left empty
}

RegionCounts GrowRegion(const DeepJob& job, const DeepRegion& r, DeepControl control = {}) {
    RegionCounts counts(r);
    EXPECT_EQ(GrowDeepRegion(job, counts, control), DeepOutcome::Done);
    return counts;
}

// The strong check: a whole grid of the region's cells per period, grown as always, holds in
// the region's cells the region's own counts, on any threads, kernel, turns and ranges.
TEST(GrowDeepRegion, CountsTheWholeFinerGridsCellsOfTheRegion) {
    const DeepJob jobs[] = {
        SmallJob(testing::WrappingQuilt(), 20, 11, 200'011),
        SmallJob(testing::SeedZeroQuilt(), 20, 203, 2'000'003, 0.0),
    };
    for (const DeepJob& job : jobs) {
        for (const std::uint32_t m : {37u, 96u}) {
            DeepJob finer = job;
            finer.cells = m;
            DeepCounts whole(m);
            ASSERT_EQ(GrowDeep(finer, whole, {.threads = 1}), DeepOutcome::Done);
            for (const RegionCase& test : GrowthRegions(m)) {
                SCOPED_TRACE(std::string(test.name) + " at " + std::to_string(m));
                ASSERT_EQ(CheckDeepRegion(test.region), "");
                ExpectRegionOfWhole(GrowRegion(job, test.region, {.threads = 1}), whole);
                const RegionCounts one = GrowRegion(job, test.region, {.threads = 1});
                EXPECT_TRUE(GrowRegion(job, test.region, {.threads = 4}) == one);
                EXPECT_TRUE(GrowRegion(job, test.region, {.threads = 0}) == one);
                EXPECT_TRUE(
                    GrowRegion(job, test.region,
                               {.threads = 3, .kernel = DeepKernel::Baseline, .slice = 999}) ==
                    one);
                for (const std::vector<std::uint64_t>& cuts :
                     {std::vector<std::uint64_t>{0, 5, job.trajectories},
                      std::vector<std::uint64_t>{0, 1, 2, job.trajectories / 2,
                                                 job.trajectories}}) {
                    RegionCounts split(test.region);
                    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                        DeepJob part = job;
                        part.first = cuts[k];
                        part.last = cuts[k + 1];
                        ASSERT_EQ(GrowDeepRegion(part, split, {.threads = 2}), DeepOutcome::Done);
                    }
                    EXPECT_TRUE(split == one) << cuts.size() - 1 << " parts";
                }
            }
        }
    }
}

// The whole tile's region of the job's own cells is the job's grid, counter for counter.
TEST(GrowDeepRegion, OfTheWholeTileIsTheGridItself) {
    const DeepJob job = SmallJob(testing::WrappingQuilt(), 37, 11, 200'011);
    DeepCounts whole(job.cells);
    ASSERT_EQ(GrowDeep(job, whole, {.threads = 3}), DeepOutcome::Done);
    const RegionCounts region = GrowRegion(job, WholeTileRegion(job.cells), {.threads = 2});
    ASSERT_EQ(region.size(), whole.size());
    for (std::uint64_t k = 0; k < whole.size(); ++k) {
        ASSERT_EQ(region.data()[k], whole.data()[k]) << k;
    }
}

std::vector<std::uint8_t> RowsOf(DeepPictureRows& rows) {
    std::vector<std::uint8_t> bytes(rows.RowBytes() * rows.side());
    for (std::uint64_t y = 0; y < rows.side(); ++y) {
        rows.ComposeRow(y, bytes.data() + y * rows.RowBytes());
    }
    return bytes;
}

std::vector<std::uint8_t> RowsOf(const RegionPictureRows& rows) {
    std::vector<std::uint8_t> bytes(rows.RowBytes() * rows.height());
    for (std::uint32_t y = 0; y < rows.height(); ++y) {
        rows.ComposeRow(y, bytes.data() + y * rows.RowBytes());
    }
    return bytes;
}

std::vector<ToneSettings> SomeTones() {
    ToneSettings transparent(Tone::Linear, 2.0);
    transparent.background.kind = Background::Kind::Transparent;
    return {ToneSettings(Tone::Log, 1.0), transparent, ToneSettings(Tone::ProgramRule, 1.0)};
}

// A region's picture is the crop of the finer whole picture (in the same tone, made from the
// same lowest and highest): the mirror puts every cell where the program's picture has it.
TEST(RegionPictureRows, AreTheCropOfTheFinerWholePicture) {
    const PaletteTable palette = Ramp();
    const DeepJob job = SmallJob(testing::SeedZeroQuilt(), 20, 64, 400'000, 0.0);
    const std::uint32_t m = 48;
    DeepJob finer = job;
    finer.cells = m;
    DeepCounts whole(m);
    ASSERT_EQ(GrowDeep(finer, whole, {.threads = 2}), DeepOutcome::Done);
    for (const RegionCase& test : GrowthRegions(m)) {
        const RegionCounts region = GrowRegion(job, test.region, {.threads = 2});
        for (const ToneSettings& settings : SomeTones()) {
            SCOPED_TRACE(std::string(test.name) + ", " + NameOfTone(settings.tone));
            const DeepTone tone = RegionTone(region, settings, palette);
            const DeepTone same(region.Lowest(), region.Highest(), settings, palette);
            DeepPictureRows wholeRows(whole, same, 1);
            const std::vector<std::uint8_t> full = RowsOf(wholeRows);
            const RegionPictureRows rows(region, tone);
            const std::vector<std::uint8_t> crop = RowsOf(rows);
            const std::size_t bpp = tone.BytesPerPixel();
            const DeepRegion& r = test.region;
            for (std::uint32_t y = 0; y < r.height; ++y) {
                const std::uint8_t* want =
                    full.data() + (r.top + y) * wholeRows.RowBytes() + r.left * bpp;
                const std::vector<std::uint8_t> wanted(want, want + rows.RowBytes());
                const std::vector<std::uint8_t> got(crop.begin() + y * rows.RowBytes(),
                                                    crop.begin() + (y + 1) * rows.RowBytes());
                ASSERT_EQ(got, wanted) << "row " << y;
            }
        }
    }
}

// The whole tile's picture is the picture of the grid, byte for byte, in every tone.
TEST(RegionPictureRows, OfTheWholeTileAreTheGridsPicture) {
    const PaletteTable palette = Ramp();
    const DeepJob job = SmallJob(testing::WrappingQuilt(), 41, 11, 100'000);
    DeepCounts whole(job.cells);
    ASSERT_EQ(GrowDeep(job, whole, {.threads = 2}), DeepOutcome::Done);
    const RegionCounts region = GrowRegion(job, WholeTileRegion(job.cells), {.threads = 2});
    for (const ToneSettings& settings : SomeTones()) {
        SCOPED_TRACE(NameOfTone(settings.tone));
        const DeepTone wholeTone(whole, settings, palette);
        DeepPictureRows wholeRows(whole, wholeTone, 1);
        const DeepTone tone = RegionTone(region, settings, palette);
        EXPECT_EQ(RowsOf(RegionPictureRows(region, tone)), RowsOf(wholeRows));
    }
}

TEST(TileRegion, ReadsFourCoordinatesOfTheTileAndRefusesTheRest) {
    const std::pair<const char*, TileRegion> good[] = {
        {"0,0,1,1", {0, 0, 1, 1}},
        {"0.25,0.5,0.75,1", {0.25, 0.5, 0.75, 1}},
        {"0,0.1,1e-3,0.2", {0, 0.1, 0.001, 0.2}},
    };
    for (const auto& [text, region] : good) {
        std::string why;
        const std::optional<TileRegion> read = ReadTileRegion(text, why);
        ASSERT_TRUE(read) << text << ": " << why;
        EXPECT_EQ(*read, region) << text;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"0,0,1", "four numbers"},      {"0,0,1,1,1", "four numbers"},
        {"a,0,1,1", "four numbers"},    {"0,0,1,1 ", "four numbers"},
        {"0,,1,1", "four numbers"},     {"nan,0,1,1", "four numbers"},
        {"0,0,1.5,1", "0 to 1"},        {"-0.1,0,1,1", "0 to 1"},
        {"0.5,0,0.5,1", "X0 below X1"}, {"0.6,0,0.5,1", "X0 below X1"},
        {"0,0.7,1,0.2", "Y0 below Y1"},
    };
    for (const auto& [text, words] : bad) {
        std::string why;
        EXPECT_FALSE(ReadTileRegion(text, why)) << text;
        EXPECT_NE(why.find(words), std::string::npos) << text << ": " << why;
    }
}

TEST(DeepRegionOfTile, PlacesThePictureOnTheFinerTile) {
    struct Case {
        TileRegion tile;
        std::uint32_t side;
        DeepRegion want;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, 200, WholeTileRegion(100)},
        {{0.25, 0.25, 0.75, 0.75}, 200, {200, 100, 100, 200, 200}},
        // Decimals a hair off a pixel's edge start on it.
        {{0.3, 0.1, 0.5, 0.3}, 100, {250, 150, 50, 100, 100}},
        // 0.29 x 200 and 0.145 x 200 come out of the multiplication just below 58 and 29.
        {{0.29, 0.145, 0.79, 0.645}, 100, {100, 58, 29, 100, 100}},
        {{0.57, 0.58, 0.62, 0.63}, 10, {100, 114, 116, 10, 10}},
        {{0.99, 0.99, 1, 1}, 1, {50, 99, 99, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeepRegionOfTile(c.tile, c.side, c.side), c.want) << c.tile.left;
        EXPECT_EQ(CheckDeepRegion(c.want), "");
    }
    // A window's picture: the grid is the finer of the two the sides ask for, so the part
    // fills the picture one way and the picture shows the part's top or left of it the other.
    EXPECT_EQ(DeepRegionOfTile({0, 0.5, 1, 1}, 200, 100), (DeepRegion{100, 0, 100, 200, 100}));
    EXPECT_EQ(DeepRegionOfTile({0.5, 0, 1, 0.5}, 200, 100), (DeepRegion{200, 200, 0, 200, 100}));
    const DeepRegion deepest = DeepRegionOfTile({0.5, 0.5, 0.5 + 1e-6, 0.5 + 1e-6}, 2048, 2048);
    EXPECT_NE(CheckDeepRegion(deepest).find("too small for a picture of 2048 x 2048 pixels"),
              std::string::npos);
}

}  // namespace
}  // namespace mosaikon
