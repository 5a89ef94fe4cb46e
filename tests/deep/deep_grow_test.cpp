#include "deep/deep_grow.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/map_step.h"
#include "engine/quilt_state.h"
#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

using testing::SmallJob;

// The counts as the engine makes them: each trajectory from its start through MapStep, the
// warm-up unrecorded, then its share recorded by ComputeCell's indices into the flat grid.
DeepCounts EngineCounts(const DeepJob& job) {
    DeepCounts counts(job.cells);
    TrajectoryStarts starts(job.seed, job.first);
    for (std::uint64_t k = job.first; k < job.last; ++k) {
        const DeepPoint start = starts.Next();
        QuiltState s(0.0);
        s.m_dTwoPi = kTwoPi;
        ApplyQuilt(s, job.quilt);
        s.m_dX = start.x;
        s.m_dY = start.y;
        s.m_dScale = job.cells;
        for (std::uint64_t i = 0; i < kDeepWarmupSteps; ++i) {
            MapStep(s);
        }
        for (std::uint64_t i = 0; i < RecordedShare(job, k); ++i) {
            MapStep(s);
            ComputeCell(s);
            const std::uint64_t counter = std::uint64_t(s.m_nCellX) * job.cells + s.m_nCellY;
            if (counter < counts.size()) {
                ++counts.data()[counter];
            }
        }
    }
    return counts;
}

DeepCounts Grow(const DeepJob& job, DeepControl control = {}) {
    DeepCounts counts(job.cells);
    EXPECT_EQ(GrowDeep(job, counts, control), DeepOutcome::Done);
    return counts;
}

TEST(DeepStarts, AreTheSourcesDrawsInPairsFromAnyTrajectoryOn) {
    RandomSource source(7.0);
    TrajectoryStarts from5(7.0, 5);
    for (std::uint64_t k = 0; k < 9; ++k) {
        const double x = static_cast<double>(source.DrawUnit());
        const double y = static_cast<double>(source.DrawUnit());
        const DeepPoint p = StartOfTrajectory(7.0, k);
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
        if (k >= 5) {
            const DeepPoint q = from5.Next();
            EXPECT_EQ(q.x, x);
            EXPECT_EQ(q.y, y);
        }
    }
}

// Cases whose trajectories fill no whole block, fill one with lanes to spare, and hold shares
// that differ by one inside a block; two quilts, one of which wraps at every step.
TEST(GrowDeep, GivesTheCountsOfTheEnginesStepTrajectoryByTrajectory) {
    const DeepJob jobs[] = {
        SmallJob(testing::ReferenceQuilt(), 100, 1, 5000),
        SmallJob(testing::WrappingQuilt(), 37, 11, 20011),
        SmallJob(testing::SeedZeroQuilt(), 64, 19, 30001, 0.0),
    };
    for (const DeepJob& job : jobs) {
        const DeepCounts counts = Grow(job, {.threads = 1});
        EXPECT_TRUE(counts == EngineCounts(job)) << job.cells << " cells";
        EXPECT_LE(counts.Total(), job.iterations);
    }
}

// Blocks handed back and taken up again, with turns that end inside the warm-up, on its last
// step, one step before the extra step and on it: every turn goes on from the same points.
TEST(GrowDeep, BlocksTakenInTurnsGoOnWhereTheyStopped) {
    const DeepJob job = SmallJob(testing::WrappingQuilt(), 37, 11, 20011);
    const DeepCounts engine = EngineCounts(job);
    for (const std::uint64_t slice : {1u, 7u, 1000u, 3000u, 4818u, 4819u}) {
        EXPECT_TRUE(Grow(job, {.threads = 1, .slice = slice}) == engine) << slice;
        EXPECT_TRUE(Grow(job, {.threads = 2, .slice = slice}) == engine) << slice;
    }
}

TEST(GrowDeep, CountsDependNeitherOnThreadsNorKernelNorRanges) {
    const DeepJob job = SmallJob(testing::SeedZeroQuilt(), 50, 203, 2'000'003, 0.0);
    const DeepCounts one = Grow(job, {.threads = 1});
    EXPECT_EQ(one.Total(), job.iterations);  // the seed-zero quilt never lands on an edge
    EXPECT_TRUE(Grow(job, {.threads = 3}) == one);
    EXPECT_TRUE(Grow(job, {.threads = 0}) == one);
    EXPECT_TRUE(Grow(job, {.threads = 64}) == one);
    EXPECT_TRUE(Grow(job, {.threads = 3, .kernel = DeepKernel::Baseline}) == one);
    EXPECT_TRUE(Grow(job, {.threads = 5, .exchange = ExchangeMode::Bands}) == one);
    EXPECT_TRUE(Grow(job, {.threads = 64, .exchange = ExchangeMode::PrivateGrids}) == one);
    EXPECT_TRUE(Grow(job, {.threads = 5, .slice = 999}) == one);
    // 26 blocks on one thread: more than may be under way at once, so new blocks wait.
    EXPECT_TRUE(Grow(job, {.threads = 1, .slice = 999}) == one);
    DeepCounts split(job.cells);
    for (const auto& [first, last] :
         {std::pair<std::uint64_t, std::uint64_t>{0, 5}, {5, 100}, {100, 203}}) {
        DeepJob part = job;
        part.first = first;
        part.last = last;
        ASSERT_EQ(GrowDeep(part, split, {.threads = 2}), DeepOutcome::Done);
    }
    EXPECT_TRUE(split == one);
}

// A grid of several huge pages and a part of one, whose counters the threads' adds fetch ahead
// of them: the same counts as the engine's, on any number of threads.
TEST(GrowDeep, CountsIntoABigGridAreTheEnginesOnAnyThreads) {
    const DeepJob job = SmallJob(testing::SeedZeroQuilt(), 700, 45, 300'007, 0.0);
    const DeepCounts engine = EngineCounts(job);
    EXPECT_EQ(engine.Total(), job.iterations);
    for (const unsigned threads : {1u, 4u, 0u}) {
        EXPECT_TRUE(Grow(job, {.threads = threads}) == engine) << threads << " threads";
        for (const ExchangeMode mode : {ExchangeMode::PrivateGrids, ExchangeMode::Bands}) {
            EXPECT_TRUE(Grow(job, {.threads = threads, .exchange = mode}) == engine)
                << threads << " threads, " << (mode == ExchangeMode::Bands ? "bands" : "private");
        }
    }
}

TEST(GrowDeep, ReportsEveryMapStepAsProgress) {
    const DeepJob job = SmallJob(testing::ReferenceQuilt(), 20, 13, 100'000);
    for (const std::uint64_t slice : {0u, 999u}) {
        std::atomic<std::uint64_t> progress{0};
        Grow(job, {.threads = 2, .progress = &progress, .slice = slice});
        EXPECT_EQ(progress.load(), MapSteps(job)) << slice;
    }
}

TEST(GrowDeep, StopsSoonAfterACancelAndSaysSo) {
    const DeepJob job = SmallJob(testing::ReferenceQuilt(), 20, 64, kDeepMaxIterations);
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> progress{0};
    DeepCounts counts(job.cells);
    DeepOutcome outcome = DeepOutcome::Done;
    std::thread grower([&] {
        outcome = GrowDeep(job, counts, {.threads = 4, .cancel = &cancel, .progress = &progress});
    });
    while (progress.load() == 0) {
        std::this_thread::yield();
    }
    cancel.store(true);
    grower.join();
    EXPECT_EQ(outcome, DeepOutcome::Cancelled);
    EXPECT_LT(progress.load(), MapSteps(job));
}

TEST(GrowDeep, ACancelBeforeTheStartGrowsNothing) {
    DeepJob job = SmallJob(testing::ReferenceQuilt(), 20, 100, 1000);
    job.first = 50;
    std::atomic<bool> cancel{true};
    DeepCounts counts(job.cells);
    EXPECT_EQ(GrowDeep(job, counts, {.cancel = &cancel}), DeepOutcome::Cancelled);
    EXPECT_EQ(counts.Total(), 0u);
}

}  // namespace
}  // namespace mosaikon
