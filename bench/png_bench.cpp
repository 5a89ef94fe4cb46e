// Writing a 16384-pixel RGB picture of deep-like rows: the PNG encoder on one thread and on
// every core, beside single-stream libpng writes of the same rows, in the same run so that
// their ratios hold. The bytes go to a sink that only counts them.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/bench_spread.h"
#include "io/png_encoder.h"
#include "records/usable_cpus.h"

namespace mosaikon {
namespace {

constexpr std::uint32_t kSide = 16384;
// Distinct rows, each longer than the compressor's window, so repeating them gains nothing.
constexpr std::uint32_t kPoolRows = 61;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Rows like a deep picture's in the log tone: a dark field crossed by bright, grainy curves,
// whose low bits are noise (counts of a few hits each), so they compress to about half.
std::vector<std::vector<std::uint8_t>> DeepLikeRows() {
    std::vector<std::vector<std::uint8_t>> pool(kPoolRows,
                                                std::vector<std::uint8_t>(3 * std::size_t{kSide}));
    std::uint64_t noise = 0x9E3779B97F4A7C15u;
    for (std::uint32_t r = 0; r < kPoolRows; ++r) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const double t = x / double{kSide};
            const double curves = std::sin(40 * t + r) * std::sin(7 * t * (r + 3));
            const double density = std::max(0.0, curves) * std::max(0.0, curves);
            noise = noise * 6364136223846793005u + 1442695040888963407u;
            const double grain = density > 0.02 ? static_cast<double>(noise >> 59) : 0.0;
            const double v = std::min(255.0, 230 * density + grain);
            std::uint8_t* p = &pool[r][3 * std::size_t{x}];
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v * 0.8);
            p[2] = static_cast<std::uint8_t>(v * v / 255);
        }
    }
    return pool;
}

const std::vector<std::uint8_t>& RowOf(const std::vector<std::vector<std::uint8_t>>& pool,
                                       std::uint32_t y) {
    return pool[(y * 17) % kPoolRows];
}

class CountingSink : public ByteSink {
  public:
    IoStatus Write(const void*, std::size_t size) override {
        bytes += size;
        return {};
    }
    std::uint64_t bytes = 0;
};

// The encoder's file size, written on `threads` threads.
std::uint64_t EncoderWrite(const std::vector<std::vector<std::uint8_t>>& pool, unsigned threads) {
    PngHeader header;
    header.width = header.height = kSide;
    header.colour = PngColour::Rgb8;
    CountingSink sink;
    PngEncoder encoder(sink, header, threads);
    bool ok = encoder.Begin().ok();
    for (std::uint32_t y = 0; y < kSide && ok; ++y) {
        ok = encoder.WriteRow(RowOf(pool, y).data()).ok();
    }
    ok = ok && encoder.Finish().ok();
    return ok ? sink.bytes : 0;
}

void CountBytes(png_structp png, png_bytep, std::size_t size) {
    *static_cast<std::uint64_t*>(png_get_io_ptr(png)) += size;
}

// libpng's file size, one zlib stream on one thread; `plain` writes with no filter at level
// 1 as the encoder does, else with libpng's adaptive filters at its default level.
std::uint64_t LibpngWrite(const std::vector<std::vector<std::uint8_t>>& pool, bool plain) {
    std::uint64_t bytes = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &bytes, CountBytes, nullptr);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (plain) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
    }
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        png_write_row(png, RowOf(pool, y).data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// One write of each kind per iteration; each time is the best of the iterations.
void BM_PngWriteBesideLibpng(benchmark::State& state) {
    const auto pool = DeepLikeRows();
    const unsigned cores = UsableCpuCount();
    double one = 1e9, all = 1e9, plain = 1e9, adaptive = 1e9;
    std::uint64_t size = 0, plainSize = 0, adaptiveSize = 0;
    const auto timed = [](double& best, const auto& write) {
        const auto start = Clock::now();
        const std::uint64_t bytes = write();
        best = std::min(best, Seconds(start));
        return bytes;
    };
    for (auto _ : state) {
        const auto start = Clock::now();
        timed(one, [&] { return EncoderWrite(pool, 1); });
        size = timed(all, [&] { return EncoderWrite(pool, 0); });
        plainSize = timed(plain, [&] { return LibpngWrite(pool, true); });
        adaptiveSize = timed(adaptive, [&] { return LibpngWrite(pool, false); });
        state.SetIterationTime(Seconds(start));
    }
    const double raw = 3.0 * kSide * kSide;
    state.counters["cores"] = cores;
    state.counters["encoder 1 thread s"] = one;
    state.counters["encoder all cores s"] = all;
    state.counters["libpng none/1 s"] = plain;
    state.counters["libpng adaptive/6 s"] = adaptive;
    state.counters["all cores / libpng none/1"] = all / plain;
    state.counters["encoder MB"] = static_cast<double>(size) / 1e6;
    state.counters["libpng none/1 MB"] = static_cast<double>(plainSize) / 1e6;
    state.counters["libpng adaptive/6 MB"] = static_cast<double>(adaptiveSize) / 1e6;
    state.counters["encoder / raw"] = static_cast<double>(size) / raw;
    state.counters["encoder / libpng none/1"] =
        static_cast<double>(size) / static_cast<double>(plainSize);
}

// Backs the README's figures: repeated, with their spread.
BENCHMARK(BM_PngWriteBesideLibpng)
    ->Apply(WithSpreadOf<3>)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mosaikon

BENCHMARK_MAIN();
