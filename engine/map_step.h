// The quilt map step: the new point from the old, its wrap into one period, and its cell.
#pragma once

#include <cstdint>

#include "engine/quilt_state.h"
#include "engine/trig_kernel.h"

namespace mosaikon {

// Iterations 1 to WARMUP_ITERATIONS of a run are neither recorded nor checked.
constexpr std::int32_t WARMUP_ITERATIONS = 3000;

// Truncates toward zero into a 16-bit signed value; values outside the range saturate and
// NaN gives 0, so no double, whatever a session carried, converts out of range.
inline std::int16_t TruncToInt16(double v) {
    if (v > -32769.0 && v < 32768.0) {
        return static_cast<std::int16_t>(static_cast<int>(v));
    }
    if (v >= 32768.0) {
        return INT16_MAX;
    }
    if (v <= -32769.0) {
        return INT16_MIN;
    }
    return 0;
}

// Folds v into [0, 1]: above 1 it loses its whole part, below 0 it gains one more than its
// whole part; the whole part taken off or added is returned in `whole`.
inline double WrapCoordinate(double v, std::int16_t& whole) {
    if (v > 1.0) {
        if (v < 32768.0) {
            const int w = static_cast<int>(v);
            whole = static_cast<std::int16_t>(w);
            return v - w;
        }
        const double w = std::trunc(v);
        whole = TruncToInt16(w);
        return v - w;
    }
    if (v < 0.0) {
        if (v > -32767.0) {
            const int w = static_cast<int>(-v) + 1;
            whole = static_cast<std::int16_t>(w);
            return v + w;
        }
        const double w = std::trunc(-v) + 1.0;
        whole = TruncToInt16(w);
        return v + w;
    }
    return v;
}

// Steps 1 to 6 of the map: angles, sines, the two seven-term sums, store, wrap.
inline void MapStep(QuiltState& s) {
    const double x = s.m_dX;
    const double y = s.m_dY;
    s.m_dArgX = s.m_dTwoPi * x;
    s.m_dArg2X = s.m_dArgX * 2.0;
    s.m_dArg3X = s.m_dArgX + s.m_dArg2X;
    s.m_dArgY = s.m_dTwoPi * y;
    s.m_dArg2Y = s.m_dArgY * 2.0;
    s.m_dArg3Y = s.m_dArgY + s.m_dArg2Y;
    const StepTrig t =
        StepSinCos(s.m_dArgX, s.m_dArg2X, s.m_dArg3X, s.m_dArgY, s.m_dArg2Y, s.m_dArg3Y);
    s.m_dSinX = t.sinX;
    s.m_dSinY = t.sinY;
    s.m_dSin2X = t.sin2X;
    s.m_dSin2Y = t.sin2Y;
    const double m = s.m_dEmm;
    const double nx = t.cosY * t.sinX * s.m_dAlpha + t.cos2Y * t.sin3X * s.m_dGamma -
                      s.m_dOmega * t.sinY + m * x + s.m_dLambda * t.sinX + s.m_dBeta * t.sin2X +
                      s.m_dShiftX;
    const double ny = t.cosX * t.sinY * s.m_dAlpha + t.cos2X * t.sin3Y * s.m_dGamma -
                      s.m_dOmega * t.sinX + y * m + s.m_dLambda * t.sinY + s.m_dBeta * t.sin2Y +
                      s.m_dShiftY;
    s.m_dX = WrapCoordinate(nx, s.m_nWholeX);
    s.m_dY = WrapCoordinate(ny, s.m_nWholeY);
}

// Step 8: the cell of the wrapped point, x and y each times the run's scale, truncated.
inline void ComputeCell(QuiltState& s) {
    s.m_nCellX = TruncToInt16(s.m_dX * s.m_dScale);
    s.m_nCellY = TruncToInt16(s.m_dY * s.m_dScale);
}

}  // namespace mosaikon
