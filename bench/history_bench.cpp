// The quilt history's file: what a full history costs to format, to write safely and to read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "history/quilt_history.h"
#include "history/quilt_history_file.h"

namespace mosaikon {
namespace {

// As many entries as the history keeps, each with a thumbnail of a typical size: a 64 x 64
// picture in 256 colours packs to a few kilobytes.
QuiltHistory FullHistory() {
    std::mt19937 random(1);
    QuiltHistory history;
    for (std::size_t k = 0; k < QuiltHistory::kMaxEntries; ++k) {
        HistoryEntry e;
        e.quilt.alpha = 0.0005 * static_cast<double>(k) - 0.2;
        e.quilt.beta = -0.3;
        e.size = 100;
        e.name = "Qs" + std::to_string(100000 + k);
        e.thumbnail = std::string("\x89PNG\r\n\x1a\n", 8);
        for (int b = 0; b < 4096; ++b) {
            e.thumbnail += static_cast<char>(random());
        }
        history.Record(e);
        history.SetThumbnail(e.thumbnail);
    }
    return history;
}

const std::string& BenchPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("history_bench_" + std::to_string(::getpid())) /
         "history.json")
            .string();
    return path;
}

void BM_FormatFullHistory(benchmark::State& state) {
    const QuiltHistory history = FullHistory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatHistory(history));
    }
}
BENCHMARK(BM_FormatFullHistory)->Unit(benchmark::kMillisecond);

// What each recorded quilt costs the window: a copy of the history handed to the writer's thread.
void BM_CopyFullHistory(benchmark::State& state) {
    const QuiltHistory history = FullHistory();
    for (auto _ : state) {
        QuiltHistory copy = history;
        benchmark::DoNotOptimize(copy.Entries().data());
    }
}
BENCHMARK(BM_CopyFullHistory)->Unit(benchmark::kMillisecond);

// What the window does once a write has ended: what the file held then merged into the history
// it has now, one quilt newer.
void BM_TakeInFullHistory(benchmark::State& state) {
    const QuiltHistory written = FullHistory();
    QuiltHistory now = written;
    HistoryEntry newer = now.Entries().back();
    newer.quilt.alpha = 0.3;
    newer.when += 1;
    now.Record(newer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MergeHistories(written, written, now).Entries().data());
    }
}
BENCHMARK(BM_TakeInFullHistory)->Unit(benchmark::kMillisecond);

// What the writer's thread does with it: the whole file written and forced onto the disk.
void BM_SaveFullHistory(benchmark::State& state) {
    const QuiltHistory history = FullHistory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveHistory(BenchPath(), history).ok());
    }
}
BENCHMARK(BM_SaveFullHistory)->Unit(benchmark::kMillisecond);

// The same under the lock, with the file read and merged first: what each write costs now
// that other programs may share the file.
void BM_SyncFullHistory(benchmark::State& state) {
    const QuiltHistory history = FullHistory();
    SaveHistory(BenchPath(), history);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SyncHistory(BenchPath(), history, history).status.ok());
    }
}
BENCHMARK(BM_SyncFullHistory)->Unit(benchmark::kMillisecond);

void BM_LoadFullHistory(benchmark::State& state) {
    SaveHistory(BenchPath(), FullHistory());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadHistory(BenchPath()).history.Entries().size());
    }
    std::filesystem::remove_all(std::filesystem::path(BenchPath()).parent_path());
}
BENCHMARK(BM_LoadFullHistory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mosaikon

BENCHMARK_MAIN();
