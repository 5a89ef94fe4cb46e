#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "deep/deep_picture_rows.h"
#include "deep/region_picture_rows.h"
#include "deep/tone_math.h"
#include "deep_view/deep_view_growth.h"
#include "deep_view/deep_view_picture.h"
#include "deep_view/deep_view_plan.h"
#include "display/colour_maps.h"
#include "engine/quilt_state.h"
#include "support/quilt_fixture.h"

namespace mosaikon {
namespace {

TEST(DeepViewCellsTest, TheFewestCellsWhoseTilesCoverTheWindow) {
    const struct {
        DeviceSize window;
        std::uint32_t period;
        std::uint32_t cells;
    } cases[] = {
        {{1600, 1000}, 1, 800},    {{1601, 1000}, 1, 801},  {{1000, 1601}, 1, 801},
        {{1600, 1000}, 2, 400},    {{1601, 1000}, 3, 267},  {{200, 200}, 0, 100},
        {{100, 100}, 1, 50},       {{39, 30}, 1, 20},       {{0, 0}, 1, 20},
        {{-5, -5}, 1, 20},         {{1600, 1000}, 100, 20}, {{40000, 10}, 1, 8192},
        {{1600, 1000}, 32767, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeepViewCells(c.window, c.period), c.cells)
            << c.window.width << " x " << c.window.height << " at " << c.period;
    }
}

TEST(DeepViewPlanTest, RoundsStartWithABlockPerThreadDoubleAndEndAtTheJob) {
    Quilt quilt;
    quilt.lambda = -0.59;
    // 8192 cells and more, as a zoomed view's finer grid has, meet the most steps.
    for (const std::uint32_t cells : {20u, 128u, 800u, 4000u, 8192u, 65536u}) {
        for (const unsigned threads : {1u, 3u, 14u}) {
            const DeepViewPlan plan = PlanDeepView(quilt, cells, threads);
            const DeepJob& job = plan.job;
            // A zoomed view's finer grid may pass a whole grid's cells.
            if (cells <= kDeepMaxCells) {
                EXPECT_TRUE(CheckDeepJob(job).empty()) << CheckDeepJob(job);
            }
            EXPECT_TRUE(job.quilt.SameAs(quilt));
            EXPECT_EQ(job.cells, cells);
            EXPECT_TRUE(job.WholeRange());
            EXPECT_EQ(job.iterations, job.trajectories * kDeepViewTrajectorySteps);
            EXPECT_GE(job.iterations, std::min(std::uint64_t{cells} * cells * kDeepViewStepsPerCell,
                                               kDeepViewMostSteps));
            // No more than a block of trajectories past the most steps.
            EXPECT_LE(job.iterations, kDeepViewMostSteps + 8 * kDeepViewTrajectorySteps);
            ASSERT_FALSE(plan.ends.empty());
            EXPECT_EQ(plan.ends.back(), job.trajectories);
            EXPECT_EQ(plan.ends.front(), std::min<std::uint64_t>(8 * threads, job.trajectories));
            std::uint64_t before = 0;
            std::uint64_t size = 0;
            for (std::size_t r = 0; r < plan.ends.size(); ++r) {
                const std::uint64_t now = plan.ends[r] - before;
                ASSERT_GT(now, 0u);
                if (r > 0 && r + 1 < plan.ends.size()) {
                    // Doubled, or as large as a round may be: the most steps, within a block.
                    const std::uint64_t each = kDeepViewTrajectorySteps + kDeepWarmupSteps;
                    if (now != 2 * size) {
                        EXPECT_LT(now, 2 * size) << cells << " cells, round " << r;
                        EXPECT_LT((now - 8) * each, kDeepViewRoundSteps) << cells << ", " << r;
                        EXPECT_GT((now + 1) * each, kDeepViewRoundSteps) << cells << ", " << r;
                    }
                    EXPECT_GE(now, size);
                }
                size = now;
                before = plan.ends[r];
            }
        }
    }
}

TEST(DeepViewPlanTest, ThreadsAreAllCoresButOne) {
    EXPECT_EQ(DeepViewThreads(0), 1u);
    EXPECT_EQ(DeepViewThreads(1), 1u);
    EXPECT_EQ(DeepViewThreads(2), 1u);
    EXPECT_EQ(DeepViewThreads(16), 15u);
}

TEST(DeepViewPlanTest, StopsAfterTheLastRoundOrARoundThatChangedNoPixel) {
    const struct {
        std::size_t round, rounds;
        std::uint64_t changed;
        bool done;
    } cases[] = {
        {0, 5, 0, false}, {0, 5, 100, false}, {1, 5, 1, false}, {1, 5, 0, true},
        {3, 5, 7, false}, {4, 5, 7, true},    {0, 1, 9, true},  {2, 3, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeepViewDone(c.round, c.rounds, c.changed), c.done)
            << c.round << " of " << c.rounds << ", " << c.changed << " changed";
    }
}

// A small grid whose cells all differ, x index first.
DeepCounts CountsOf(std::uint32_t cells) {
    DeepCounts counts(cells);
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        counts.data()[k] = (k * 7919) % 50;  // zeros among them
    }
    return counts;
}

// The deep view's pixels are the deep picture's, composed by the renderer's own rows: exactly
// in the program's tone, within a rounding of the ramp's place in the others.
TEST(DeepViewPictureTest, PixelsAreTheDeepPicturesTiles) {
    const DeepCounts counts = CountsOf(6);
    PaletteTable palette;
    ToneSettings log(Tone::Log, 2.0);
    log.ramp = FindColourMap("viridis")->colours;
    log.background = Background{Background::Kind::Colour, Rgb{9, 8, 7}};
    const ToneSettings settings[] = {log, ToneSettings(Tone::Linear, 1.0),
                                     ToneSettings(Tone::ProgramRule, 1.0)};
    for (const ToneSettings& s : settings) {
        const DeepTone tone(counts, s, palette);
        const std::uint32_t period = 2;
        DeepPictureRows rows(counts, tone, period);
        // One pixel more each way than the picture: white past it.
        const DeviceSize window{static_cast<int>(rows.side()) + 1,
                                static_cast<int>(rows.side()) + 1};
        const std::vector<RampPlace> places =
            PixelPlaces(CellPlaces(counts, tone, s), counts.cells(), period, window);
        std::vector<std::uint32_t> pixels;
        ColourPixels(places, PlaceColours(tone), pixels);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(window.width) * window.height);
        std::vector<std::uint8_t> row(rows.RowBytes());
        const int slack = tone.indexed() ? 0 : 1;
        for (int y = 0; y < window.height; ++y) {
            if (y < static_cast<int>(rows.side())) {
                rows.ComposeRow(static_cast<std::uint64_t>(y), row.data());
            }
            for (int x = 0; x < window.width; ++x) {
                const std::uint32_t got = pixels[static_cast<std::size_t>(y) * window.width + x];
                if (x == window.width - 1 || y == window.height - 1) {
                    ASSERT_EQ(got, kOutsideColour) << x << ", " << y;
                    continue;
                }
                Rgb want;
                if (tone.indexed()) {
                    want = tone.Colours()[row[x]];
                } else {
                    want = Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
                }
                ASSERT_EQ(got >> 24, 255u);
                ASSERT_NEAR(static_cast<int>(got >> 16 & 255), want.red, slack) << x << ", " << y;
                ASSERT_NEAR(static_cast<int>(got >> 8 & 255), want.green, slack) << x << ", " << y;
                ASSERT_NEAR(static_cast<int>(got & 255), want.blue, slack) << x << ", " << y;
            }
        }
    }
}

TEST(DeepViewPictureTest, ATurnMovesTheRampEntriesOneToTheLastAndKeepsTheBackground) {
    const DeepCounts counts = CountsOf(4);
    ToneSettings s(Tone::Log, 1.0);
    s.ramp = FindColourMap("magma")->colours;
    s.background = Background{Background::Kind::Colour, Rgb{1, 2, 3}};
    const DeepTone tone(counts, s, PaletteTable());
    const std::vector<Rgb> ramp = tone.Colours();
    for (const int turn : {0, 1, 77, 254, 255, 256, -1}) {
        const std::vector<std::uint32_t> colours = PlaceColours(tone, turn);
        ASSERT_EQ(colours[0], 0xff010203u) << turn;
        for (int e = 1; e < 256; ++e) {
            const Rgb& c = ramp[1 + ((e - 1 + turn) % 255 + 255) % 255];
            ASSERT_EQ(colours[256 * e], 0xff000000u | std::uint32_t{c.red} << 16 |
                                            std::uint32_t{c.green} << 8 | c.blue)
                << turn << ", entry " << e;
        }
    }
    EXPECT_EQ(PlaceColours(tone, 255), PlaceColours(tone, 0));
}

int LargestStep(const Rgb& a, const Rgb& b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// Cycle Colours on a map that does not come back to its start goes there and back: at no turn
// do two neighbouring entries (nor two neighbouring places between them) differ by more than
// the map's own largest step, so no hard edge appears where the map would wrap round. A map
// that comes back, and the quilt's palette, turn round as the program turns its palette.
TEST(DeepViewPictureTest, CyclingAMapStepsNoFurtherThanTheMapItself) {
    const DeepCounts counts = CountsOf(4);
    for (const BuiltInColourMap& map : BuiltInColourMaps()) {
        ToneSettings s(Tone::Log, 1.0);
        s.ramp = map.colours;
        const DeepTone tone(counts, s, PaletteTable());
        const std::vector<Rgb> ramp = tone.Colours();
        const RampCycle cycle = CycleOfRamp(s, ramp);
        if (std::string_view(map.name) == "twilight") {
            EXPECT_EQ(cycle, RampCycle::Round);
        } else if (std::string_view(map.name) == "magma" || std::string_view(map.name) == "gray") {
            EXPECT_EQ(cycle, RampCycle::ThereAndBack) << map.name;
        }
        int largest = 0;
        for (int e = 1; e < 255; ++e) {
            largest = std::max(largest, LargestStep(ramp[e], ramp[e + 1]));
        }
        for (int turn = 0; turn < CycleTurns(cycle); ++turn) {
            const std::array<Rgb, 256> turned = TurnedRamp(ramp, turn, cycle);
            ASSERT_EQ(turned[0], ramp[0]);
            for (int e = 1; e < 255; ++e) {
                ASSERT_LE(LargestStep(turned[e], turned[e + 1]), largest)
                    << map.name << " turned " << turn << " at entry " << e;
            }
        }
        const std::vector<std::uint32_t> colours = PlaceColours(tone, 300, cycle);
        for (std::uint32_t place = 256; place + 1 < 255 * 256; ++place) {
            const auto rgb = [](std::uint32_t c) {
                return Rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)};
            };
            ASSERT_LE(LargestStep(rgb(colours[place]), rgb(colours[place + 1])), largest)
                << map.name << " at place " << place;
        }
        // A whole cycle, either way round, gives the colours back.
        EXPECT_EQ(TurnedRamp(ramp, CycleTurns(cycle), cycle), TurnedRamp(ramp, 0, cycle));
        EXPECT_EQ(TurnedRamp(ramp, -1, cycle), TurnedRamp(ramp, CycleTurns(cycle) - 1, cycle));
    }
    // Round is the program's own turn, entry e showing entry 1 + (e - 1 + turn) mod 255.
    const std::vector<Rgb> magma(FindColourMap("magma")->colours.begin(),
                                 FindColourMap("magma")->colours.end());
    const std::array<Rgb, 256> round = TurnedRamp(magma, 10, RampCycle::Round);
    EXPECT_EQ(round[1], magma[11]);
    EXPECT_EQ(round[245], magma[255]);
    EXPECT_EQ(round[246], magma[1]);
    // There and back: up to the last entry, which shows twice, and down again.
    const std::array<Rgb, 256> back = TurnedRamp(magma, 250, RampCycle::ThereAndBack);
    EXPECT_EQ(back[1], magma[251]);
    EXPECT_EQ(back[5], magma[255]);
    EXPECT_EQ(back[6], magma[255]);
    EXPECT_EQ(back[7], magma[254]);
    EXPECT_EQ(TurnedRamp(magma, 509, RampCycle::ThereAndBack)[1], magma[1]);
}

TEST(DeepViewPictureTest, TheQuiltsPaletteAndTheProgramsToneTurnRound) {
    PaletteTable palette;
    for (int e = 0; e < 256; ++e) {
        palette.entries[e] = PaletteEntry{static_cast<std::uint8_t>(e), 0, 0, 0};
    }
    const DeepCounts counts = CountsOf(4);
    for (const Tone t : {Tone::Log, Tone::ProgramRule}) {
        const ToneSettings s(t, 1.0);
        EXPECT_EQ(CycleOfRamp(s, DeepTone(counts, s, palette).Colours()), RampCycle::Round);
    }
    // Given as a ramp, the same colours go there and back.
    ToneSettings s(Tone::Log, 1.0);
    ToneRamp ramp;
    for (int e = 0; e < 256; ++e) {
        ramp[e] = Rgb{static_cast<std::uint8_t>(e), 0, 0};
    }
    s.ramp = ramp;
    EXPECT_EQ(CycleOfRamp(s, DeepTone(counts, s, palette).Colours()), RampCycle::ThereAndBack);
}

TEST(DeepViewPictureTest, ATransparentBackgroundLeavesTheEmptyCellsClear) {
    const DeepCounts counts = CountsOf(4);
    ToneSettings s(Tone::Linear, 1.0);
    s.background = Background{Background::Kind::Transparent, {}};
    const std::vector<std::uint32_t> colours = PlaceColours(DeepTone(counts, s, PaletteTable()));
    EXPECT_EQ(colours[0], 0u);
    EXPECT_EQ(colours[256] >> 24, 255u);
}

// Counts of every kind a tone meets: empty cells (unless `lowest` is above 0), small counts its
// table of small counts holds, and counts far past it, from `lowest` to `highest` exactly.
DeepCounts MixedCounts(std::uint32_t cells, std::uint64_t lowest, std::uint64_t highest) {
    DeepCounts counts(cells);
    std::uint64_t noise = 0x9E3779B97F4A7C15u;
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        noise = noise * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t span = highest - lowest;
        const std::uint64_t pick[] = {0, 1 + k % 300, (noise >> 11) % (span + 1),
                                      70'000 + (noise >> 20) % 1000};
        counts.data()[k] = lowest + std::min(pick[k % 4], span);
    }
    counts.data()[1] = lowest;
    counts.data()[2] = highest;
    return counts;
}

// A palette whose neighbouring entries lie far apart, so that a colour mixed between two of
// them shows any difference in where the mixing lands.
PaletteTable SteepPalette() {
    PaletteTable palette;
    for (int e = 0; e < 256; ++e) {
        palette.entries[e] = PaletteEntry{static_cast<std::uint8_t>(e * 97 % 256),
                                          static_cast<std::uint8_t>(255 - e),
                                          static_cast<std::uint8_t>(e % 2 ? 250 : 3), 0};
    }
    return palette;
}

// The colour Deep View has always shown a count in, worked out afresh: the count's place on the
// ramp, 256 (1 + 254 v) rounded for a share v (the log or linear share raised to 1 / gamma), or
// 256 times its index in the program's tone, mixed between the two entries around the place.
std::uint32_t ShownColour(std::uint64_t count, const DeepCounts& counts, const DeepTone& tone,
                          const ToneSettings& s) {
    const std::vector<Rgb> ramp = tone.Colours();
    const auto argb = [](const Rgb& c) {
        return 0xff000000u | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    };
    if (tone.indexed()) {
        return argb(ramp[tone.IndexOf(count)]);
    }
    if (count == 0) {
        switch (s.background.kind) {
            case Background::Kind::Transparent:
                return 0u;
            case Background::Kind::Colour:
                return argb(s.background.colour);
            case Background::Kind::FirstEntry:
                return argb(ramp[0]);
        }
    }
    const double c = static_cast<double>(count);
    const double h = static_cast<double>(counts.Highest());
    const double share = s.tone == Tone::Log ? LogOnePlus(c) / LogOnePlus(h) : c / h;
    const double v = s.gamma == 1.0 ? share : PowerOf(share, 1.0 / s.gamma);
    const long place = std::lround(256.0 * (1.0 + 254.0 * std::clamp(v, 0.0, 1.0)));
    const long below = place / 256;
    if (below >= 255) {
        return argb(ramp[255]);
    }
    const double f = static_cast<double>(place % 256) / 256.0;
    const auto mix = [f](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
    };
    const Rgb& a = ramp[below];
    const Rgb& b = ramp[below + 1];
    return argb(Rgb{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)});
}

// Deep View's pixels are the deep tone's: for every tone, background and kind of count, each
// pixel of the tiled window is the colour the deep tone gives its cell's place on the ramp, and
// that is the colour Deep View has always shown it in.
TEST(DeepViewPictureTest, PixelsAreTheDeepTonesColoursOfThePlaces) {
    const auto onMap = [](Tone t, double gamma, const char* map, Background background) {
        ToneSettings s(t, gamma);
        s.ramp = FindColourMap(map)->colours;
        s.background = background;
        return s;
    };
    const Background colour{Background::Kind::Colour, Rgb{9, 8, 7}};
    const Background clear{Background::Kind::Transparent, {}};
    const Background first{};
    const struct {
        ToneSettings settings;
        std::uint64_t lowest;
        std::uint64_t highest;  // past 65535: counts beyond the table of small counts
    } cases[] = {
        {ToneSettings(Tone::Log, 1.0), 0, 50},
        {ToneSettings(Tone::Log, 1.0), 0, 5'000'000'000},
        {ToneSettings(Tone::Log, 2.2), 0, 900'000},
        {ToneSettings(Tone::Linear, 1.0), 0, 300},
        {ToneSettings(Tone::Linear, 0.45), 0, 3'000'000},
        {onMap(Tone::Log, 1.0, "magma", colour), 0, 70'500},
        {onMap(Tone::Log, 0.3, "viridis", clear), 0, 12'345'678},
        {onMap(Tone::Linear, 4.0, "twilight", first), 0, 65'536},
        {onMap(Tone::Linear, 1.0, "gray", clear), 0, 40},
        {ToneSettings(Tone::ProgramRule, 1.0), 0, 280},
        {ToneSettings(Tone::ProgramRule, 1.0), 17, 4'000'000},
        {onMap(Tone::ProgramRule, 1.0, "magma", colour), 5, 70'000},
    };
    const PaletteTable palette = SteepPalette();
    const std::uint32_t n = 24;
    for (const auto& c : cases) {
        const ToneSettings& s = c.settings;
        const DeepCounts counts = MixedCounts(n, c.lowest, c.highest);
        const DeepTone tone(counts, s, palette);
        const DeviceSize window{static_cast<int>(2 * n), static_cast<int>(2 * n)};
        const std::vector<RampPlace> places =
            PixelPlaces(CellPlaces(counts, tone, s), counts.cells(), 1, window);
        std::vector<std::uint32_t> pixels;
        ColourPixels(places, PlaceColours(tone), pixels);
        ASSERT_EQ(pixels.size(), std::size_t{4} * n * n);
        for (std::uint32_t py = 0; py < 2 * n; ++py) {
            for (std::uint32_t px = 0; px < 2 * n; ++px) {
                // The tile shows the grid mirrored: its columns from the middle out either way,
                // its rows down and back up again.
                const std::uint32_t column = px >= n ? px - n : n - 1 - px;
                const std::uint32_t row = py < n ? py : 2 * n - 1 - py;
                const std::uint64_t count = counts.At(column, row);
                const std::uint32_t got = pixels[std::size_t{py} * 2 * n + px];
                ASSERT_EQ(got, ShownColour(count, counts, tone, s))
                    << NameOfTone(s.tone) << " gamma " << s.gamma << " up to " << c.highest
                    << ", count " << count << " at " << px << ", " << py;
#ifndef MOSAIKON_OLD_TONE
                const Rgb own = tone.ColourAt(tone.PlaceOf(count), tone.Ramp());
                const std::uint32_t alpha = tone.transparent() && count == 0 ? 0 : 255;
                ASSERT_EQ(got, alpha << 24 | std::uint32_t{own.red} << 16 |
                                   std::uint32_t{own.green} << 8 | own.blue)
                    << NameOfTone(s.tone) << " count " << count;
#endif
            }
        }
    }
}

// Waits for the growth's end by looking at its state.
void WaitForEnd(const DeepViewGrowth& growth) {
    while (!growth.Ended()) {
        std::this_thread::yield();
    }
}

DeepViewOrder SmallOrder(DeviceSize window) {
    QuiltState s;
    testing::FillDistinct(s, 40, 0.001);
    DeepViewOrder order;
    order.quilt = QuiltOf(s);
    order.period = 1;
    order.window = window;
    order.threads = 3;
    order.colours.tone = ToneSettings(Tone::Log, 1.0);
    order.colours.number = 7;
    return order;
}

// The rounds add up to the counts of the trajectories they covered, grown at once, and the last
// picture is toned from them.
TEST(DeepViewGrowthTest, RoundsAddUpToOneGrowthOfTheirTrajectories) {
    const DeepViewOrder order = SmallOrder({160, 120});
    DeepViewGrowth growth(order);
    ASSERT_GT(growth.Plan().ends.size(), 2u);
    WaitForEnd(growth);
    const std::optional<DeepViewFrame> frame = growth.TakeFrame();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(growth.TakeFrame());
    EXPECT_TRUE(frame->last);
    EXPECT_EQ(frame->round + 1, growth.RoundsDone());
    EXPECT_EQ(frame->coloursNumber, 7u);
    DeepJob job = growth.Plan().job;
    job.last = growth.Plan().ends[frame->round];
    DeepCounts whole(job.cells);
    ASSERT_EQ(GrowDeep(job, whole, {.threads = 2}), DeepOutcome::Done);
    EXPECT_TRUE(*frame->counts == whole);
    EXPECT_EQ(whole.Total(), RecordedSteps(job));
    const DeepViewFrame again = ToneDeepView(frame->counts, order, order.colours);
    EXPECT_EQ(again.pixels, frame->pixels);
    EXPECT_EQ(again.places, frame->places);
    EXPECT_EQ(frame->pixels.size(), 160u * 120u);
}

// A region's rounds count only its cells, in its finer grid: the counts of GrowDeepRegion for
// the trajectories they covered, toned pixel for pixel as the region's own picture.
TEST(DeepViewGrowthTest, ARegionGrowsItsOwnCellsOnePerPixel) {
    DeepViewOrder order = SmallOrder({96, 64});
    order.colours.tone = ToneSettings(Tone::ProgramRule, 1.0);
    // Across the tile's centre lines, so the mirrored halves meet in it, over the attractor.
    order.region = TileRegion{0.15, 0.15, 0.75, 0.55};
    const DeepRegion region = DeepViewRegion(order);
    ASSERT_EQ(region, DeepRegionOfTile(*order.region, 96, 64));
    ASSERT_TRUE(CheckDeepRegion(region).empty());
    EXPECT_EQ(DeepViewGridCells(order), region.cells);
    EXPECT_GT(region.cells, DeepViewCells(order.window, 1));
    DeepViewGrowth growth(order);
    EXPECT_EQ(growth.Plan().job.cells, region.cells);
    WaitForEnd(growth);
    const std::optional<DeepViewFrame> frame = growth.TakeFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->regionCounts);
    EXPECT_FALSE(frame->counts);
    EXPECT_TRUE(frame->last);
    DeepJob job = growth.Plan().job;
    job.last = growth.Plan().ends[frame->round];
    RegionCounts grown(region);
    ASSERT_EQ(GrowDeepRegion(job, grown, {.threads = 2}), DeepOutcome::Done);
    ASSERT_GT(grown.NonZero(), 0u);
    EXPECT_TRUE(*frame->regionCounts == grown);
    ASSERT_EQ(frame->pixels.size(), 96u * 64u);
    const DeepTone tone = RegionTone(grown, order.colours.tone, order.colours.palette);
    const RegionPictureRows rows(grown, tone);
    std::vector<std::uint8_t> row(rows.RowBytes());
    for (std::uint32_t y = 0; y < 64; ++y) {
        rows.ComposeRow(y, row.data());
        for (std::uint32_t x = 0; x < 96; ++x) {
            const Rgb want = tone.Colours()[row[x]];
            ASSERT_EQ(frame->pixels[y * 96 + x], 0xff000000u | std::uint32_t{want.red} << 16 |
                                                     std::uint32_t{want.green} << 8 | want.blue)
                << x << ", " << y;
        }
    }
    // Toned again in other colours from the same counts, its round kept.
    DeepViewColours other = order.colours;
    other.tone = ToneSettings(Tone::Log, 1.0);
    const DeepViewFrame again = ToneDeepViewAgain(*frame, order, other);
    EXPECT_EQ(again.round, frame->round);
    EXPECT_TRUE(again.last);
    EXPECT_EQ(again.regionCounts, frame->regionCounts);
    EXPECT_NE(again.pixels, frame->pixels);
}

TEST(DeepViewGrowthTest, TheNextRoundsTakeTheNewColours) {
    DeepViewOrder order = SmallOrder({128, 128});
    DeepViewGrowth growth(order);
    DeepViewColours other = order.colours;
    other.tone = ToneSettings(Tone::Linear, 3.0);
    other.number = 8;
    EXPECT_FALSE(SameColours(order.colours, other));
    growth.SetColours(other);
    WaitForEnd(growth);
    const std::optional<DeepViewFrame> frame = growth.TakeFrame();
    ASSERT_TRUE(frame);
    // Taken before the first round was toned, or after: the last is in the new colours.
    EXPECT_EQ(frame->coloursNumber, 8u);
    EXPECT_EQ(frame->pixels, ToneDeepView(frame->counts, order, other).pixels);
}

TEST(DeepViewGrowthTest, ADestroyedGrowthStopsAtOnce) {
    // The whole window of a large screen: seconds of growing, stopped within its first round.
    DeepViewGrowth growth(SmallOrder({3000, 2000}));
    EXPECT_FALSE(growth.Ended());
}

TEST(DeepViewColoursTest, SameColoursComparesEverythingButTheNumber) {
    DeepViewColours a;
    a.tone = ToneSettings(Tone::Log, 1.0);
    DeepViewColours b = a;
    b.number = 3;
    EXPECT_TRUE(SameColours(a, b));
    b.tone.gamma = 1.5;
    EXPECT_FALSE(SameColours(a, b));
    b = a;
    b.tone.background = Background{Background::Kind::Transparent, {}};
    EXPECT_FALSE(SameColours(a, b));
    b = a;
    b.tone.ramp = FindColourMap("magma")->colours;
    EXPECT_FALSE(SameColours(a, b));
    b = a;
    b.palette.entries[200].green ^= 1;
    EXPECT_FALSE(SameColours(a, b));
    b = a;
    b.tone.smooth = SmoothingSettings{};
    EXPECT_FALSE(SameColours(a, b));
}

// With the dialog's smoothing the view's cells take the places of their smoothed densities:
// the dense cells keep their own, the sparse ones and their empty neighbours move.
TEST(DeepViewColoursTest, SmoothingMovesOnlyTheSparseCellsPlaces) {
    DeepCounts counts(40);
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        counts.data()[k] = k % 7 == 0 ? 1 : k % 11 == 0 ? 5000 + k : 0;
    }
    ToneSettings settings(Tone::Log, 1.0);
    const DeepTone tone(counts, settings, PaletteTable{});
    const std::vector<RampPlace> plain = CellPlaces(counts, tone, settings);
    settings.smooth = SmoothingSettings{};
    const std::vector<RampPlace> smoothed = CellPlaces(counts, tone, settings);
    std::size_t moved = 0;
    for (std::uint64_t k = 0; k < counts.size(); ++k) {
        if (counts.data()[k] >= settings.smooth->keep) {
            EXPECT_EQ(smoothed[k], plain[k]) << k;
        } else {
            moved += smoothed[k] != plain[k] ? 1 : 0;
        }
    }
    EXPECT_GT(moved, counts.size() / 2);
}

}  // namespace
}  // namespace mosaikon
