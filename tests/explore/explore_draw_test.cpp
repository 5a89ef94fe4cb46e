/*
 * Checks how an explore quilt is drawn from a seed, either at random or as a variation of a base
 * quilt, and how it is written out as render arguments. Form values become a base through
 * QuiltOfForm, and the drawn quilt comes back through FormOfQuilt, so moves and bounds are
 * compared in the form's own units. The crt random state is shared by the whole process, so tests
 * that touch it seed it first.
 */
#include "explore/explore_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "params/random_new_quilt.h"
#include "records/crt_rand.h"
#include "records/deep_job.h"

namespace mosaikon {
namespace {

TEST(ExploreDraw, RandomDrawIsTheQuiltTheRendererStartsWithForItsSeed) {
    for (const double seed : {1.0, 2.0, 77.0, 123456.0}) {
        // Gives every pass the same starting state, so nothing an earlier pass or test left in the
        // shared sequence can affect the expected quilt.
        crt::srand(1);
        QuiltState s(seed);
        RandomNewQuilt(s);
        const ExploreQuilt q = DrawExploreQuilt(seed, std::nullopt);
        EXPECT_EQ(q.name, s.m_szQuiltName) << seed;
        EXPECT_TRUE(q.quilt.SameAs(QuiltOf(s))) << seed;
        EXPECT_FALSE(q.varied);
        EXPECT_EQ(q.seed, seed);
    }
}

TEST(ExploreDraw, LeavesTheProgramsRandSequenceAsItFoundIt) {
    crt::srand(4242);
    // Steps past the freshly seeded state, so the draws must preserve a position in mid-sequence.
    // Both draws run before the state is read again, and one comparison covers them.
    crt::rand();
    const std::uint32_t before = crt::state();
    const ExploreQuilt random = DrawExploreQuilt(9.0, std::nullopt);
    const ExploreQuilt varied = DrawExploreQuilt(9.0, ExploreBase{random.quilt, 0.5});
    EXPECT_EQ(crt::state(), before);
    EXPECT_NE(random.name, varied.name);
}

QuiltFormValues Middle() {
    QuiltFormValues v;
    v.m_alpha = 0.1;
    v.m_beta = -0.2;
    v.m_gamma = 0.03;
    v.m_lambda = -0.05;
    v.m_omega = 0.002;
    v.m_emm = -1;
    v.m_offset = 0;
    v.m_size = 150;
    return v;
}

struct Moves {
    double alpha, beta, gamma, lambda, omega;
};

// The braces fill Moves by position, so this order must match its field order. The differences are
// absolute: a move down counts like a move up.
Moves MovesOf(const QuiltFormValues& a, const QuiltFormValues& b) {
    return {std::abs(a.m_alpha - b.m_alpha), std::abs(a.m_beta - b.m_beta),
            std::abs(a.m_gamma - b.m_gamma), std::abs(a.m_lambda - b.m_lambda),
            std::abs(a.m_omega - b.m_omega)};
}

// The bound is on either side of the base: a spread of 0.1 allows a twentieth of a parameter's
// full range up or down.
TEST(ExploreDraw, VariationsMoveEachRealByAtMostHalfItsRangeTimesTheSpread) {
    const QuiltFormValues base = Middle();
    for (const double spread : {0.01, 0.1, 0.3}) {
        double largest = 0.0;
        for (double seed = 1; seed <= 40; ++seed) {
            const ExploreQuilt q = DrawExploreQuilt(seed, ExploreBase{QuiltOfForm(base), spread});
            const Moves m = MovesOf(FormOfQuilt(q.quilt), base);
            const double tolerance = 1e-15;
            EXPECT_LE(m.alpha, spread * (kAlphaMax - kAlphaMin) / 2 + tolerance);
            EXPECT_LE(m.beta, spread * (kBetaMax - kBetaMin) / 2 + tolerance);
            EXPECT_LE(m.gamma, spread * (kGammaMax - kGammaMin) / 2 + tolerance);
            EXPECT_LE(m.lambda, spread * (kLambdaMax - kLambdaMin) / 2 + tolerance);
            EXPECT_LE(m.omega, spread * (kOmegaMax - kOmegaMin) / 2 + tolerance);
            // Keeps alpha's largest move over the 40 seeds as a fraction of half its range. At
            // spread 0.3 it may reach 0.3 and must pass 0.15, which a draw that barely moved would
            // fail.
            largest = std::max(largest, m.alpha / ((kAlphaMax - kAlphaMin) / 2));
            EXPECT_TRUE(q.varied);
            EXPECT_EQ(FormOfQuilt(q.quilt).m_emm, base.m_emm);
            EXPECT_EQ(FormOfQuilt(q.quilt).m_offset, base.m_offset);
            EXPECT_EQ(q.quilt.emm, -1.0);
            EXPECT_EQ(q.quilt.shift, 0.0);
        }
        // The moves use the spread, not a sliver of it.
        EXPECT_GT(largest, spread / 2);
    }
}

TEST(ExploreDraw, VariationsStayWithinTheSetQuiltBounds) {
    // Each real starts at one end of its range, so any outward move would leave the bounds unless
    // the draw holds it in.
    QuiltFormValues edge = Middle();
    edge.m_alpha = kAlphaMax;
    edge.m_beta = kBetaMin;
    edge.m_gamma = kGammaMax;
    edge.m_lambda = kLambdaMin;
    edge.m_omega = kOmegaMax;
    for (double seed = 1; seed <= 30; ++seed) {
        const QuiltFormValues v =
            FormOfQuilt(DrawExploreQuilt(seed, ExploreBase{QuiltOfForm(edge), 1.0}).quilt);
        EXPECT_TRUE(v.m_alpha >= kAlphaMin && v.m_alpha <= kAlphaMax);
        EXPECT_TRUE(v.m_beta >= kBetaMin && v.m_beta <= kBetaMax);
        EXPECT_TRUE(v.m_gamma >= kGammaMin && v.m_gamma <= kGammaMax);
        EXPECT_TRUE(v.m_lambda >= kLambdaMin && v.m_lambda <= kLambdaMax);
        EXPECT_TRUE(v.m_omega >= kOmegaMin && v.m_omega <= kOmegaMax);
    }
}

TEST(ExploreDraw, TheSameSeedGivesTheSameVariationAndAnotherSeedAnother) {
    const ExploreBase base{QuiltOfForm(Middle()), 0.1};
    const ExploreQuilt a = DrawExploreQuilt(5.0, base);
    const ExploreQuilt b = DrawExploreQuilt(5.0, base);
    const ExploreQuilt c = DrawExploreQuilt(6.0, base);
    EXPECT_TRUE(a.quilt.SameAs(b.quilt));
    EXPECT_EQ(a.name, b.name);
    EXPECT_FALSE(a.quilt.SameAs(c.quilt));
}

TEST(ExploreDraw, RenderArgumentsGiveTheSeedAndForAVariationEveryParameterExactly) {
    const ExploreQuilt random = DrawExploreQuilt(17.0, std::nullopt);
    EXPECT_EQ(ExploreRenderArguments(random), "--deep --seed 17");
    ExploreQuilt varied = random;
    varied.varied = true;
    QuiltFormValues typed = Middle();
    typed.m_alpha = 0.1;
    // Has more digits than a double keeps. The expected text uses up to 17 significant digits,
    // enough to read back the identical double, and drops trailing zeros: 0.1 becomes
    // 0.10000000000000001 while 0.002 stays short.
    typed.m_beta = -0.123456789012345678;
    varied.quilt = QuiltOfForm(typed);
    EXPECT_EQ(ExploreRenderArguments(varied),
              "--deep --seed 17 --alpha 0.10000000000000001 --beta -0.12345678901234568 "
              "--gamma 0.029999999999999999 --lambda -0.050000000000000003 --omega "
              "0.002 --emm -1 --offset 0");
}

}  // namespace
}  // namespace mosaikon
