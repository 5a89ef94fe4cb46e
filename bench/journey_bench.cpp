// What a journey's frame costs at 1024 cells (10^8 steps, 1024 trajectories): an 8-frame orbit
// through the headless renderer, its 4 exposure frames included, as PNG frames or as a video.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <sstream>
#include <string>

#include "render/render_run.h"

namespace {

constexpr int kFrames = 8;

void BM_JourneyFrames(benchmark::State& state) {
    const std::filesystem::path folder =
        "/tmp/mosaikon_journey_bench_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const char* const outputs[] = {"%02d.png", "clip.mp4", "clip.webm"};
    const std::string output = (folder / outputs[state.range(0)]).string();
    for (auto _ : state) {
        std::ostringstream out, err;
        const int code = mosaikon::RenderMain(
            {"--deep", "--seed", "3", "--cells", "1024", "--iterations", "100000000", "--orbit",
             "beta=0.002,gamma=0.001", "--frames", std::to_string(kFrames), "-o", output},
            {out, err, false});
        if (code != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// 0: PNG frames; 1: an MP4 (H.264); 2: a WebM (VP9).
BENCHMARK(BM_JourneyFrames)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
