// Steps per second of StepQuilt over a default run.
#include <benchmark/benchmark.h>

#include "engine/step_quilt.h"
#include "params/random_new_quilt.h"

namespace {

class NoDialogs : public mosaikon::RestartPort {
public:
    void ShowConvergedWarning() override {}
    void ChooseQuilt() override {}
};

void BM_DefaultRun(benchmark::State& state) {
    NoDialogs port;
    std::int64_t steps = 0;
    for (auto _ : state) {
        mosaikon::QuiltState s(0.0);
        mosaikon::AllocGrid(s, mosaikon::kGridCapacity);
        s.m_nGridSize = static_cast<std::uint16_t>(state.range(0));
        s.m_bUseRandom = 1;
        mosaikon::RandomNewQuilt(s);
        const std::int32_t before = s.m_lIteration;
        mosaikon::RunSteps(s, port, 3500001);
        steps += 3500001;
        benchmark::DoNotOptimize(s.m_dX + before);
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DefaultRun)->Arg(100)->Arg(299)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
