#include "explore/explore_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "deep/deep_grow.h"
#include "display/colour_maps.h"
#include "engine/hit_grid.h"
#include "engine/restart_port.h"
#include "engine/step_quilt.h"
#include "explore/explore_check.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

// The counts of draw d of a sheet, grown here on its own.
DeepCounts CountsOf(const ExploreQuilt& q) {
    const DeepJob job{.quilt = q.quilt,
                      .seed = q.seed,
                      .cells = kExploreCells,
                      .trajectories = kExploreTrajectories,
                      .iterations = kExploreIterations,
                      .first = 0,
                      .last = kExploreTrajectories};
    DeepCounts counts(kExploreCells);
    EXPECT_EQ(GrowDeep(job, counts), DeepOutcome::Done);
    return counts;
}

double HitShareOf(const ExploreQuilt& q) {
    const DeepCounts counts = CountsOf(q);
    return static_cast<double>(counts.NonZero()) / static_cast<double>(counts.size());
}

// A restart of the run, noted: the run stops there.
struct Restarts : RestartPort {
    int count = 0;
    void StartRandomQuilt(QuiltState&) override { ++count; }
    void ShowConvergedWarning() override { ++count; }
    void ChooseQuilt() override { ++count; }
    bool StopRequested() const override { return count > 0; }
};

// Whether the program, given `values` as Set Quilt's OK with a grid of n takes them, with its
// random source seeded `seed`, restarts the run as collapsed within `iterations`.
bool ProgramRunCollapses(QuiltFormValues values, std::uint16_t n, double seed,
                         std::int32_t iterations) {
    const std::uint32_t kept = crt::state();
    QuiltState s(seed);
    crt::set_state(kept);
    AllocGrid(s, kGridCapacity);
    values.m_size = n;
    values.m_useRandom = 0;
    ApplyQuiltForm(values, s);
    // As the program with Use Random Settings: the restart asks no one.
    s.m_bUseRandom = 1;
    Restarts port;
    RunSteps(s, port, iterations);
    return port.count > 0;
}

ExploreOrder SheetOf(std::uint32_t rows, std::uint32_t columns, double seed, unsigned threads = 0,
                     std::optional<ExploreBase> base = std::nullopt) {
    ExploreOrder order;
    order.rows = rows;
    order.columns = columns;
    order.seed = seed;
    order.threads = threads;
    order.base = base;
    return order;
}

struct CellView {
    bool found;
    std::uint32_t draw;
    std::string name;
    std::uint64_t hitCells;
    std::vector<std::uint8_t> rgb;
    friend bool operator==(const CellView&, const CellView&) = default;
};

std::vector<CellView> Grown(const ExploreOrder& order) {
    ExploreSheet sheet(order);
    sheet.WaitDone();
    std::vector<CellView> cells;
    for (std::uint32_t k = 0; k < sheet.Cells(); ++k) {
        const ExploreCell& c = sheet.Cell(k);
        cells.push_back({c.found, c.draw, c.quilt.name, c.hitCells, c.rgb});
    }
    return cells;
}

TEST(ExploreSheet, OneThreadAndManyGrowTheSameSheet) {
    const ExploreOrder order = SheetOf(4, 5, 7.0, 1);
    const std::vector<CellView> one = Grown(order);
    ExploreOrder many = order;
    many.threads = 7;
    ExploreOrder all = order;
    all.threads = 0;
    EXPECT_EQ(one, Grown(many));
    EXPECT_EQ(one, Grown(all));
    ASSERT_EQ(one.size(), 20u);
    for (const CellView& c : one) {
        EXPECT_TRUE(c.found);
        EXPECT_EQ(c.rgb.size(), std::size_t{kExploreThumbSide} * kExploreThumbSide * 3);
    }
}

// The cells are the first draws, in draw order, whose own growth passes the measure: each draw
// grown here on its own decides.
TEST(ExploreSheet, CellsAreTheDrawsThatPassTheMeasureInDrawOrder) {
    const ExploreOrder order = SheetOf(4, 4, 1.0);
    ExploreSheet sheet(order);
    sheet.WaitDone();
    std::uint32_t d = 0;
    std::uint32_t skipped = 0;
    for (std::uint32_t k = 0; k < sheet.Cells(); ++k, ++d) {
        for (;; ++d, ++skipped) {
            const ExploreQuilt q = DrawExploreQuilt(order.seed + d, std::nullopt);
            const DeepCounts counts = CountsOf(q);
            const double share =
                static_cast<double>(counts.NonZero()) / static_cast<double>(counts.size());
            ConvergenceTrial scratch;
            if (share >= kExploreMinHitShare &&
                ShowsEnough(ExploreThumbnail(counts, PaletteTable{})) &&
                SurvivesConvergenceCheck(q.quilt, kDefaultGridSize, q.seed, scratch)) {
                EXPECT_DOUBLE_EQ(sheet.Cell(k).hitShare, share);
                break;
            }
        }
        ASSERT_TRUE(sheet.Cell(k).found);
        EXPECT_EQ(sheet.Cell(k).draw, d) << k;
        EXPECT_EQ(sheet.Cell(k).quilt.seed, order.seed + d);
    }
    // Seed 4 collapses onto a few points: the sheet of seed 1 passes over it.
    EXPECT_GT(skipped, 0u);
    EXPECT_EQ(sheet.Cell(3).quilt.seed, 5.0);
}

// A thin line fills 5 % of a thumbnail's few cells but not the program's grid: the cells are
// the quilts that the program's own run keeps, from start points of its own, in the grid it
// will run them in.
TEST(ExploreSheet, EveryCellSurvivesTheProgramsConvergenceCheck) {
    struct Case {
        double seed;
        std::uint16_t grid;
        std::int32_t decided;  // the check that needs a fifth of the grid, written out
    };
    for (const Case c :
         {Case{10920.0, 100, 110000}, Case{1.0, 100, 110000}, Case{10920.0, 160, 260000}}) {
        ExploreOrder order = SheetOf(4, 4, c.seed);
        order.gridSize = c.grid;
        ExploreSheet sheet(order);
        sheet.WaitDone();
        EXPECT_EQ(LastDecidingCheck(c.grid), c.decided);
        for (std::uint32_t k = 0; k < sheet.Cells(); ++k) {
            ASSERT_TRUE(sheet.Cell(k).found) << k;
            for (const double start : {3.0, 77.0, 1234.5, 99999.0}) {
                EXPECT_FALSE(ProgramRunCollapses(FormOfQuilt(sheet.Cell(k).quilt.quilt), c.grid,
                                                 start, 2 * c.decided))
                    << "seed " << c.seed << " grid " << c.grid << " cell " << k << " ("
                    << sheet.Cell(k).quilt.name << ") from start seed " << start;
            }
        }
    }
}

// The check itself, against the program's run: a quilt that collapses at once fails it, one
// that fills the grid passes.
TEST(ExploreSheet, TheConvergenceCheckIsTheProgramsOwn) {
    // Seed 4's quilt collapses onto a few points; seed 1's fills its grid.
    for (const double seed : {4.0, 1.0}) {
        const ExploreQuilt q = DrawExploreQuilt(seed, std::nullopt);
        ConvergenceTrial scratch;
        const bool survives = SurvivesConvergenceCheck(q.quilt, kDefaultGridSize, q.seed, scratch);
        EXPECT_EQ(survives,
                  !ProgramRunCollapses(FormOfQuilt(q.quilt), kDefaultGridSize, 5.0, 3500000))
            << seed;
        EXPECT_EQ(survives, seed == 1.0);
    }
}

TEST(ExploreSheet, AVariedSheetHoldsQuiltsNearItsBase) {
    const ExploreQuilt origin = DrawExploreQuilt(2.0, std::nullopt);
    const double spread = 0.02;
    const ExploreOrder order = SheetOf(4, 4, 100.0, 0, ExploreBase{origin.quilt, spread});
    ExploreSheet sheet(order);
    sheet.WaitDone();
    for (std::uint32_t k = 0; k < sheet.Cells(); ++k) {
        const ExploreCell& c = sheet.Cell(k);
        ASSERT_TRUE(c.found);
        EXPECT_TRUE(c.quilt.varied);
        EXPECT_LE(std::abs(c.quilt.quilt.alpha - origin.quilt.alpha),
                  spread * (kAlphaMax - kAlphaMin) / 2);
        EXPECT_LE(std::abs(c.quilt.quilt.omega - origin.quilt.omega),
                  spread * (kOmegaMax - kOmegaMin) / 2);
        EXPECT_FALSE(c.quilt.quilt.SameAs(origin.quilt));
    }
}

// Variations of a collapsing quilt within a sliver of its range all collapse: once the draws
// are used up the sheet ends with its cells empty.
TEST(ExploreSheet, UsedUpDrawsLeaveTheCellsEmptyAndTheSheetEnds) {
    const ExploreQuilt collapsing = DrawExploreQuilt(9.0, std::nullopt);
    ASSERT_LT(HitShareOf(collapsing), kExploreMinHitShare);
    const ExploreOrder order = SheetOf(4, 4, 1.0, 0, ExploreBase{collapsing.quilt, 0.001});
    ExploreSheet sheet(order);
    sheet.WaitDone();
    EXPECT_TRUE(sheet.Done());
    for (std::uint32_t k = 0; k < sheet.Cells(); ++k) {
        EXPECT_FALSE(sheet.Cell(k).found) << k;
    }
}

// The program's rand is one sequence: a sheet, its draws and its workers leave it alone.
TEST(ExploreSheet, GrowingASheetLeavesTheProgramsRandAsItWas) {
    crt::srand(777);
    const std::uint32_t before = crt::state();
    ExploreSheet sheet(SheetOf(4, 4, 1.0));
    sheet.WaitDone();
    EXPECT_EQ(crt::state(), before);
}

TEST(ExploreSheet, ASheetGivenUpAtOnceEndsItsWork) {
    const ExploreOrder order = SheetOf(8, 8, 1.0);
    auto sheet = std::make_unique<ExploreSheet>(order);
    EXPECT_LE(sheet->CellsReady(), 64u);
    sheet.reset();  // joins the workers, whatever they were doing
}

// Draws 11 and 78 hit 31 % and 9 % of their cells, enough for the hit share, but put nearly
// all of their visits on a few cells: their thumbnails are near black, and the measure
// refuses them.
TEST(ExploreSheet, NearBlackQuiltsDoNotShowEnough) {
    for (const double seed : {11.0, 78.0}) {
        const ExploreQuilt q = DrawExploreQuilt(seed, std::nullopt);
        const DeepCounts counts = CountsOf(q);
        EXPECT_GE(HitShareOf(q), 0.08) << seed;
        const std::vector<std::uint8_t> thumbnail = ExploreThumbnail(counts, PaletteTable{});
        EXPECT_LT(LitShare(thumbnail), 0.01) << seed;
        EXPECT_FALSE(ShowsEnough(thumbnail)) << seed;
    }
}

// A sheet shows its thumbnails in the tone it is given (the Deep Picture dialog's last), but
// holds the same quilts as without it: each is judged in the default exposure.
TEST(ExploreSheet, ThumbnailsTakeTheOrdersToneAndTheCellsStayTheSame) {
    const ExploreOrder plain = SheetOf(4, 4, 3.0);
    ExploreOrder toned = plain;
    ToneSettings max{Tone::Log, 1.0};
    max.ramp = FindColourMap("viridis")->colours;
    max.background = Background{Background::Kind::Colour, Rgb{255, 255, 255}};
    toned.tone = max;
    ExploreSheet sheet(toned);
    sheet.WaitDone();
    const std::vector<CellView> cells = Grown(plain);
    for (std::uint32_t k = 0; k < sheet.Cells(); ++k) {
        const ExploreCell& c = sheet.Cell(k);
        ASSERT_TRUE(c.found);
        EXPECT_EQ(c.draw, cells[k].draw);
        const DeepCounts counts = CountsOf(c.quilt);
        EXPECT_EQ(c.rgb, ExploreThumbnail(counts, PaletteTable{}, max)) << k;
        EXPECT_NE(c.rgb, cells[k].rgb) << k;
    }
}

TEST(ExploreSheet, SidesAreReadAsRowsByColumnsFromFourToEight) {
    const struct {
        const char* text;
        std::uint32_t rows, columns;  // 0: refused
    } cases[] = {{"4x4", 4, 4},  {"6x8", 6, 8}, {"8X5", 8, 5}, {"3x6", 0, 0},
                 {"6x9", 0, 0},  {"6", 0, 0},   {"x6", 0, 0},  {"6x", 0, 0},
                 {"66x6", 0, 0}, {"axb", 0, 0}, {"", 0, 0},    {"6x6x6", 0, 0}};
    for (const auto& c : cases) {
        std::uint32_t rows = 0, columns = 0;
        const std::string why = ReadExploreSides(c.text, rows, columns);
        EXPECT_EQ(why.empty(), c.rows != 0) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text;
        EXPECT_EQ(columns, c.columns) << c.text;
    }
    EXPECT_EQ(CheckExploreOrder(SheetOf(8, 4, 1.0)), "");
    EXPECT_NE(CheckExploreOrder(SheetOf(9, 4, 1.0)), "");
}

// A thumbnail in the dialog's smoothing: the dense cells' pixels as they were, the sparse ones
// spread.
TEST(ExploreSheet, ASmoothedThumbnailKeepsItsDenseCells) {
    DeepCounts counts(kExploreCells);
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        counts.data()[k] = k % 5 == 0 ? 2 : k % 13 == 0 ? 900 + k : 0;
    }
    ToneSettings settings(Tone::Log, 1.0);
    settings.ramp = FindColourMap("magma")->colours;
    const std::vector<std::uint8_t> plain = ExploreThumbnail(counts, PaletteTable{}, settings);
    settings.smooth = SmoothingSettings{};
    const std::vector<std::uint8_t> smoothed = ExploreThumbnail(counts, PaletteTable{}, settings);
    ASSERT_EQ(plain.size(), smoothed.size());
    EXPECT_NE(plain, smoothed);
    // The tile's top right quarter shows the grid as it is: pixel (y, N + x) is cell (x, y).
    const std::uint32_t n = kExploreCells;
    for (std::uint32_t x = 0; x < n; ++x) {
        for (std::uint32_t y = 0; y < n; ++y) {
            if (counts.At(x, y) >= settings.smooth->keep) {
                const std::size_t at = 3 * (std::size_t{y} * 2 * n + n + x);
                EXPECT_TRUE(
                    std::equal(plain.begin() + at, plain.begin() + at + 3, smoothed.begin() + at))
                    << x << ',' << y;
            }
        }
    }
}

}  // namespace
}  // namespace mosaikon
