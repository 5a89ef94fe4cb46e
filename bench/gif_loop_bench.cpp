// The colour loop file of the program's largest picture (598 x 598): one full turn of 255
// frames, and a few frames spread over it, into a sink that only counts.
#include <benchmark/benchmark.h>

#include "io/gif_loop_writer.h"

namespace {

using namespace mosaikon;

class CountingSink : public ByteSink {
  public:
    IoStatus Write(const void*, std::size_t size) override {
        bytes += size;
        return {};
    }
    std::size_t bytes = 0;
};

// Rings of slowly changing indices, as a grown quilt's counts give.
IndexedPicture LargestPicture() {
    IndexedPicture picture;
    picture.width = picture.height = 598;
    picture.row = [](std::uint32_t top, std::uint8_t* out) {
        for (std::uint32_t x = 0; x < 598; ++x) {
            const std::uint32_t dx = x > 299 ? x - 299 : 299 - x;
            const std::uint32_t dy = top > 299 ? top - 299 : 299 - top;
            out[x] = static_cast<std::uint8_t>((dx * dx + dy * dy) / 700 % 256);
        }
    };
    for (std::uint32_t k = 0; k < 256; ++k) {
        picture.colours[k] = 0xFF000000u | k << 16 | (255 - k) << 8 | (k * 7 % 256);
    }
    return picture;
}

void BM_GifLoop(benchmark::State& state) {
    const IndexedPicture picture = LargestPicture();
    const int frames = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        benchmark::DoNotOptimize(WriteGifLoop(sink, picture, frames));
        bytes = sink.bytes;
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GifLoop)->Arg(255)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
