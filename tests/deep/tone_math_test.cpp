#include "deep/tone_math.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tone_math_cases.h"

namespace mosaikon {
namespace {

// |value - reference| in units in the last place of the double nearest the reference.
double UlpsFrom(double value, long double reference) {
    int exponent = 0;
    std::frexp(static_cast<double>(reference), &exponent);
    return static_cast<double>(std::fabs(static_cast<long double>(value) - reference) /
                               std::ldexp(1.0L, exponent - 53));
}

TEST(ToneMath, LogOnePlusMeetsTheCorrectlyRoundedReferencesWithinAUnit) {
    for (const tone_cases::LogCase& c : tone_cases::kLogCases) {
        EXPECT_LE(UlpsFrom(LogOnePlus(c.x), c.log1p), 1.0) << std::hexfloat << "x " << c.x;
    }
}

TEST(ToneMath, PowerOfMeetsTheCorrectlyRoundedReferencesWithinAUnit) {
    for (const tone_cases::PowerCase& c : tone_cases::kPowerCases) {
        EXPECT_LE(UlpsFrom(PowerOf(c.x, c.y), c.power), 1.0)
            << std::hexfloat << "x " << c.x << " y " << c.y;
    }
}

// The tone's highest count is its share 1 and a cell hit once the start of the log scale:
// these come out exact, so the ends of the palette stay where they are.
TEST(ToneMath, ExactCasesStayExact) {
    EXPECT_EQ(LogOnePlus(0.0), 0.0);
    EXPECT_EQ(LogOnePlus(1e-20), 1e-20);
    const struct {
        double x, y, power;
    } cases[] = {{1.0, 1.0 / 2.2, 1.0},      {1.0, 10.0, 1.0},         {0.25, 0.5, 0.5},
                 {0.5, 2.0, 0.25},           {0x1p-40, 0.25, 0x1p-10}, {0.75, 0.0, 1.0},
                 {0x1p-1060, 0.5, 0x1p-530}, {0.0, 2.2, 0.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PowerOf(c.x, c.y), c.power) << c.x << " ^ " << c.y;
    }
}

// Over the tone's whole range, against the long double library (11 more bits than a double):
// the rounding of the result and at most a fifth of a unit on top for the power, whose
// logarithm is carried in some 106 bits.
TEST(ToneMath, ErrorsOverASweepOfTheTonesRangeStayUnderTheirBounds) {
    if (std::numeric_limits<long double>::digits < 64) {
        GTEST_SKIP() << "long double is no wider than double here";
    }
    double worstLog = 0.0;
    for (double c = 1.0; c <= 1e13; c = std::floor(c * 1.0001) + 1.0) {
        worstLog =
            std::max(worstLog, UlpsFrom(LogOnePlus(c), std::log1p(static_cast<long double>(c))));
    }
    EXPECT_LE(worstLog, 0.51);
    double worstPower = 0.0;
    for (const double gamma : {0.1, 0.45, 0.7, 1.3, 2.2, 4.0, 10.0}) {
        const double y = 1.0 / gamma;
        for (int i = 0; i <= 40000; ++i) {
            const double x = std::pow(10.0, -13.0 * i / 40000.0) * (1.0 - 1e-9 * (i % 97));
            const long double reference =
                std::pow(static_cast<long double>(x), static_cast<long double>(y));
            worstPower = std::max(worstPower, UlpsFrom(PowerOf(x, y), reference));
        }
    }
    EXPECT_LE(worstPower, 0.75);
}

}  // namespace
}  // namespace mosaikon
