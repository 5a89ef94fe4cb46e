// Steps per second of a whole default run through the headless renderer, files included.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <sstream>
#include <string>

#include "render/render_run.h"

namespace {

void BM_DefaultRender(benchmark::State& state) {
    const std::string folder = "/tmp/mosaikon_render_bench_" + std::to_string(::getpid());
    mosaikon::RenderOptions options;
    options.seed = 0.0;
    if (state.range(0) == 1) {
        options.outputs = {{folder + ".bmp", mosaikon::OutputKind::Bmp},
                           {folder + ".pcx", mosaikon::OutputKind::Pcx},
                           {folder + ".png", mosaikon::OutputKind::Png}};
    }
    std::int64_t steps = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        const mosaikon::RenderResult result = mosaikon::RunRender(options, {out, err, false});
        if (result.exitCode != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        steps += result.steps;
    }
    for (const char* ext : {".bmp", ".pcx", ".png"}) {
        ::unlink((folder + ext).c_str());
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
// 0: the run alone; 1: the run and its three picture files.
BENCHMARK(BM_DefaultRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
