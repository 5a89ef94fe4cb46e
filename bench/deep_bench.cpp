// Recorded steps per second of the deep renderer on one thread and on every core, beside
// StepQuilt's steps per second, measured in the same run so that their ratios hold; and the
// growth into a grid that fits the caches beside one of a print's size, far past them; and the
// writing of a print's picture from its counts, also at 16 bits and supersampled; and the tone of a
// window's grid, as Deep View keeps its places and colours them and as the renderer colours its
// counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_spread.h"
#include "deep/cell_exchange.h"
#include "deep/deep_grow.h"
#include "deep/deep_kernel.h"
#include "deep/deep_png.h"
#include "deep/print_rows.h"
#include "deep/tone_places.h"
#include "engine/hit_grid.h"
#include "engine/quilt_state.h"
#include "engine/step_quilt.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"
#include "records/crt_rand.h"
#include "tests/support/in_order_rows.h"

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
double DeepRate(unsigned threads, std::uint64_t iterations, std::uint32_t cells = 1024,
                ExchangeMode exchange = ExchangeMode::Auto, DeepKernel kernel = DeepKernel::Best) {
    const QuiltState s = StartQuilt();
    DeepJob job;
    job.quilt = QuiltOf(s);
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
    GrowDeep(job, counts, {.threads = threads, .kernel = kernel, .exchange = exchange});
    const double took = Seconds(start);
    benchmark::DoNotOptimize(counts.data()[0]);
    return static_cast<double>(iterations) / took;
}

// Each figure is the best of the runs: other work on the machine only ever slows a run down.
// "All" is one thread per CPU this process may use (its affinity mask and CPU quota), not the
// machine's count, which a process held to some of them would never reach.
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
    state.counters["deep all usable CPUs/s"] = all;
    state.counters["usable CPUs"] = cores;
    state.counters["1 thread / StepQuilt"] = one / quilt;
    state.counters["all / (CPUs x 1 thread)"] = all / (cores * one);
}

// One thread at 1024 cells on each build of the step (range(0): baseline, AVX2, AVX-512), the
// rate of each run; a path this processor cannot run is skipped.
void BM_DeepKernel(benchmark::State& state) {
    const DeepKernel kernel = BuiltDeepKernels()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(DeepKernelName(kernel)));
    if (!CpuRunsDeepKernel(kernel)) {
        state.SkipWithError("this processor cannot run the kernel");
        return;
    }
    double rate = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rate = DeepRate(1, 200'000'000, 1024, ExchangeMode::Auto, kernel);
        state.SetIterationTime(Seconds(start));
    }
    state.counters["steps/s"] = rate;
}

BENCHMARK(BM_DeepKernel)
    ->ArgName("kernel")
    ->DenseRange(0, 2)
    ->Apply(WithSpread)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_DeepBesideStepQuilt)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// Growth at range(0) cells on range(1) threads (0: one per usable CPU), a few seconds a run: the
// scatter of the counts into a grid far past the caches sets a print's speed, so its rate is
// held against the rate at 1024 cells, where the grid fits them. Each run's rate, repeated to
// show the spread.
void BM_DeepGrowth(benchmark::State& state) {
    const auto cells = static_cast<std::uint32_t>(state.range(0));
    const unsigned threads =
        state.range(1) > 0 ? static_cast<unsigned>(state.range(1)) : DefaultDeepThreads();
    const std::uint64_t iterations = 200'000'000ull * threads;
    double rate = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rate = DeepRate(threads, iterations, cells);
        state.SetIterationTime(Seconds(start));
    }
    state.counters["steps/s"] = rate;
    state.counters["threads"] = threads;
}

BENCHMARK(BM_DeepGrowth)
    ->ArgNames({"cells", "threads"})
    ->ArgsProduct({{1024, 8192}, {1, 2, 4, 8, 0}})
    ->Apply(WithSpread)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The two exchanges side by side at range(0) cells on every usable CPU: each thread's private
// grid of bytes (range(1) = 0) against the bands (1). The switch between them,
// kPrivateGridMostCounters, is where the private grids stop winning. The best of the runs.
void BM_DeepExchangeModes(benchmark::State& state) {
    const auto cells = static_cast<std::uint32_t>(state.range(0));
    const ExchangeMode mode =
        state.range(1) == 0 ? ExchangeMode::PrivateGrids : ExchangeMode::Bands;
    const unsigned threads = DefaultDeepThreads();
    double rate = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rate = DeepRate(threads, 200'000'000ull * threads, cells, mode);
        state.SetIterationTime(Seconds(start));
    }
    state.counters["steps/s"] = rate;
    state.counters["threads"] = threads;
}

BENCHMARK(BM_DeepExchangeModes)
    ->ArgNames({"cells", "bands"})
    ->ArgsProduct({{1024, 2048, 2896, 4096, 8192}, {0, 1}})
    ->Apply(WithSpread)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The exchange alone: cells of range(1) senders, scattered over a grid of range(0) cells,
// added through it by one thread that acts every sender in turn, so that the figure is the
// cost of the queues and the adds without the wait for other threads, whatever else runs on
// the machine. Cells added per second.
void BM_CellExchangeAdds(benchmark::State& state) {
    const auto cells = static_cast<std::uint32_t>(state.range(0));
    const auto senders = static_cast<unsigned>(state.range(1));
    DeepCounts counts(cells);
    std::fill(counts.data(), counts.data() + counts.size(), std::uint64_t{0});
    constexpr std::size_t kSlice = 4096;  // a block's chunk of cells, as the growth sends them
    std::vector<std::uint32_t> recorded(kSlice * senders);
    std::uint64_t noise = 0x9E3779B97F4A7C15u;
    for (std::uint32_t& cell : recorded) {
        noise = noise * 6364136223846793005u + 1442695040888963407u;
        cell = static_cast<std::uint32_t>((noise >> 32) % counts.size());
    }
    CellExchange exchange(counts.data(), counts.size(), senders);
    std::uint64_t added = 0;
    for (auto _ : state) {
        for (unsigned t = 0; t < senders; ++t) {
            exchange.Add(t, recorded.data() + t * kSlice, kSlice, nullptr);
        }
        added += kSlice * senders;
    }
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(added), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_CellExchangeAdds)
    ->ArgNames({"cells", "senders"})
    ->ArgsProduct({{1024, 8192}, {1, 15}})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// Counts of a print's grid like a grown quilt's: most cells hit a few times, along bright
// curves many times.
DeepCounts PrintLikeCounts(std::uint32_t cells) {
    DeepCounts counts(cells);
    std::uint64_t noise = 0x9E3779B97F4A7C15u;
    for (std::uint32_t x = 0; x < cells; ++x) {
        for (std::uint32_t y = 0; y < cells; ++y) {
            noise = noise * 6364136223846793005u + 1442695040888963407u;
            const bool curve = (x * 7 + y * 3) % 97 < 5 || (x ^ y) % 251 < 3;
            counts.data()[std::uint64_t{x} * cells + y] = (noise >> 60) + (curve ? 400 : 0);
        }
    }
    return counts;
}

class CountingSink : public ByteSink {
  public:
    IoStatus Write(const void*, std::size_t size) override {
        bytes += size;
        return {};
    }
    std::uint64_t bytes = 0;
};

// Writing the 16384-pixel RGB picture of 8192 cells in the log tone from counts in memory:
// its rows composed on the writer's thread in order, beside composed by the threads that
// deflate them. The best of the runs, in seconds.
void BM_DeepPictureWrite(benchmark::State& state) {
    const DeepCounts counts = PrintLikeCounts(8192);
    const DeepTone tone(counts, {Tone::Log, 1.0}, PaletteTable{});
    double inOrder = 1e9, composed = 1e9;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        DeepPngRows rows(counts, tone, 1);
        testing::InOrderRows plain(rows);
        CountingSink one, many;
        auto began = Clock::now();
        WritePngRows(one, plain, {});
        inOrder = std::min(inOrder, Seconds(began));
        began = Clock::now();
        WritePngRows(many, rows, {});
        composed = std::min(composed, Seconds(began));
        bytes = many.bytes;
        state.SetIterationTime(Seconds(start));
    }
    state.counters["rows in order s"] = inOrder;
    state.counters["rows composed by the bands s"] = composed;
    state.counters["in order / composed"] = inOrder / composed;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_DeepPictureWrite)
    ->Apply(WithSpread)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Writing a print from the counts of 8192 cells on every core: at 8 and 16 bits a channel
// (arg 0), one cell a pixel or averaged from 2 x 2 and 4 x 4 (arg 1), so a picture of 16384,
// 8192 or 4096 pixels a side. The best of the runs, in seconds.
void BM_DeepPrintWrite(benchmark::State& state) {
    const DeepCounts counts = PrintLikeCounts(8192);
    // A palette table draws its colours from rand: the same draws for every case.
    crt::srand(1);
    const PaletteTable palette;
    const DeepTone tone(counts, {Tone::Log, 1.0}, palette);
    const PrintTone print(tone, static_cast<unsigned>(state.range(0)));
    const PrintCells cells(print, static_cast<std::uint32_t>(state.range(1)));
    double best = 1e9;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        PrintPngRows rows(counts, print, cells, 1);
        CountingSink sink;
        WritePngRows(sink, rows, {});
        best = std::min(best, Seconds(start));
        bytes = sink.bytes;
        state.SetIterationTime(Seconds(start));
    }
    state.counters["s"] = best;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_DeepPrintWrite)
    ->ArgsProduct({{8, 16}, {1, 2, 4}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The tones the benchmarks of the tone take: log, log at a gamma (the power on every small
// count), the program's rule, then the log tone exposed from the counts' percentiles (auto)
// and the histogram equalisation, which pass over the counts to rank them.
ToneSettings BenchTone(std::int64_t k) {
    ToneSettings settings = k == 0   ? ToneSettings(Tone::Log, 1.0)
                            : k == 1 ? ToneSettings(Tone::Log, 2.2)
                            : k == 2 ? ToneSettings(Tone::ProgramRule, 1.0)
                            : k == 3 ? ToneSettings(Tone::Log, 1.0)
                                     : ToneSettings(Tone::EqHist, 1.0);
    if (k == 3) {
        settings.range = kAutoRange;
    }
    return settings;
}

// A window's grid of 2048 cells toned as Deep View tones it: the tone made, every cell's place
// kept, and the colour of every place on the ramp.
void BM_TonePlaces(benchmark::State& state) {
    const DeepCounts counts = PrintLikeCounts(2048);
    const ToneSettings settings = BenchTone(state.range(0));
    for (auto _ : state) {
        const DeepTone tone(counts, settings, PaletteTable{});
        const std::vector<RampPlace> places = TonePlaces(counts, tone);
        const std::vector<Rgb> colours = tone.ColoursOfPlaces(tone.Ramp());
        benchmark::DoNotOptimize(places.data());
        benchmark::DoNotOptimize(colours.data());
    }
}

BENCHMARK(BM_TonePlaces)
    ->ArgName("tone")
    ->DenseRange(0, 4)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// The same grid toned as the renderer tones it: the tone made and every cell's pixel written.
void BM_ToneColours(benchmark::State& state) {
    const DeepCounts counts = PrintLikeCounts(2048);
    const ToneSettings settings = BenchTone(state.range(0));
    std::vector<std::uint8_t> out(counts.size() * 3);
    for (auto _ : state) {
        const DeepTone tone(counts, settings, PaletteTable{});
        for (std::uint64_t k = 0; k < counts.size(); ++k) {
            tone.Put(counts.data()[k], out.data() + 3 * k);
        }
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_ToneColours)
    ->ArgName("tone")
    ->DenseRange(0, 4)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mosaikon

BENCHMARK_MAIN();
