// Steps per second of StepQuilt over a default run, beside a naive transcription of the step,
// and the cost of counting the hit cells.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "engine/hit_grid.h"
#include "engine/map_step.h"
#include "engine/step_quilt.h"
#include "params/random_new_quilt.h"
#include "params/random_restart_port.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

// A default run: the maximum of 3500000 gives 3500001 steps.
constexpr std::int64_t kRunSteps = kDefaultMaxIterations + 1;

// The same starting quilt for every benchmark: fixed seeds, a random quilt of size n.
void StartQuilt(QuiltState& s, std::int64_t n) {
    crt::srand(1);
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = static_cast<std::uint16_t>(n);
    s.m_bUseRandom = 1;
    RandomNewQuilt(s);
}

// Hides a value from the optimiser, so that a sine and a cosine of one angle stay two calls
// instead of being paired into one sincos.
double Opaque(double v) {
    asm("" : "+x"(v));
    return v;
}

// The step as its description reads: ten library calls for the trigonometry, a branch for
// each case of the wrap, everything through the state's fields.
template <bool kPaired>
void NaiveMapStep(QuiltState& s) {
    const auto arg = [](double v) { return kPaired ? v : Opaque(v); };
    const double x = s.m_dX;
    const double y = s.m_dY;
    s.m_dArgX = s.m_dTwoPi * x;
    s.m_dArg2X = s.m_dArgX * 2.0;
    s.m_dArg3X = s.m_dArgX + s.m_dArg2X;
    s.m_dArgY = s.m_dTwoPi * y;
    s.m_dArg2Y = s.m_dArgY * 2.0;
    s.m_dArg3Y = s.m_dArgY + s.m_dArg2Y;
    s.m_dSinX = std::sin(arg(s.m_dArgX));
    s.m_dSin2X = std::sin(arg(s.m_dArg2X));
    s.m_dSinY = std::sin(arg(s.m_dArgY));
    s.m_dSin2Y = std::sin(arg(s.m_dArg2Y));
    const double sin3X = std::sin(arg(s.m_dArg3X));
    const double sin3Y = std::sin(arg(s.m_dArg3Y));
    const double cosX = std::cos(arg(s.m_dArgX));
    const double cos2X = std::cos(arg(s.m_dArg2X));
    const double cosY = std::cos(arg(s.m_dArgY));
    const double cos2Y = std::cos(arg(s.m_dArg2Y));
    const double nx = cosY * s.m_dSinX * s.m_dAlpha + cos2Y * sin3X * s.m_dGamma -
                      s.m_dOmega * s.m_dSinY + s.m_dEmm * x + s.m_dLambda * s.m_dSinX +
                      s.m_dBeta * s.m_dSin2X + s.m_dShiftX;
    const double ny = cosX * s.m_dSinY * s.m_dAlpha + cos2X * sin3Y * s.m_dGamma -
                      s.m_dOmega * s.m_dSinX + y * s.m_dEmm + s.m_dLambda * s.m_dSinY +
                      s.m_dBeta * s.m_dSin2Y + s.m_dShiftY;
    s.m_dX = WrapCoordinate(nx, s.m_nWholeX);
    s.m_dY = WrapCoordinate(ny, s.m_nWholeY);
}

template <bool kPaired>
void NaiveStepQuilt(QuiltState& s, RestartPort& port) {
    if (s.m_bInStep == 1) {
        return;
    }
    s.m_bInStep = 1;
    if (RunPastMaximum(s)) {
        s.m_bFinished = 1;
        s.m_bIterating = 0;
    } else {
        s.m_lIteration = s.m_lIteration + 1;
        s.m_bFinished = 0;
        s.m_bIterating = 1;
        NaiveMapStep<kPaired>(s);
        if (s.m_lIteration > WARMUP_ITERATIONS) {
            ComputeCell(s);
            if (s.m_lIteration % CHECK_PERIOD == 0) {
                CheckConvergence(s, port);
            }
            IncrementCell(s, static_cast<std::uint16_t>(s.m_nCellY),
                          static_cast<std::uint16_t>(s.m_nCellX));
        }
    }
    s.m_bInStep = 0;
}

using RunFn = void (*)(QuiltState&, RestartPort&);

void RunFast(QuiltState& s, RestartPort& port) {
    RunSteps(s, port, kRunSteps);
}
void RunBaseline(QuiltState& s, RestartPort& port) {
    RunStepsBaseline(s, port, kRunSteps);
}
template <bool kPaired>
void RunNaive(QuiltState& s, RestartPort& port) {
    for (std::int64_t k = 0; k < kRunSteps; ++k) {
        NaiveStepQuilt<kPaired>(s, port);
    }
}

// Seconds for one default run from the starting quilt; the setup is not timed.
double TimeRun(RunFn run, std::int64_t n) {
    RandomRestartPort port;
    QuiltState s(0.0);
    StartQuilt(s, n);
    const auto start = std::chrono::steady_clock::now();
    run(s, port);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(s.m_dX);
    return took.count();
}

template <RunFn kRun>
void BM_Run(benchmark::State& state) {
    double seconds = 0.0;
    for (auto _ : state) {
        const double took = TimeRun(kRun, state.range(0));
        seconds += took;
        state.SetIterationTime(took);
    }
    state.counters["steps/s"] =
        static_cast<double>(kRunSteps) * static_cast<double>(state.iterations()) / seconds;
}

// StepQuilt and the ten-call transcription in the same run, so their ratio comes from one
// measurement; the sincos ratio is against the transcription that the compiler may pair.
void BM_StepQuiltVsNaive(benchmark::State& state) {
    double fast = 0.0, naive = 0.0, paired = 0.0;
    for (auto _ : state) {
        const double f = TimeRun(RunFast, state.range(0));
        const double v = TimeRun(RunNaive<false>, state.range(0));
        const double p = TimeRun(RunNaive<true>, state.range(0));
        fast += f;
        naive += v;
        paired += p;
        state.SetIterationTime(f + v + p);
    }
    const double runs = static_cast<double>(state.iterations()) * static_cast<double>(kRunSteps);
    state.counters["StepQuilt/s"] = runs / fast;
    state.counters["naive/s"] = runs / naive;
    state.counters["ratio"] = naive / fast;
    state.counters["vs sincos"] = paired / fast;
}

// One count of the hit cells of a grown quilt, as the status bar's progress pane makes a few
// times a second: its cost beside a second of stepping decides whether the pane may count.
void BM_HitCellCount(benchmark::State& state) {
    RandomRestartPort port;
    QuiltState s(0.0);
    StartQuilt(s, state.range(0));
    RunSteps(s, port, 1000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HitCellCount(s));
    }
    state.counters["cells"] = static_cast<double>(s.m_nRunSize) * s.m_nRunSize;
}

BENCHMARK(BM_HitCellCount)->Arg(100)->Arg(299)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Run<RunFast>)
    ->Name("StepQuilt")
    ->Arg(100)
    ->Arg(299)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<RunBaseline>)
    ->Name("StepQuilt_x86_64_baseline")
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<RunNaive<false>>)
    ->Name("NaiveTenCalls")
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<RunNaive<true>>)
    ->Name("NaiveSincosPaired")
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepQuiltVsNaive)
    ->Arg(100)
    ->Arg(299)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mosaikon

BENCHMARK_MAIN();
