// Recorded steps per second of a deep job grown into a region of the tile, beside the same
// job grown into the whole grid: the cost of numbering each visit's cell by the region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "deep/deep_grow.h"
#include "deep/deep_region.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "params/random_new_quilt.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

using Clock = std::chrono::steady_clock;

// The job of seed 0's random quilt, 1024 trajectories.
DeepJob SeedZeroJob(std::uint64_t iterations) {
    crt::srand(1);
    QuiltState s(0.0);
    AllocGrid(s, kGridCapacity);
    s.m_bUseRandom = 1;
    RandomNewQuilt(s);
    DeepJob job;
    job.quilt = QuiltOf(s);
    job.seed = 0.0;
    job.cells = 1024;
    job.trajectories = 1024;
    job.iterations = iterations;
    job.first = 0;
    job.last = job.trajectories;
    return job;
}

// Growth of a picture of 2048 pixels a side on range(1) threads (0: one per usable CPU): range(0)
// 0 the whole grid of 1024 cells, 1 the whole tile as a region (the same cells), 5 a part a
// fifth of the tile wide off its centre (10240 cells per period, 2048 x 2048 of them kept).
// The best of the runs.
void BM_DeepRegionGrowth(benchmark::State& state) {
    const unsigned threads =
        state.range(1) > 0 ? static_cast<unsigned>(state.range(1)) : DefaultDeepThreads();
    const DeepJob job = SeedZeroJob(threads == 1 ? 100'000'000 : 1'500'000'000);
    const DeepRegion region = state.range(0) == 5
                                  ? DeepRegionOfTile({0.1, 0.1, 0.3, 0.3}, 2048, 2048)
                                  : WholeTileRegion(1024);
    double best = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        DeepOutcome outcome = DeepOutcome::Done;
        if (state.range(0) == 0) {
            DeepCounts counts(1024);
            const auto grown = Clock::now();
            outcome = GrowDeep(job, counts, {.threads = threads});
            best = std::max(best, static_cast<double>(job.iterations) /
                                      std::chrono::duration<double>(Clock::now() - grown).count());
        } else {
            RegionCounts counts(region);
            const auto grown = Clock::now();
            outcome = GrowDeepRegion(job, counts, {.threads = threads});
            best = std::max(best, static_cast<double>(job.iterations) /
                                      std::chrono::duration<double>(Clock::now() - grown).count());
        }
        if (outcome != DeepOutcome::Done) {
            state.SkipWithError("the growth did not end");
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["steps/s"] = best;
    state.counters["threads"] = threads;
}

BENCHMARK(BM_DeepRegionGrowth)
    ->ArgNames({"zoom", "threads"})
    ->ArgsProduct({{0, 1, 5}, {1, 0}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mosaikon

BENCHMARK_MAIN();
