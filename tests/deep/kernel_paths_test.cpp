// Every build of the deep step this processor runs against the baseline build, bit for bit.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "deep/deep_kernel.h"
#include "deep/lane_step.h"
#include "deep/lane_step_avx512.h"
#include "support/deep_fixture.h"

namespace mosaikon {

inline void PrintTo(DeepKernel kernel, std::ostream* os) {
    *os << DeepKernelName(kernel);
}

namespace {

using testing::SmallJob;

constexpr DeepKernel kWidePaths[] = {DeepKernel::Avx2, DeepKernel::Avx512};

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Bit for bit; a NaN only as a NaN, since which operand's NaN an instruction passes on is not
// part of the arithmetic.
bool SameValue(double a, double b) {
    return SameBits(a, b) || (std::isnan(a) && std::isnan(b));
}

#define SKIP_UNLESS_THE_CPU_RUNS(kernel)                                                         \
    if (!CpuRunsDeepKernel(kernel)) {                                                            \
        GTEST_SKIP() << "this processor cannot run the " << DeepKernelName(kernel) << " kernel"; \
    }

class KernelPathTest : public ::testing::TestWithParam<DeepKernel> {};

// Points on and next to the period's edges, negative zero, tiny and huge coordinates, then
// ordinary starts: nineteen lanes, so that every vector width ends with a part-filled vector.
std::vector<DeepPoint> EdgePoints() {
    const double below1 = std::nextafter(1.0, 0.0);
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<DeepPoint> points = {
        {0.0, 0.0},      {-0.0, 0.5},    {1.0, 1.0},    {below1, 0.25}, {0.75, below1},
        {tiny, -tiny},   {-tiny, 0.125}, {1e-300, 0.9}, {0.5, -0.0},    {1e6, -3.5e5},
        {3e9, 0.5},      {-1e300, 0.3},  {0.3, 0.6},    {0.999, 0.001}, {0.1012, 0.59051},
        {0.875, 0.0625}, {0.2, 0.8},     {0.66, 0.33},  {0.45, 0.55},
    };
    return points;
}

// Long runs of every lane: a run of the chaotic map that any difference of a bit had long
// since carried far away.
TEST_P(KernelPathTest, EveryLaneFollowsTheBaselineBitForBitOverALongRun) {
    const DeepKernel kernel = GetParam();
    SKIP_UNLESS_THE_CPU_RUNS(kernel);
    for (const Quilt& quilt :
         {testing::ReferenceQuilt(), testing::WrappingQuilt(), testing::SeedZeroQuilt(),
          Quilt{0.2, -0.4, 0.2, 0.1111, -0.01, 2.0, 0.5}}) {
        std::vector<DeepPoint> baseline = EdgePoints();
        std::vector<DeepPoint> wide = baseline;
        for (int round = 0; round < 20; ++round) {
            StepDeepPoints(quilt, baseline.data(), baseline.size(), 10'000, DeepKernel::Baseline);
            StepDeepPoints(quilt, wide.data(), wide.size(), 10'000, kernel);
            for (std::size_t l = 0; l < wide.size(); ++l) {
                ASSERT_TRUE(SameValue(wide[l].x, baseline[l].x) &&
                            SameValue(wide[l].y, baseline[l].y))
                    << "lane " << l << " after " << (round + 1) * 10'000 << " steps: (" << wide[l].x
                    << ", " << wide[l].y << ") against (" << baseline[l].x << ", " << baseline[l].y
                    << ")";
            }
        }
    }
}

// The wrap alone, on the values where it turns: at, just inside and just outside 0 and 1,
// negative zero, the smallest values either side of 0 (whose sum with 1 rounds to 1), whole
// numbers, the ends of the 16- and 32-bit ranges and far past them, infinities and NaNs.
const double kWrapValues[] = {
    0.0,
    -0.0,
    1.0,
    std::nextafter(1.0, 2.0),
    std::nextafter(1.0, 0.0),
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::min(),
    -1e-17,
    -0.25,
    -1.0,
    std::nextafter(-1.0, 0.0),
    std::nextafter(-1.0, -2.0),
    2.0,
    -2.0,
    1.5,
    -7.75,
    32767.5,
    -32768.5,
    2147483647.25,
    -2147483648.75,
    2147483648.5,
    -2147483649.5,
    3e9,
    -3e9,
    1e300,
    -1e300,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::max(),
};
constexpr std::size_t kWrapCount = sizeof kWrapValues / sizeof kWrapValues[0];

// Out of line and through memory, so that no value is known to the compiler.
[[gnu::noinline]] void WrapBaseline(const double* in, double* out, std::size_t n) {
    for (std::size_t k = 0; k + 4 <= n; k += 4) {
        deep_detail::Quad v, w;
        std::memcpy(&v, in + k, sizeof v);
        deep_detail::WrapLanes(v, w);
        std::memcpy(out + k, &w, sizeof w);
    }
}

[[gnu::noinline, gnu::target("avx2")]] void WrapAvx2(const double* in, double* out, std::size_t n) {
    for (std::size_t k = 0; k + 4 <= n; k += 4) {
        deep_detail::Quad v, w;
        std::memcpy(&v, in + k, sizeof v);
        deep_detail::WrapLanes(v, w);
        std::memcpy(out + k, &w, sizeof w);
    }
}

[[gnu::noinline, MOSAIKON_AVX512]] void WrapAvx512(const double* in, double* out, std::size_t n) {
    for (std::size_t k = 0; k + 8 <= n; k += 8) {
        _mm512_storeu_pd(out + k, deep_detail::Fold512(_mm512_loadu_pd(in + k)));
    }
}

TEST_P(KernelPathTest, TheWrapOfEveryEdgeValueIsTheBaselinesInEveryLane) {
    const DeepKernel kernel = GetParam();
    SKIP_UNLESS_THE_CPU_RUNS(kernel);
    // Every value in every lane of a vector: the table shifted by one lane at a time.
    std::vector<double> in;
    for (std::size_t shift = 0; shift < 8; ++shift) {
        for (std::size_t k = 0; k < 8 * kWrapCount; ++k) {
            in.push_back(kWrapValues[(k + shift) % kWrapCount]);
        }
    }
    std::vector<double> expected(in.size()), got(in.size());
    WrapBaseline(in.data(), expected.data(), in.size());
    (kernel == DeepKernel::Avx2 ? WrapAvx2 : WrapAvx512)(in.data(), got.data(), in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
        EXPECT_TRUE(SameBits(got[k], expected[k]))
            << in[k] << " in lane " << k % 8 << " wraps to " << got[k] << ", not " << expected[k];
    }
    // The program's rule where it is plain: -0.25 becomes 0.75, -1 becomes 1, 1 stays 1, a
    // tiny negative value becomes 1.
    EXPECT_EQ(expected[9], 0.75);
    EXPECT_EQ(expected[10], 1.0);
    EXPECT_EQ(expected[2], 1.0);
    EXPECT_EQ(expected[6], 1.0);
}

DeepCounts GrowWith(const DeepJob& job, DeepControl control) {
    DeepCounts counts(job.cells);
    EXPECT_EQ(GrowDeep(job, counts, control), DeepOutcome::Done);
    return counts;
}

// Whole growths: blocks paired and parted at turns that end inside the warm-up, on its last
// step, one step before the extra step and on it; part-filled blocks; any threads.
TEST_P(KernelPathTest, GrowsTheBaselinesCountsForAnyThreadsAndTurns) {
    const DeepKernel kernel = GetParam();
    SKIP_UNLESS_THE_CPU_RUNS(kernel);
    const DeepJob jobs[] = {
        SmallJob(testing::WrappingQuilt(), 37, 11, 20011),
        SmallJob(testing::SeedZeroQuilt(), 64, 43, 300'017, 0.0),
        SmallJob(testing::ReferenceQuilt(), 100, 1, 5000),
    };
    for (const DeepJob& job : jobs) {
        const DeepCounts expected = GrowWith(job, {.threads = 1, .kernel = DeepKernel::Baseline});
        for (const std::uint64_t slice : {0u, 1u, 7u, 1000u, 3000u, 4818u, 4819u}) {
            for (const unsigned threads : {1u, 2u, 5u}) {
                EXPECT_TRUE(GrowWith(job, {.threads = threads, .kernel = kernel, .slice = slice}) ==
                            expected)
                    << job.trajectories << " trajectories, slice " << slice << ", " << threads
                    << " threads";
            }
        }
    }
}

TEST_P(KernelPathTest, GrowsTheBaselinesCountsOfARegion) {
    const DeepKernel kernel = GetParam();
    SKIP_UNLESS_THE_CPU_RUNS(kernel);
    const DeepJob job = SmallJob(testing::SeedZeroQuilt(), 20, 45, 400'009, 0.0);
    for (const DeepRegion region : {DeepRegion{20, 4, 8, 12, 7}, DeepRegion{20, 0, 0, 40, 40}}) {
        RegionCounts expected(region);
        ASSERT_EQ(GrowDeepRegion(job, expected, {.threads = 1, .kernel = DeepKernel::Baseline}),
                  DeepOutcome::Done);
        for (const unsigned threads : {1u, 3u}) {
            RegionCounts got(region);
            ASSERT_EQ(
                GrowDeepRegion(job, got, {.threads = threads, .kernel = kernel, .slice = 999}),
                DeepOutcome::Done);
            EXPECT_TRUE(got == expected) << threads << " threads";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Wide, KernelPathTest, ::testing::ValuesIn(kWidePaths),
                         [](const auto& test) { return std::string(DeepKernelName(test.param)); });

bool RunsAll(DeepKernel) {
    return true;
}
bool LacksAvx512(DeepKernel k) {
    return k != DeepKernel::Avx512;
}

TEST(DeepKernelRequest, NamesAPathTheProcessorRunsOrIsRefusedSayingWhy) {
    struct Case {
        const char* value;
        bool (*runs)(DeepKernel);
        DeepKernel kernel;
        const char* problem;  // a part of the message; nullptr: no problem
    };
    const Case cases[] = {
        {nullptr, RunsAll, DeepKernel::Best, nullptr},
        {"", RunsAll, DeepKernel::Best, nullptr},
        {"baseline", LacksAvx512, DeepKernel::Baseline, nullptr},
        {"avx2", LacksAvx512, DeepKernel::Avx2, nullptr},
        {"avx512", RunsAll, DeepKernel::Avx512, nullptr},
        {"avx512", LacksAvx512, DeepKernel::Best,
         "MOSAIKON_KERNEL=avx512: this processor cannot run that kernel (it runs baseline, avx2)"},
        {"AVX2", RunsAll, DeepKernel::Best,
         "MOSAIKON_KERNEL=AVX2: no such kernel (the kernels are baseline, avx2, avx512)"},
        {"best", RunsAll, DeepKernel::Best, "no such kernel"},
        {"sse2", RunsAll, DeepKernel::Best, "no such kernel"},
    };
    for (const Case& c : cases) {
        const DeepKernelRequest r = ParseDeepKernelRequest(c.value, c.runs);
        EXPECT_EQ(r.kernel, c.kernel) << (c.value ? c.value : "(none)");
        if (c.problem == nullptr) {
            EXPECT_EQ(r.problem, "") << c.value;
        } else {
            EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
        }
    }
}

// The environment names the path a growth takes when it asks for the best; a path the
// processor lacks gives way to the widest narrower one.
TEST(DeepKernelRequest, TheEnvironmentChoosesThePathOfBest) {
    ASSERT_EQ(::setenv("MOSAIKON_KERNEL", "baseline", 1), 0);
    EXPECT_EQ(ResolveDeepKernel(DeepKernel::Best), DeepKernel::Baseline);
    EXPECT_EQ(ResolveDeepKernel(DeepKernel::Avx2),
              CpuRunsDeepKernel(DeepKernel::Avx2) ? DeepKernel::Avx2 : DeepKernel::Baseline);
    ASSERT_EQ(::setenv("MOSAIKON_KERNEL", "no-such", 1), 0);
    EXPECT_EQ(ResolveDeepKernel(DeepKernel::Best), WidestDeepKernel());
    ASSERT_EQ(::unsetenv("MOSAIKON_KERNEL"), 0);
    EXPECT_EQ(ResolveDeepKernel(DeepKernel::Best), WidestDeepKernel());
    EXPECT_TRUE(CpuRunsDeepKernel(WidestDeepKernel()));
    EXPECT_EQ(BuiltDeepKernels().front(), DeepKernel::Baseline);
}

}  // namespace
}  // namespace mosaikon
