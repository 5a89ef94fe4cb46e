/*
 * Checks one step of the quilt's map against worked values. MapStep replaces the state's
 * coordinates, folds them into 0 to 1 and leaves angles, sines and whole parts behind; ComputeCell
 * then scales the new coordinates to cell indices, so it has to run after the step.
 */
#include "engine/map_step.h"

#include <gtest/gtest.h>

namespace mosaikon {
namespace {

// The one shift serves both axes, and the scale of 100 suits a grid 100 cells wide.
QuiltState StateWith(double lambda, double alpha, double beta, double gamma, double omega,
                     double emm, double shift, double x, double y) {
    QuiltState s(0.0);
    s.m_dTwoPi = kTwoPi;
    s.m_dLambda = lambda;
    s.m_dAlpha = alpha;
    s.m_dBeta = beta;
    s.m_dGamma = gamma;
    s.m_dOmega = omega;
    s.m_dEmm = emm;
    s.m_dShiftX = s.m_dShiftY = shift;
    s.m_dX = x;
    s.m_dY = y;
    s.m_dScale = 100.0;
    return s;
}

// The linear parts are 0.8 and 1.1; the sine terms add about 0.1114 and -0.2741, so neither sum
// needs folding.
TEST(MapStep, ReferenceStepWithoutWrap) {
    QuiltState s = StateWith(0.1, 0.2, -0.3, 0.05, 0.005, 1, 0.5, 0.3, 0.6);
    MapStep(s);
    EXPECT_NEAR(s.m_dX, 0.911414195072, 1e-11);
    EXPECT_NEAR(s.m_dY, 0.825947407940, 1e-11);
    ComputeCell(s);
    EXPECT_EQ(s.m_nCellX, 91);
    EXPECT_EQ(s.m_nCellY, 82);
}

// The sine terms are those of the step above, but the linear parts are -0.6 and -1.2: the sums
// -0.4886 and -1.4741 need 1 and 2 added.
TEST(MapStep, ReferenceStepWithWrap) {
    QuiltState s = StateWith(0.1, 0.2, -0.3, 0.05, 0.005, -2, 0.0, 0.3, 0.6);
    MapStep(s);
    EXPECT_NEAR(s.m_dX, 0.511414195072, 1e-11);
    EXPECT_NEAR(s.m_dY, 0.525947407940, 1e-11);
    EXPECT_EQ(s.m_nWholeX, 1);
    EXPECT_EQ(s.m_nWholeY, 2);
    ComputeCell(s);
    EXPECT_EQ(s.m_nCellX, 51);
    EXPECT_EQ(s.m_nCellY, 52);
}

// The scratch describes the old coordinates, 0.3 and 0.6. The triple angle is compared exactly as
// a sum, since a product by 3 may round differently.
TEST(MapStep, KeepsTheAnglesAndSinesInTheScratch) {
    QuiltState s = StateWith(0.1, 0.2, -0.3, 0.05, 0.005, 1, 0.5, 0.3, 0.6);
    MapStep(s);
    EXPECT_EQ(s.m_dArgX, kTwoPi * 0.3);
    EXPECT_EQ(s.m_dArg2X, s.m_dArgX * 2.0);
    EXPECT_EQ(s.m_dArg3X, s.m_dArgX + s.m_dArg2X);
    EXPECT_EQ(s.m_dArgY, kTwoPi * 0.6);
    EXPECT_NEAR(s.m_dSinX, std::sin(kTwoPi * 0.3), 1e-15);
    EXPECT_NEAR(s.m_dSin2Y, std::sin(2 * kTwoPi * 0.6), 1e-15);
}

// With the other weights zero, x becomes emm * x + shift - omega * sin(2 pi y). In the last row, a
// y computed from the new x would be off by about 2e-5, far over the tolerance.
TEST(MapStep, LinearTermsAndWrapCases) {
    const struct {
        double emm, shift, omega, x, y;
        double wantX, wantY;
        int wholeX, wholeY;
    } cases[] = {
        {1, 0, 0, 0.25, 0.6, 0.25, 0.6, 0, 0},       // nothing moves
        {2, 0.5, 0, 0.75, 0.5, 0.0, 0.5, 2, 1},      // 2.0 and 1.5 fold to 0.0 and 0.5
        {-1, 0, 0, 1.0, 0.5, 1.0, 0.5, 2, 1},        // -1.0 and -0.5 fold to 1.0 and 0.5
        {1, 0, 0, 1.0, 0.5, 1.0, 0.5, 0, 0},         // 1.0 is not above 1
        {1, 0, 0.01, 0.25, 0.25, 0.24, 0.24, 0, 0},  // the y formula reads the old x
    };
    for (const auto& c : cases) {
        QuiltState s = StateWith(0, 0, 0, 0, c.omega, c.emm, c.shift, c.x, c.y);
        s.m_nWholeX = s.m_nWholeY = 0;
        MapStep(s);
        EXPECT_NEAR(s.m_dX, c.wantX, 1e-12) << c.emm << " " << c.x;
        EXPECT_NEAR(s.m_dY, c.wantY, 1e-12) << c.emm << " " << c.y;
        EXPECT_EQ(s.m_nWholeX, c.wholeX);
        EXPECT_EQ(s.m_nWholeY, c.wholeY);
    }
}

// Above 1 the whole part is subtracted, so 3.0 gives 0.0; below 0 enough is added to pass zero, so
// -2.0 takes 3 and gives 1.0.
TEST(WrapCoordinate, FoldsIntoOnePeriod) {
    const struct {
        double v, want;
        int whole;
    } cases[] = {{-0.3, 0.7, 1}, {2.7, 0.7, 2},  {1.0, 1.0, 0},    {0.0, 0.0, 0},
                 {3.0, 0.0, 3},  {-2.0, 1.0, 3}, {-1e-300, 1.0, 1}};
    for (const auto& c : cases) {
        std::int16_t whole = 0;
        EXPECT_NEAR(WrapCoordinate(c.v, whole), c.want, 1e-12) << c.v;
        EXPECT_EQ(whole, c.whole) << c.v;
    }
}

// C++ leaves converting an out-of-range double to an integer undefined, so the whole part stops at
// the 16-bit limits and NaN becomes 0.
TEST(WrapCoordinate, HugeAndOddValuesConvertSafely) {
    std::int16_t whole = 0;
    EXPECT_EQ(WrapCoordinate(1e30, whole), 0.0);
    EXPECT_EQ(whole, INT16_MAX);
    const double back = WrapCoordinate(-1e30, whole);
    EXPECT_GE(back, 0.0);
    EXPECT_EQ(whole, INT16_MAX);
    EXPECT_EQ(TruncToInt16(std::nan("")), 0);
    EXPECT_EQ(TruncToInt16(-1e9), INT16_MIN);
    EXPECT_EQ(TruncToInt16(-3.9), -3);
}

// 0.999 gives 99, not a rounded 100, while 1.0 gives 100, one past the last index of a 100-cell
// grid.
TEST(ComputeCell, TruncatesTheScaledCoordinate) {
    QuiltState s(0.0);
    s.m_dScale = 100.0;
    const struct {
        double v;
        int cell;
    } cases[] = {{0.999, 99}, {0.0, 0}, {1.0, 100}, {0.5, 50}};
    for (const auto& c : cases) {
        s.m_dX = s.m_dY = c.v;
        ComputeCell(s);
        EXPECT_EQ(s.m_nCellX, c.cell) << c.v;
        EXPECT_EQ(s.m_nCellY, c.cell) << c.v;
    }
    s.m_dScale = 1e300;  // a damaged session's scale
    s.m_dX = 0.5;
    ComputeCell(s);
    EXPECT_EQ(s.m_nCellX, INT16_MAX);
}

}  // namespace
}  // namespace mosaikon
