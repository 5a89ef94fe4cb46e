// The quilt map step: the new point from the old, its wrap into one period, and its cell.
#pragma once

#include <cmath>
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

// `taken` where the lane mask is all ones, else `kept`; arithmetic, so no branch appears.
[[gnu::always_inline]] inline std::int16_t KeepOrTake(std::int16_t kept, std::int16_t taken,
                                                      std::int64_t mask) {
    return static_cast<std::int16_t>((kept & ~mask) | (taken & mask));
}

// WrapCoordinate's fold inside the 16-bit range, on every lane at once and without a branch.
template <typename V>
struct LaneFold {
    V value;  // each lane in [0, 1]
    V whole;  // the whole part the moved lanes gave up or gained
    typename trig_detail::MaskOf<V>::type moved;  // all ones in the lanes that were outside
};

template <typename Int32V, typename V>
[[gnu::always_inline]] inline LaneFold<V> FoldLanes(V v) {
    using Mask = typename trig_detail::MaskOf<V>::type;
    const V truncated = __builtin_convertvector(__builtin_convertvector(v, Int32V), V);
    const Mask below = v < 0.0;
    const Mask moved = (v > 1.0) | below;
    // Above 1 the whole part is trunc(v) and comes off; below 0 it is 1 - trunc(v), added.
    // v - trunc(v) is exact, so adding the 1 afterwards rounds just as v + (1 - trunc(v)) does,
    // one step sooner.
    const V one = __builtin_bit_cast(V, below & __builtin_bit_cast(Mask, V{} + 1.0));
    const V folded = (v - truncated) + one;
    return {moved ? folded : v, one - truncated, moved};
}

// Both coordinates folded at once, lanes x and y, with the rule of WrapCoordinate. Inside
// the 16-bit range the fold is branch-free: whether a chaotic orbit leaves [0, 1] cannot be
// predicted, and a mispredicted branch costs more than the whole fold.
[[gnu::always_inline]] inline Pair WrapPair(Pair v, std::int16_t& wholeX, std::int16_t& wholeY) {
    const PairMask fast = (v > -32767.0) & (v < 32768.0);
    if (!(fast[0] & fast[1])) [[unlikely]] {
        return Pair{WrapCoordinate(v[0], wholeX), WrapCoordinate(v[1], wholeY)};
    }
    typedef std::int32_t Int32Pair __attribute__((vector_size(8)));
    const LaneFold<Pair> f = FoldLanes<Int32Pair>(v);
    wholeX = KeepOrTake(wholeX, static_cast<std::int16_t>(std::fabs(f.whole[0])), f.moved[0]);
    wholeY = KeepOrTake(wholeY, static_cast<std::int16_t>(std::fabs(f.whole[1])), f.moved[1]);
    return f.value;
}

// The quilt's coefficients as the map's sum takes them.
struct MapCoefficients {
    double alpha, gamma, omega, emm, lambda, beta;
};

// The seven-term sum of the map for one coordinate c, with o the other: from c itself, the
// sines of c, 2c and 3c, and the cosines of o and 2o and the sine of o. One order of
// operations for every caller, so every caller gets the same bits. (References, not values:
// a wide vector passed by value would change the call's ABI where the build lacks AVX.)
template <typename V>
[[gnu::always_inline]] inline void MapSum(const MapCoefficients& k, const V& c, const V& sinC,
                                          const V& sin2C, const V& sin3C, const V& cosO,
                                          const V& cos2O, const V& sinO, const V& shift, V& sum) {
    sum = cosO * sinC * k.alpha + cos2O * sin3C * k.gamma - k.omega * sinO + k.emm * c +
          k.lambda * sinC + k.beta * sin2C + shift;
}

// The rest of the map step, from the point and its trigonometry: the two seven-term sums,
// store, wrap. Both coordinates run side by side, the y formula being the x formula with x
// and y exchanged.
[[gnu::always_inline]] inline Pair FinishMapStep(QuiltState& s, Pair point, const StepTrig& t) {
    s.m_dArgX = t.arg1[0];
    s.m_dArg2X = t.arg2[0];
    s.m_dArg3X = t.arg3[0];
    s.m_dArgY = t.arg1[1];
    s.m_dArg2Y = t.arg2[1];
    s.m_dArg3Y = t.arg3[1];
    s.m_dSinX = t.sin1[0];
    s.m_dSinY = t.sin1[1];
    s.m_dSin2X = t.sin2[0];
    s.m_dSin2Y = t.sin2[1];
    // The other coordinate's cos, cos 2nd harmonic and sin, per lane.
    const Pair cosOther = __builtin_shufflevector(t.cos1, t.cos1, 1, 0);
    const Pair cos2Other = __builtin_shufflevector(t.cos2, t.cos2, 1, 0);
    const Pair sinOther = __builtin_shufflevector(t.sin1, t.sin1, 1, 0);
    const Pair shift{s.m_dShiftX, s.m_dShiftY};
    const MapCoefficients k{s.m_dAlpha, s.m_dGamma, s.m_dOmega, s.m_dEmm, s.m_dLambda, s.m_dBeta};
    Pair next;
    MapSum(k, point, t.sin1, t.sin2, t.sin3, cosOther, cos2Other, sinOther, shift, next);
    const Pair wrapped = WrapPair(next, s.m_nWholeX, s.m_nWholeY);
    s.m_dX = wrapped[0];
    s.m_dY = wrapped[1];
    return wrapped;
}

// The map step of a point outside the period, kept out of the hot code.
[[gnu::cold, gnu::noinline]] inline Pair MapStepOutsideThePeriod(QuiltState& s, Pair point) {
    return FinishMapStep(s, point, StepTrigOf(point, s.m_dTwoPi));
}

// The map step of the point (m_dX, m_dY), given as `point` too, so that a loop can keep it
// in a register; returns the new point, which is also stored.
[[gnu::always_inline]] inline Pair MapStepFrom(QuiltState& s, Pair point) {
    const StepAngles angles = AnglesOf(point, s.m_dTwoPi);
    if (!InKernelRange(angles)) [[unlikely]] {
        return MapStepOutsideThePeriod(s, point);
    }
    return FinishMapStep(s, point, TrigInKernelRange(point, s.m_dTwoPi, angles));
}

// The map step: angles, sines, the two seven-term sums, store, wrap.
[[gnu::always_inline]] inline void MapStep(QuiltState& s) {
    MapStepFrom(s, Pair{s.m_dX, s.m_dY});
}

// The cell of the wrapped point, x and y each times the run's scale, truncated.
[[gnu::always_inline]] inline void ComputeCell(QuiltState& s) {
    s.m_nCellX = TruncToInt16(s.m_dX * s.m_dScale);
    s.m_nCellY = TruncToInt16(s.m_dY * s.m_dScale);
}

}  // namespace mosaikon
