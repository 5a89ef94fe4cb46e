/*
 * Steps a set of points through the vector kernels and through the engine's own MapStep side by
 * side, and demands the same bits from both after every step. EngineState gives each point an
 * engine of its own, so point l and engine l stay paired for the whole run. The parameters cross
 * five quilts with four kernel choices, and a kernel the processor cannot run is skipped. A
 * separate test checks how a point is turned into a counter index.
 */
#include "deep/lane_step.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "deep/deep_grow.h"
#include "engine/map_step.h"
#include "engine/quilt_state.h"
#include "support/deep_fixture.h"

namespace mosaikon {
namespace {

// Stricter than ==, which would let 0.0 pass for -0.0; it also accepts a NaN against a NaN of the
// same bits.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The start is written after ApplyQuilt, so it stands whatever that call leaves in the
// coordinates.
QuiltState EngineState(const Quilt& q, DeepPoint start) {
    QuiltState s(0.0);
    s.m_dTwoPi = kTwoPi;
    ApplyQuilt(s, q);
    s.m_dX = start.x;
    s.m_dY = start.y;
    return s;
}

struct KernelCase {
    const char* name;
    Quilt quilt;
};

void PrintTo(const KernelCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

// Outside the unnamed namespace because googletest finds PrintTo by argument-dependent lookup, in
// the namespace of DeepKernel; inline allows the same definition in another test file of one
// program.
inline void PrintTo(DeepKernel kernel, std::ostream* os) {
    *os << DeepKernelName(kernel);
}

namespace {

class LaneStepTest : public ::testing::TestWithParam<std::tuple<KernelCase, DeepKernel>> {};

// Every lane follows the engine's MapStep bit for bit, step after step, whichever lane it
// sits in and whichever build runs it; points on the period's edges (0 and 1) included.
TEST_P(LaneStepTest, EveryLaneFollowsTheEnginesMapStepBitForBit) {
    const auto& [c, kernel] = GetParam();
    if (!CpuRunsDeepKernel(kernel)) {
        GTEST_SKIP() << "this processor cannot run the " << DeepKernelName(kernel) << " kernel";
    }
    std::vector<DeepPoint> points = {{0.3, 0.6},     {0.0, 0.0},   {1.0, 0.5},       {0.5, 1.0},
                                     {0.999, 0.001}, {0.25, 0.75}, {0.1012, 0.59051}};
    // Seven points and these six make 13 lanes, no multiple of 4 or 8, so the last vector is
    // part-filled.
    for (std::uint64_t k = 0; k < 6; ++k) {
        points.push_back(StartOfTrajectory(3.0, k));
    }
    std::vector<QuiltState> engines;
    for (const DeepPoint& p : points) {
        engines.push_back(EngineState(c.quilt, p));
    }
    for (int step = 1; step <= 4000; ++step) {
        // One step a call, so that a failure names the first step that differs; the points carry
        // the state from call to call.
        StepDeepPoints(c.quilt, points.data(), points.size(), 1, kernel);
        for (std::size_t l = 0; l < points.size(); ++l) {
            MapStep(engines[l]);
            ASSERT_TRUE(SameBits(points[l].x, engines[l].m_dX) &&
                        SameBits(points[l].y, engines[l].m_dY))
                << c.name << " lane " << l << " step " << step << ": (" << points[l].x << ", "
                << points[l].y << ") against (" << engines[l].m_dX << ", " << engines[l].m_dY
                << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quilts, LaneStepTest,
    ::testing::Combine(::testing::Values(KernelCase{"reference", testing::ReferenceQuilt()},
                                         KernelCase{"wrapping", testing::WrappingQuilt()},
                                         KernelCase{"seed zero", testing::SeedZeroQuilt()},
                                         KernelCase{"emm 2 offset",
                                                    Quilt{0.2, -0.4, 0.2, 0.1111, -0.01, 2.0, 0.5}},
                                         KernelCase{"emm -1", Quilt{-0.2, 0.4, -0.6, -0.05, 0.01,
                                                                    -1.0, 0.0}}),
                       ::testing::Values(DeepKernel::Best, DeepKernel::Baseline, DeepKernel::Avx2,
                                         DeepKernel::Avx512)));

// The cell rule is the program's: x index trunc(x N) major, a coordinate of 1 giving index N.
TEST(LaneStep, CounterOfIsTheProgramsCellRule) {
    const deep_detail::Quad x = {0.911414195072, 1.0, 0.999, 0.0};
    const deep_detail::Quad y = {0.825947407940, 0.5, 1.0, 0.0};
    // Lane 0 gives 91 and 82, so 9182. Lane 2 gives 99 and 100, so 10000, which is also the index
    // of cell (100, 0).
    const deep_detail::Int32Quad counter = deep_detail::CounterOf(x, y, 100.0, 100);
    EXPECT_EQ(counter[0], 91 * 100 + 82);
    EXPECT_EQ(counter[1], 100 * 100 + 50);
    EXPECT_EQ(counter[2], 99 * 100 + 100);
    EXPECT_EQ(counter[3], 0);
}

}  // namespace
}  // namespace mosaikon
