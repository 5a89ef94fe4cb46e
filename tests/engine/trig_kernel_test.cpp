#include "engine/trig_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/quilt_state.h"

namespace mosaikon {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Error of `got` in units in the last place of the double nearest `ref`; ref has the
// 64-bit significand of long double, far finer than the double being judged.
double UlpError(double got, long double ref) {
    if (ref == 0.0L) {
        return got == 0.0 ? 0.0 : INFINITY;
    }
    int exponent = 0;
    std::frexp(static_cast<double>(ref), &exponent);
    const long double ulp = std::ldexp(1.0L, exponent - 53);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / ulp);
}

struct Worst {
    double ulps = 0.0;
    double x = 0.0;
    const char* what = "";
};

void Judge(const StepTrig& t, double x, int lane, Worst& worst) {
    const struct {
        double got;
        long double ref;
        const char* what;
    } values[] = {
        {t.sin1[lane], std::sin(static_cast<long double>(t.arg1[lane])), "sin X"},
        {t.cos1[lane], std::cos(static_cast<long double>(t.arg1[lane])), "cos X"},
        {t.sin2[lane], std::sin(static_cast<long double>(t.arg2[lane])), "sin 2X"},
        {t.cos2[lane], std::cos(static_cast<long double>(t.arg2[lane])), "cos 2X"},
        {t.sin3[lane], std::sin(static_cast<long double>(t.arg3[lane])), "sin 3X"},
    };
    for (const auto& v : values) {
        const double e = UlpError(v.got, v.ref);
        if (!(e <= worst.ulps)) {
            worst = Worst{e, x, v.what};
        }
    }
}

// Points whose angles lie next to a multiple of pi/2, where the reduction has to cancel
// almost every bit: the double nearest (k pi/2) / (m K) and its neighbours, for each harmonic.
std::vector<double> PointsNearQuarterTurns(double twoPi) {
    std::vector<double> points;
    for (int m = 1; m <= 3; ++m) {
        for (int k = 0; k <= 4 * m; ++k) {
            double x = static_cast<double>(k * kPi / 2 / (m * static_cast<long double>(twoPi)));
            for (int step = 0; step < 6; ++step) {
                x = std::nextafter(x, 0.0);
            }
            for (int step = 0; step < 12; ++step) {
                if (x >= 0.0 && x <= 1.0) {
                    points.push_back(x);
                }
                x = std::nextafter(x, 2.0);
            }
        }
    }
    return points;
}

TEST(TrigKernel, FormsTheAnglesAsTheMapDoes) {
    const StepTrig t = StepTrigBaseline(Pair{0.3, 0.6}, kTwoPi);
    const double x1 = kTwoPi * 0.3;
    const double y1 = kTwoPi * 0.6;
    EXPECT_EQ(t.arg1[0], x1);
    EXPECT_EQ(t.arg2[0], x1 * 2.0);
    EXPECT_EQ(t.arg3[0], x1 + x1 * 2.0);
    EXPECT_EQ(t.arg1[1], y1);
    EXPECT_EQ(t.arg3[1], y1 + y1 * 2.0);
}

TEST(TrigKernel, ExactAtZero) {
    const StepTrig t = StepTrigBaseline(Pair{0.0, 0.0}, kTwoPi);
    for (int lane = 0; lane < 2; ++lane) {
        EXPECT_EQ(t.sin1[lane], 0.0);
        EXPECT_FALSE(std::signbit(t.sin1[lane]));
        EXPECT_EQ(t.sin2[lane], 0.0);
        EXPECT_EQ(t.sin3[lane], 0.0);
        EXPECT_EQ(t.cos1[lane], 1.0);
        EXPECT_EQ(t.cos2[lane], 1.0);
    }
}

// Every point of a period, and the hard points next to the quarter turns, stay within 1 ulp
// of the true sine and cosine of the angles the step forms.
TEST(TrigKernel, WithinOneUlpOverTheStepsAngles) {
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Worst worst;
    const auto judgePair = [&](double x, double y) {
        const StepTrig t = StepTrigBaseline(Pair{x, y}, kTwoPi);
        Judge(t, x, 0, worst);
        Judge(t, y, 1, worst);
    };
    for (int k = 0; k < 400000; ++k) {
        judgePair(unit(random), unit(random));
    }
    const std::vector<double> hard = PointsNearQuarterTurns(kTwoPi);
    for (std::size_t k = 0; k < hard.size(); ++k) {
        judgePair(hard[k], hard[hard.size() - 1 - k]);
    }
    judgePair(1.0, 0.25);
    judgePair(0.5, 0.75);
    EXPECT_LE(worst.ulps, 1.0) << worst.what << " at x = " << worst.x;
}

// The quarter turns are counted from the angle factor, so another factor works as well.
TEST(TrigKernel, OtherAngleFactors) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const double twoPi : {6.283185307179586, 1.0, 7.5, -6.283185307}) {
        Worst worst;
        for (int k = 0; k < 20000; ++k) {
            const double x = unit(random);
            const double y = unit(random);
            const StepTrig t = StepTrigBaseline(Pair{x, y}, twoPi);
            Judge(t, x, 0, worst);
            Judge(t, y, 1, worst);
        }
        EXPECT_LE(worst.ulps, 1.0) << "K = " << twoPi << ": " << worst.what << " at " << worst.x;
    }
}

// A point outside the period (from a state read from elsewhere) still gets its sines: by the
// wide reduction up to kTrigKernelWideAngle, by the library beyond; NaN stays NaN.
TEST(TrigKernel, PointsOutsideThePeriod) {
    const double points[] = {1.3, -2.0, 10.0, -3.5, 7.9e4, -7.9e4, 1e7, -1e300};
    for (const double x : points) {
        const StepTrig t = StepTrigBaseline(Pair{x, 0.5}, kTwoPi);
        const double tolerance = 4e-16 * (1.0 + std::fabs(t.arg3[0]) * 1e-6);
        EXPECT_NEAR(t.sin1[0], std::sin(t.arg1[0]), tolerance) << x;
        EXPECT_NEAR(t.cos1[0], std::cos(t.arg1[0]), tolerance) << x;
        EXPECT_NEAR(t.sin2[0], std::sin(t.arg2[0]), tolerance) << x;
        EXPECT_NEAR(t.cos2[0], std::cos(t.arg2[0]), tolerance) << x;
        EXPECT_NEAR(t.sin3[0], std::sin(t.arg3[0]), tolerance) << x;
        EXPECT_EQ(t.sin1[1], StepTrigBaseline(Pair{0.5, 0.5}, kTwoPi).sin1[1]) << x;
    }
    const StepTrig n = StepTrigBaseline(Pair{std::nan(""), 0.5}, kTwoPi);
    EXPECT_TRUE(std::isnan(n.sin1[0]));
    EXPECT_TRUE(std::isnan(n.cos2[0]));
    EXPECT_NEAR(n.sin1[1], std::sin(kTwoPi * 0.5), 1e-15);
}

bool SameBits(const StepTrig& a, const StepTrig& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The AVX2 build of the kernel and the baseline x86-64 build give the same bits.
TEST(TrigKernel, Avx2AndBaselineAgreeBitForBit) {
    if (!HaveAvx2()) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> points = PointsNearQuarterTurns(kTwoPi);
    for (int k = 0; k < 1000000; ++k) {
        points.push_back(unit(random));
    }
    for (const double outside : {-0.5, 1.5, 40.0, -1e5}) {
        points.push_back(outside);
    }
    int differing = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const Pair point{points[k], points[k + 1]};
        differing += !SameBits(StepTrigBaseline(point, kTwoPi), StepTrigAvx2(point, kTwoPi));
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace mosaikon
