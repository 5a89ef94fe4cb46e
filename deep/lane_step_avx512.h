// The map step of eight trajectories in one 512-bit vector, the wrap's comparisons and the
// quadrant's choices in mask registers: the operations of StepLanes, lane for lane.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "deep/lane_step.h"

// Every function of the 512-bit path carries the instruction sets it is built for, so that it
// is only ever inlined into code built for them too. Plain multiplies and adds: the build
// contracts none into fused multiply-adds, which would round differently.
#define MOSAIKON_AVX512 gnu::target("avx512f,avx512vl,avx512dq,avx512bw")

namespace mosaikon {
namespace deep_detail {

typedef std::int32_t Int32Oct __attribute__((vector_size(32)));

// Truncation toward zero into 32 bits and back, as FoldLanes and CounterOf convert; the
// conversions of the vector extension, which the compiler makes single instructions.
[[MOSAIKON_AVX512, gnu::always_inline]] inline __m256i Trunc32(const __m512d& v) {
    return reinterpret_cast<__m256i>(__builtin_convertvector(v, Int32Oct));
}

// sin a and cos a by SinCosOf's operations, given a's nearest quarter turn as
// `turns` = k + kRoundMagic; the quadrant's swaps and signs are chosen by mask.
[[MOSAIKON_AVX512, gnu::always_inline]] inline void SinCosOf512(const __m512d& a,
                                                                const __m512d& turns, __m512d& sin,
                                                                __m512d& cos) {
    using P = trig_detail::NarrowPio2;
    using trig_detail::kRoundMagic;
    const __m512d k = turns - kRoundMagic;
    const __m512d t1 = a - k * P::hi;
    const __m512d p2 = k * P::mid;
    const __m512d hi = t1 - p2;
    const __m512d lo = ((t1 - hi) - p2) - k * P::lo;
    const __m512d z = hi * hi;
    const __m512d z2 = z * z;
    __m512d sinTail;
    trig_detail::ScaledPoly(z * hi, lo * (1.0 - 0.5 * z), z, z2, trig_detail::kSinCoeffs, sinTail);
    const __m512d sinR = hi + sinTail;
    const __m512d half = 0.5 * z;
    const __m512d w = 1.0 - half;
    __m512d cosTail;
    trig_detail::ScaledPoly(z2, ((1.0 - w) - half) - hi * lo, z, z2, trig_detail::kCosCoeffs,
                            cosTail);
    const __m512d cosR = w + cosTail;
    const __m512i quadrant = _mm512_castpd_si512(turns) & 3;
    const __mmask8 odd = _mm512_test_epi64_mask(quadrant, _mm512_set1_epi64(1));
    const __m512i sinSign = (quadrant & 2) << 62;
    const __m512i cosSign = ((quadrant + 1) & 2) << 62;
    sin = _mm512_castsi512_pd(_mm512_castpd_si512(_mm512_mask_blend_pd(odd, sinR, cosR)) ^ sinSign);
    cos = _mm512_castsi512_pd(_mm512_castpd_si512(_mm512_mask_blend_pd(odd, cosR, sinR)) ^ cosSign);
}

// FoldLanes's fold into [0, 1], lane by lane: a lane above 1 loses trunc(v), one below 0 gains
// 1 - trunc(v), the 1 added after the exact difference; the others, NaN among them, stay.
[[MOSAIKON_AVX512, gnu::always_inline]] inline __m512d Fold512(const __m512d& v) {
    const __m512d truncated =
        __builtin_convertvector(reinterpret_cast<Int32Oct>(Trunc32(v)), __m512d);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d one = _mm512_set1_pd(1.0);
    const __mmask8 below = _mm512_cmp_pd_mask(v, zero, _CMP_LT_OQ);
    const __mmask8 moved = below | _mm512_cmp_pd_mask(v, one, _CMP_GT_OQ);
    const __m512d added = _mm512_maskz_mov_pd(below, one);
    const __m512d folded = (v - truncated) + added;
    return _mm512_mask_blend_pd(moved, v, folded);
}

// StepLanes on eight lanes.
[[MOSAIKON_AVX512, gnu::always_inline]] inline void StepLanes512(const LaneQuilt& q, __m512d& x,
                                                                 __m512d& y) {
    using trig_detail::kRoundMagic;
    const __m512d ax1 = q.twoPi * x;
    const __m512d ax2 = ax1 * 2.0;
    const __m512d ax3 = ax1 + ax2;
    const __m512d ay1 = q.twoPi * y;
    const __m512d ay2 = ay1 * 2.0;
    const __m512d ay3 = ay1 + ay2;
    const __m512d tx1 = x * q.quarterTurns1 + kRoundMagic;
    const __m512d tx2 = x * q.quarterTurns2 + kRoundMagic;
    const __m512d tx3 = x * q.quarterTurns3 + kRoundMagic;
    const __m512d ty1 = y * q.quarterTurns1 + kRoundMagic;
    const __m512d ty2 = y * q.quarterTurns2 + kRoundMagic;
    const __m512d ty3 = y * q.quarterTurns3 + kRoundMagic;
    __m512d sx1, cx1, sx2, cx2, sx3, cx3, sy1, cy1, sy2, cy2, sy3, cy3;
    SinCosOf512(ax1, tx1, sx1, cx1);
    SinCosOf512(ax2, tx2, sx2, cx2);
    SinCosOf512(ax3, tx3, sx3, cx3);
    SinCosOf512(ay1, ty1, sy1, cy1);
    SinCosOf512(ay2, ty2, sy2, cy2);
    SinCosOf512(ay3, ty3, sy3, cy3);
    const MapCoefficients k{q.alpha, q.gamma, q.omega, q.emm, q.lambda, q.beta};
    const __m512d shift = _mm512_set1_pd(q.shift);
    __m512d nx, ny;
    MapSum(k, x, sx1, sx2, sx3, cy1, cy2, sy1, shift, nx);
    MapSum(k, y, sy1, sy2, sy3, cx1, cx2, sx1, shift, ny);
    x = Fold512(nx);
    y = Fold512(ny);
}

// CounterOf on eight lanes.
[[MOSAIKON_AVX512, gnu::always_inline]] inline __m256i CounterOf512(const __m512d& x,
                                                                    const __m512d& y, double scale,
                                                                    std::int32_t cells) {
    const __m256i cx = Trunc32(x * scale);
    const __m256i cy = Trunc32(y * scale);
    return _mm256_add_epi32(_mm256_mullo_epi32(cx, _mm256_set1_epi32(cells)), cy);
}

// RegionCounterOf on eight lanes.
[[MOSAIKON_AVX512, gnu::always_inline]] inline __m256i RegionCounterOf512(const __m512d& x,
                                                                          const __m512d& y,
                                                                          const RegionLanes& r) {
    __m256i cx = Trunc32(x * r.scale);
    __m256i cy = Trunc32(y * r.scale);
    const __m256i wraps = _mm256_cmpeq_epi32(cy, _mm256_set1_epi32(r.cells));
    cx = _mm256_sub_epi32(cx, wraps);
    cy = _mm256_andnot_si256(wraps, cy);
    const __m256i nx = _mm256_sub_epi32(cx, _mm256_set1_epi32(r.firstX));
    const __m256i ny = _mm256_sub_epi32(cy, _mm256_set1_epi32(r.firstY));
    const __mmask8 needed =
        _mm256_cmplt_epu32_mask(nx, _mm256_set1_epi32(static_cast<std::int32_t>(r.countX))) &
        _mm256_cmplt_epu32_mask(ny, _mm256_set1_epi32(static_cast<std::int32_t>(r.countY)));
    const __m256i counter = _mm256_add_epi32(
        _mm256_mullo_epi32(nx, _mm256_set1_epi32(static_cast<std::int32_t>(r.countY))), ny);
    return _mm256_mask_blend_epi32(needed, _mm256_set1_epi32(r.outside), counter);
}

}  // namespace deep_detail
}  // namespace mosaikon
