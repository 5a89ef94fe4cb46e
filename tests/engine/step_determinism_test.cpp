#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "engine/hit_grid.h"
#include "engine/map_step.h"
#include "engine/step_quilt.h"
#include "params/random_restart_port.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

// A quilt of fixed parameters whose start point comes from the random source seeded 0.
void FixedQuilt(QuiltState& s) {
    AllocGrid(s, kGridCapacity);
    s.m_nGridSize = 100;
    s.m_dLambda = -0.59;
    s.m_dAlpha = 0.2;
    s.m_dBeta = 0.1;
    s.m_dGamma = -0.09;
    s.m_dOmega = 0.0;
    s.m_dEmm = 0.0;
    s.m_dShiftX = s.m_dShiftY = 0.0;
    s.m_bUseRandom = 1;
    ResetRun(s);
}

std::uint64_t GridChecksum(const QuiltState& s) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the counters in use
    for (std::size_t k = 0; k < std::size_t{s.m_nGridSize} * s.m_nGridSize; ++k) {
        for (const std::uint16_t byte : {s.m_hGrid[k] & 0xFF, s.m_hGrid[k] >> 8}) {
            hash = (hash ^ byte) * 1099511628211ull;
        }
    }
    return hash;
}

struct Pins {
    std::uint64_t checksum;
    std::int32_t hitCells;
    std::uint16_t maxHits;
    std::uint64_t xBits, yBits;
};

Pins RunPinned(bool (*run)(QuiltState&, RestartPort&, std::int64_t)) {
    QuiltState s(0.0);
    FixedQuilt(s);
    RandomRestartPort port;
    run(s, port, 300000);
    EXPECT_EQ(s.m_lIteration, 300000);  // no restart: the pins are of one run
    CountHitCells(s);
    return Pins{GridChecksum(s), s.m_lHitCells, s.m_nMaxHits, std::bit_cast<std::uint64_t>(s.m_dX),
                std::bit_cast<std::uint64_t>(s.m_dY)};
}

void ExpectPinned(const Pins& p) {
    EXPECT_EQ(p.checksum, 4485266564142458274ull);
    EXPECT_EQ(p.hitCells, 9024);
    EXPECT_EQ(p.maxHits, 2554);
    EXPECT_EQ(p.xBits, 4589635526246255246ull);
    EXPECT_EQ(p.yBits, 4600907825140643952ull);
}

// The same state gives the same counts on every build and processor; these values were
// computed once and hold for the baseline and the AVX2 build alike.
TEST(StepDeterminism, PinnedRunFromAFixedState) {
    ExpectPinned(RunPinned(RunSteps));
    ExpectPinned(RunPinned(RunStepsBaseline));
}

TEST(StepDeterminism, Avx2BuildGivesThePinnedRun) {
    if (!HaveAvx2()) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    ExpectPinned(RunPinned(RunStepsAvx2));
}

bool SameState(const QuiltState& a, const QuiltState& b) {
    const auto same = [](double u, double v) {
        return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v);
    };
    return same(a.m_dX, b.m_dX) && same(a.m_dY, b.m_dY) && same(a.m_dArgX, b.m_dArgX) &&
           same(a.m_dArg2X, b.m_dArg2X) && same(a.m_dArg3X, b.m_dArg3X) &&
           same(a.m_dArgY, b.m_dArgY) && same(a.m_dArg2Y, b.m_dArg2Y) &&
           same(a.m_dArg3Y, b.m_dArg3Y) && same(a.m_dSinX, b.m_dSinX) &&
           same(a.m_dSinY, b.m_dSinY) && same(a.m_dSin2X, b.m_dSin2X) &&
           same(a.m_dSin2Y, b.m_dSin2Y) && same(a.m_dLambda, b.m_dLambda) &&
           a.m_nWholeX == b.m_nWholeX && a.m_nWholeY == b.m_nWholeY && a.m_nCellX == b.m_nCellX &&
           a.m_nCellY == b.m_nCellY && a.m_lIteration == b.m_lIteration &&
           a.m_lHitCells == b.m_lHitCells && a.m_nMaxHits == b.m_nMaxHits &&
           a.m_bFinished == b.m_bFinished && a.m_bIterating == b.m_bIterating &&
           a.m_bInStep == b.m_bInStep && a.m_hGrid == b.m_hGrid;
}

// A batch of RunSteps is exactly that many StepQuilt calls, through a collapse, its
// automatic restart and the end of the run.
TEST(StepDeterminism, BatchesEqualSingleSteps) {
    for (const auto run : {RunSteps, RunStepsBaseline}) {
        QuiltState single(0.0), batch(0.0);
        for (QuiltState* s : {&single, &batch}) {
            FixedQuilt(*s);
            s->m_dLambda = s->m_dAlpha = s->m_dBeta = s->m_dGamma = 0.0;
            s->m_dEmm = 1.0;  // stands still, so the check at 10000 restarts it
            s->m_lMaxIterations = 25000;
        }
        RandomRestartPort port;
        crt::srand(5);  // the restart's random quilt draws from rand too
        for (int k = 0; k < 60000; ++k) {
            StepQuilt(single, port);
        }
        crt::srand(5);
        EXPECT_TRUE(run(batch, port, 60000));
        EXPECT_EQ(batch.m_bFinished, 1);
        EXPECT_TRUE(SameState(single, batch));
    }
}

// The stepping loop records hits by IncrementCell's rule: a count stops at 65535, the
// maximum follows it, and the index one past the grid (a coordinate of 1.0) stays counted.
TEST(StepDeterminism, RecordingKeepsIncrementCellsRule) {
    QuiltState s(0.0);
    FixedQuilt(s);
    s.m_dLambda = s.m_dAlpha = s.m_dBeta = s.m_dGamma = 0.0;
    s.m_dEmm = 1.0;
    s.m_dX = 1.0;
    s.m_dY = 0.5;
    s.m_bUseRandom = 0;  // the restart asks, the fake cancels, the run goes on
    RandomRestartPort port;
    RunSteps(s, port, 3000 + 65534);
    EXPECT_EQ(GetCell(s, 50, 100), 65534);
    RunSteps(s, port, 5000);
    EXPECT_EQ(GetCell(s, 50, 100), 65535);
    EXPECT_EQ(s.m_nMaxHits, 65535);
}

// The two coordinates run side by side in the step; each must still follow its own
// seven-term sum, in the order written, and the fold of WrapCoordinate.
TEST(StepDeterminism, MapStepFollowsTheScalarFormulas) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0), weight(-1.0, 1.0);
    for (int k = 0; k < 200000; ++k) {
        QuiltState s(0.0);
        s.m_dTwoPi = kTwoPi;
        s.m_dLambda = weight(random);
        s.m_dAlpha = weight(random);
        s.m_dBeta = weight(random);
        s.m_dGamma = weight(random);
        s.m_dOmega = weight(random);
        s.m_dEmm = static_cast<double>(k % 5 - 2);
        s.m_dShiftX = s.m_dShiftY = (k / 5) % 2 == 0 ? 0.0 : 0.5;
        s.m_dX = k % 97 == 0 ? 1.0 : unit(random);
        s.m_dY = unit(random);
        s.m_nWholeX = s.m_nWholeY = -7;
        const double x = s.m_dX;
        const double y = s.m_dY;
        const StepTrig t = StepTrigBaseline(Pair{x, y}, kTwoPi);
        const double nx = t.cos1[1] * t.sin1[0] * s.m_dAlpha + t.cos2[1] * t.sin3[0] * s.m_dGamma -
                          s.m_dOmega * t.sin1[1] + s.m_dEmm * x + s.m_dLambda * t.sin1[0] +
                          s.m_dBeta * t.sin2[0] + s.m_dShiftX;
        const double ny = t.cos1[0] * t.sin1[1] * s.m_dAlpha + t.cos2[0] * t.sin3[1] * s.m_dGamma -
                          s.m_dOmega * t.sin1[0] + y * s.m_dEmm + s.m_dLambda * t.sin1[1] +
                          s.m_dBeta * t.sin2[1] + s.m_dShiftY;
        std::int16_t wholeX = -7, wholeY = -7;
        const double wantX = WrapCoordinate(nx, wholeX);
        const double wantY = WrapCoordinate(ny, wholeY);
        MapStep(s);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(s.m_dX), std::bit_cast<std::uint64_t>(wantX)) << k;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(s.m_dY), std::bit_cast<std::uint64_t>(wantY)) << k;
        ASSERT_EQ(s.m_nWholeX, wholeX) << k;
        ASSERT_EQ(s.m_nWholeY, wholeY) << k;
        ASSERT_EQ(s.m_dSinX, t.sin1[0]);
        ASSERT_EQ(s.m_dSin2Y, t.sin2[1]);
    }
}

// The branch-free fold of both coordinates gives the bits and whole parts of WrapCoordinate,
// including its edges and the values it hands to the safe conversions.
TEST(StepDeterminism, PairedWrapMatchesWrapCoordinate) {
    const double values[] = {0.0,   -0.0,    1.0,      -1e-300,   1e-300,      -0.3,
                             2.7,   3.0,     -2.0,     -1.0,      1.5,         0.9999999,
                             -3.99, 32767.5, 32768.0,  -32766.5,  -32767.0,    -40000.25,
                             1e30,  -1e30,   INFINITY, -INFINITY, std::nan("")};
    for (const double u : values) {
        for (const double v : {0.5, -0.25, 1.75}) {
            std::int16_t wx = 9, wy = 9, px = 9, py = 9;
            const double wantX = WrapCoordinate(u, wx);
            const double wantY = WrapCoordinate(v, wy);
            const Pair got = WrapPair(Pair{u, v}, px, py);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[0]), std::bit_cast<std::uint64_t>(wantX))
                << u;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[1]), std::bit_cast<std::uint64_t>(wantY))
                << v;
            EXPECT_EQ(px, wx) << u;
            EXPECT_EQ(py, wy) << v;
        }
    }
}

}  // namespace
}  // namespace mosaikon
