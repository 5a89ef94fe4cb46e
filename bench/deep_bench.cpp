// Recorded steps per second of the deep renderer on one thread and on every core, beside
// StepQuilt's steps per second, measured in the same run so that their ratios hold; and the
// growth into a grid that fits the caches beside one of a print's size, far past them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "deep/deep_grow.h"
#include "engine/hit_grid.h"
#include "engine/step_quilt.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The random quilt of seed 0 on the default grid: the quilt both sides step.
QuiltState StartQuilt() {
    crt::srand(1);
    QuiltState s(0.0);
    AllocGrid(s, kGridCapacity);
    s.m_bUseRandom = 1;
    RandomNewQuilt(s);
    return s;
}

// StepQuilt's steps per second over a default run (3500001 steps).
double StepQuiltRate() {
    RandomRestartPort port;
    QuiltState s = StartQuilt();
    const std::int64_t steps = kDefaultMaxIterations + 1;
    const auto start = Clock::now();
    RunSteps(s, port, steps);
    const double took = Seconds(start);
    benchmark::DoNotOptimize(s.m_dX);
    return static_cast<double>(steps) / took;
}

// Recorded steps per second of a deep job of 1024 trajectories on `threads` threads, into a
// grid of `cells` x `cells` (the default: 1024) taken before the clock starts.
double DeepRate(unsigned threads, std::uint64_t iterations, std::uint32_t cells = 1024) {
    const QuiltState s = StartQuilt();
    DeepJob job;
    job.quilt = DeepQuiltOf(s);
    job.seed = 0.0;
    job.cells = cells;
    job.trajectories = 1024;
    job.iterations = iterations;
    job.first = 0;
    job.last = job.trajectories;
    DeepCounts counts(job.cells);
    // The system hands out a fresh grid's pages at their first touch: had here, the clock
    // counts the growth alone, whichever way the grid's memory is had.
    std::fill(counts.data(), counts.data() + counts.size(), std::uint64_t{0});
    const auto start = Clock::now();
    GrowDeep(job, counts, {.threads = threads});
    const double took = Seconds(start);
    benchmark::DoNotOptimize(counts.data()[0]);
    return static_cast<double>(iterations) / took;
}

// Each figure is the best of the runs: other work on the machine only ever slows a run down.
void BM_DeepBesideStepQuilt(benchmark::State& state) {
    const unsigned cores = DefaultDeepThreads();
    double quilt = 0.0, one = 0.0, all = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        quilt = std::max(quilt, StepQuiltRate());
        one = std::max(one, DeepRate(1, 200'000'000));
        all = std::max(all, DeepRate(cores, 2'000'000'000));
        state.SetIterationTime(Seconds(start));
    }
    state.counters["StepQuilt/s"] = quilt;
    state.counters["deep 1 thread/s"] = one;
    state.counters["deep all cores/s"] = all;
    state.counters["cores"] = cores;
    state.counters["1 thread / StepQuilt"] = one / quilt;
    state.counters["all / (cores x 1 thread)"] = all / (cores * one);
}

BENCHMARK(BM_DeepBesideStepQuilt)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// Growth at range(0) cells on range(1) threads (0: one per core), a few seconds a run: the
// scatter of the counts into a grid far past the caches sets a print's speed, so its rate is
// held against the rate at 1024 cells, where the grid fits them. The best of the runs.
void BM_DeepGrowth(benchmark::State& state) {
    const auto cells = static_cast<std::uint32_t>(state.range(0));
    const unsigned threads =
        state.range(1) > 0 ? static_cast<unsigned>(state.range(1)) : DefaultDeepThreads();
    const std::uint64_t iterations = threads == 1 ? 100'000'000 : 1'500'000'000;
    double best = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        best = std::max(best, DeepRate(threads, iterations, cells));
        state.SetIterationTime(Seconds(start));
    }
    state.counters["steps/s"] = best;
    state.counters["threads"] = threads;
}

BENCHMARK(BM_DeepGrowth)
    ->ArgNames({"cells", "threads"})
    ->ArgsProduct({{1024, 8192}, {1, 0}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mosaikon

BENCHMARK_MAIN();
