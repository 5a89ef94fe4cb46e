// ShowSpread: a benchmark repeated, its figures reported with their lowest and highest beside
// the mean, median and standard deviation, so that a figure quoted from it shows its spread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace mosaikon {

constexpr int kSpreadRepetitions = 5;

inline benchmark::internal::Benchmark* ShowSpread(benchmark::internal::Benchmark* b,
                                                  int repetitions = kSpreadRepetitions) {
    return b->Repetitions(repetitions)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        });
}

// For Benchmark::Apply.
inline void WithSpread(benchmark::internal::Benchmark* b) {
    ShowSpread(b);
}

// The same with fewer repetitions, for a benchmark of a minute a run.
template <int kRepetitions>
void WithSpreadOf(benchmark::internal::Benchmark* b) {
    ShowSpread(b, kRepetitions);
}

}  // namespace mosaikon
