#include "params/random_new_quilt.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/hit_grid.h"
#include "records/crt_rand.h"

namespace mosaikon {
namespace {

TEST(RandomNewQuilt, SeedZeroGivesTheKnownQuilt) {
    QuiltState s(0.0);
    AllocGrid(s, kGridCapacity);
    crt::srand(1);
    RandomNewQuilt(s);
    EXPECT_NEAR(s.m_dLambda, -0.15952, 1e-15);
    EXPECT_NEAR(s.m_dAlpha, 0.072408, 1e-15);
    EXPECT_NEAR(s.m_dBeta, -0.46368, 1e-15);
    EXPECT_NEAR(s.m_dGamma, -0.029431445, 1e-15);
    EXPECT_NEAR(s.m_dOmega, 0.0079252, 1e-15);
    EXPECT_DOUBLE_EQ(s.m_dX, 0.151929);
    EXPECT_DOUBLE_EQ(s.m_dY, 0.7991);
    EXPECT_STREQ(s.m_szQuiltName, "Qs121828");
    EXPECT_EQ(s.m_lQuiltNumber, 121828);
    // rand from its initial state: 41 and 18467 give Emm 2 - 2, 6334 is even.
    EXPECT_EQ(s.m_dEmm, 0.0);
    EXPECT_EQ(s.m_dShiftX, 0.5);
    EXPECT_EQ(s.m_dShiftY, 0.5);
    EXPECT_EQ(s.m_nRunSize, 100);
    EXPECT_EQ(s.m_lMinHitCells, 2000);
}

TEST(RandomNewQuilt, StartUpAfterThePaletteAlwaysHasEmmZeroAndOffset) {
    crt::srand(1);
    QuiltState s(4711.0);  // the palette table takes its 768 draws here
    RandomNewQuilt(s);
    EXPECT_EQ(s.m_dEmm, 0.0);     // 14423 % 3 - 3527 % 3 = 2 - 2
    EXPECT_EQ(s.m_dShiftX, 0.5);  // 11600 is even
    EXPECT_EQ(s.m_dShiftY, 0.5);
}

TEST(RandomNewQuilt, EveryRandomQuiltLiesInTheSettingsRanges) {
    QuiltState s(777.0);
    for (int k = 0; k < 2000; ++k) {
        RandomNewQuilt(s);
        EXPECT_GE(s.m_dLambda, -0.2);
        EXPECT_LE(s.m_dLambda, 0.2);
        EXPECT_GE(s.m_dAlpha, -0.4);
        EXPECT_LE(s.m_dAlpha, 0.4);
        EXPECT_GE(s.m_dBeta, -0.6);
        EXPECT_LE(s.m_dBeta, 0.2);
        EXPECT_GE(s.m_dGamma, -0.05);
        EXPECT_LE(s.m_dGamma, 0.1111);
        EXPECT_GE(s.m_dOmega, -0.01);
        EXPECT_LE(s.m_dOmega, 0.01);
        EXPECT_GE(s.m_dEmm, -2.0);
        EXPECT_LE(s.m_dEmm, 2.0);
        EXPECT_EQ(s.m_dShiftX, s.m_dShiftY);
        EXPECT_TRUE(s.m_lQuiltNumber == 0 ||
                    (s.m_lQuiltNumber >= 99999 && s.m_lQuiltNumber <= 999999));
    }
}

TEST(RandomNewQuilt, TakesEightUnitsThreeRandsAndTheResetsTwo) {
    QuiltState s(0.0);
    crt::srand(1);
    RandomNewQuilt(s);
    // Ten DrawUnit calls in all: five parameters, two discarded, two start, one name.
    RandomSource r(0.0);
    for (int k = 0; k < 9; ++k) {
        r.Draw();
    }
    const double name = static_cast<double>(r.DrawUnit());
    EXPECT_EQ(s.m_lQuiltNumber, static_cast<std::int32_t>(999999.0 * name));
    EXPECT_EQ(s.m_random.Draw(), r.Draw());
    EXPECT_EQ(crt::rand(), 26500);  // the fourth value: three were taken
}

TEST(NameQuilt, KeepsTheBytesAfterTheName) {
    QuiltState s(0.0);
    std::memset(s.m_szQuiltName, 'z', sizeof s.m_szQuiltName);
    NameQuilt(s);
    EXPECT_STREQ(s.m_szQuiltName, "Qs101199");  // 999999 x 0.1012 = 101199.89..., truncated
    EXPECT_EQ(s.m_szQuiltName[9], 'z');
    EXPECT_EQ(s.m_szQuiltName[79], 'z');
}

// Makes the source's next raw draw `raw`: one generator, x -> x, and a second state of 0, so
// the draw is the first state itself.
void ForceNextDraw(RandomSource& r, double raw) {
    r.m_dGeneratorCount = 1.0;
    r.m_dMultiplier[0] = 1.0;
    r.m_dIncrement[0] = 0.0;
    r.m_dModulus[0] = 1e12;
    r.m_dState[0] = raw;
    r.m_dState[1] = 0.0;
    r.m_dState[2] = 0.0;
}

struct NameCase {
    double raw;
    const char* name;
};

// Only a unit of 0 and the units just above 0.1 (a power of ten scaled down) give numbers of
// fewer than six digits, where the zero padding shows.
TEST(NameQuilt, PadsTheNumberToSixDigits) {
    const NameCase cases[] = {
        {0.0, "Qs000000"},     {10.0, "Qs099999"},     {100.0, "Qs099999"}, {1000.0, "Qs099999"},
        {10000.0, "Qs099999"}, {100000.0, "Qs099999"}, {1.0, "Qs999999"},   {12.0, "Qs119999"},
    };
    for (const NameCase& c : cases) {
        QuiltState s(0.0);
        ForceNextDraw(s.m_random, c.raw);
        NameQuilt(s);
        EXPECT_STREQ(s.m_szQuiltName, c.name) << "raw draw " << c.raw;
    }
}

}  // namespace
}  // namespace mosaikon
