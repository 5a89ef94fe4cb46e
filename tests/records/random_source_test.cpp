/*
 * Pins the random source to known sequences, from its seeding through raw draws to the scaling
 * into units, and does the same for the separate rand generator. Draws depend on the earlier ones
 * from the same source, so the order of the calls matters.
 */
#include "records/random_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/crt_rand.h"

namespace mosaikon {
namespace {

std::vector<double> Draws(RandomSource& r, int count) {
    std::vector<double> out;
    for (int k = 0; k < count; ++k) {
        out.push_back(r.Draw());
    }
    return out;
}

TEST(RandomSource, SeedZeroGivesTheKnownStatesPicksAndDraws) {
    RandomSource r(0.0);
    EXPECT_EQ(r.m_dLast, 0.0);
    EXPECT_EQ(r.m_dState[0], 21579.0);
    EXPECT_EQ(r.m_dState[1], 55966.0);
    EXPECT_EQ(r.m_dState[2], 21579.0);
    EXPECT_EQ(r.m_nPick[0], 0);
    EXPECT_EQ(r.m_nPick[1], 6);
    EXPECT_EQ(r.m_nPick[2], 9);
    EXPECT_EQ(Draws(r, 8),
              (std::vector<double>{1012, 59051, 1704, 127755, 89626, 46309, 160726, 151929}));
}

// The seed is a product in which weekday and month count from 1: 14 x 30 x 7 x (2 + 1) x (6 + 1) =
// 61740. A zero hour, minute or second therefore makes it 0, and the last three cases repeat the
// draws of seed 0.
TEST(RandomSource, ClockSeedsGiveTheirSequences) {
    struct Case {
        int hour, minute, second, weekday, month;
        double seed;
        double last;
        std::vector<double> draws;
    };
    // tm_wday counts from Sunday = 0, tm_mon from January = 0.
    const Case cases[] = {
        {14, 30, 7, 2, 6, 61740, 96040, {62292, 91491, 120688, 239061, 129462, 83623}},
        {23, 59, 59, 6, 11, 6725292, -1, {420210, 148857, 43634, 193905}},
        {0, 12, 13, 3, 4, 0, 0, {1012, 59051, 1704}},
        {9, 0, 13, 3, 4, 0, 0, {1012, 59051, 1704}},
        {9, 12, 0, 3, 4, 0, 0, {1012, 59051, 1704}},
    };
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        t.tm_wday = c.weekday;
        t.tm_mon = c.month;
        const double seed = RandomSource::ClockSeed(t);
        EXPECT_EQ(seed, c.seed);
        RandomSource r(seed);
        // A negative value marks a case whose m_dLast is not checked.
        if (c.last >= 0) {
            EXPECT_EQ(r.m_dLast, c.last);
        }
        EXPECT_EQ(Draws(r, static_cast<int>(c.draws.size())), c.draws) << "seed " << seed;
    }
}

TEST(RandomSource, NegativeSeedActsAsItsMagnitude) {
    RandomSource a(-61740.0), b(61740.0);
    EXPECT_EQ(Draws(a, 5), Draws(b, 5));
}

// Scales a chosen raw value without moving a generator.
long double DrawUnitOf(double raw) {
    return RandomSource::ScaleToUnit(raw);
}

TEST(RandomSource, DrawUnitScalesByPowersOfTenInExtendedPrecision) {
    RandomSource r(0.0);
    // The raw draws here are 1012 and 59051, the first two of seed 0.
    EXPECT_DOUBLE_EQ(static_cast<double>(r.DrawUnit()), 0.1012);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.DrawUnit()), 0.59051);
    EXPECT_EQ(static_cast<double>(DrawUnitOf(5)), 0.5);
    EXPECT_EQ(DrawUnitOf(1), 1.0L);
    EXPECT_EQ(DrawUnitOf(0), 0.0L);
    // With double products every power of ten would stop at exactly 1.
    for (double power : {10.0, 100.0, 1000.0, 10000.0, 100000.0}) {
        // The double 0.1 is slightly more than a tenth, so 10 x 0.1 in extended precision stays
        // just above 1 and is scaled once more, ending just above 0.1.
        const long double u = DrawUnitOf(power);
        EXPECT_GT(u, static_cast<long double>(0.1)) << power;
        EXPECT_LT(u, static_cast<long double>(0.1) + 1e-16L) << power;
    }
    // Rounded to double, 10 lands on 0.1 itself and 100 on the next double above it.
    EXPECT_EQ(static_cast<double>(DrawUnitOf(10)), 0.1);
    // The excess over 0.1 is about 5.6e-18 for 10, under half the spacing of doubles there, and
    // about 1.1e-17 for 100, which rounds up.
    EXPECT_EQ(static_cast<double>(DrawUnitOf(100)), std::nextafter(0.1, 1.0));
}

TEST(RandomSource, DrawUnitNeverFallsInTheOpenTenth) {
    RandomSource r(12345.0);
    for (int k = 0; k < 20000; ++k) {
        const long double u = r.DrawUnit();
        // The bound is the double 0.1 widened, and it is excluded: a unit is either exactly 0 or
        // above it.
        EXPECT_TRUE(u == 0.0L || (u > static_cast<long double>(0.1) && u <= 1.0L))
            << static_cast<double>(u);
    }
}

TEST(CrtRand, KnownSequences) {
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::rand(), 18467);
    EXPECT_EQ(crt::rand(), 6334);
    EXPECT_EQ(crt::rand(), 26500);
    EXPECT_EQ(crt::rand(), 19169);
    // Seeding again restarts the sequence, whatever was drawn before.
    crt::srand(0);
    EXPECT_EQ(crt::rand(), 38);
    EXPECT_EQ(crt::rand(), 7719);
    EXPECT_EQ(crt::rand(), 21238);
}

}  // namespace
}  // namespace mosaikon
