// The trigonometry of one map step: its six angles, six sines and four cosines.
#pragma once

#include <cmath>
#include <cstdint>

namespace mosaikon {

// Two doubles side by side, lane 0 for x and lane 1 for y. The lanes are independent IEEE
// doubles, so the same source gives the same bits whether the compiler puts a vector into
// SSE2 or AVX registers.
typedef double Pair __attribute__((vector_size(16)));
typedef std::int64_t PairMask __attribute__((vector_size(16)));

// The angles of a step, as the map forms them, and their trigonometry; lanes x and y.
// arg1 = (X, Y) with X = K x, arg2 = (2X, 2Y) with 2X = X * 2.0, arg3 = (3X, 3Y) with
// 3X = X + 2X.
struct StepAngles {
    Pair arg1, arg2, arg3;
};
struct StepTrig {
    Pair arg1, arg2, arg3;
    Pair sin1, cos1, sin2, cos2, sin3;
};

// The kernel's reduction is exact for angles up to this size (15 quarter turns); a wrapped
// point gives angles from 0 to 3 x 6.283185307.
constexpr double kTrigKernelMaxAngle = 24.0;
// Beyond it, up to this size, a slower reduction of the same kind serves a point that lies
// outside the period (only a state read from elsewhere holds one); its results are
// deterministic too, but lose accuracy close to the multiples of pi/2.
constexpr double kTrigKernelWideAngle = 1.5e6;

namespace trig_detail {

typedef double Quad __attribute__((vector_size(32)));
typedef std::int64_t QuadMask __attribute__((vector_size(32)));

template <typename V>
struct MaskOf;
template <>
struct MaskOf<Pair> {
    using type = PairMask;
};
template <>
struct MaskOf<Quad> {
    using type = QuadMask;
};

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Adding 1.5 x 2^52 rounds to a whole number (to nearest) and leaves it in the low bits.
constexpr double kRoundMagic = 0x1.8p52;
// pi/2 in three pieces. The first two are short enough that k times them is exact for
// |k| < 16, and then (t1 - hi) - p2 below is hi's rounding error exactly, so a - k pi/2
// comes out exact far beyond double precision, even next to a multiple of pi/2, where the
// reduced angle of a double can be as small as 2^-54.
struct NarrowPio2 {
    static constexpr double hi = 0x1.921fb54442d20p+0;
    static constexpr double mid = -0x1.ee59d9cceba00p-50;
    static constexpr double lo = -0x1.fc8f8cbb5bf6cp-97;
};
// 33-bit pieces: k times them stays exact for |k| < 2^20.
struct WidePio2 {
    static constexpr double hi = 0x1.921fb54400000p+0;
    static constexpr double mid = 0x1.0b4611a600000p-34;
    static constexpr double lo = 0x1.3198a2e037073p-69;
};

// Minimax fits on |r| <= 0.7854 (relative errors 2^-57.9 and 2^-64; tools/fit_trig_kernel.py):
// sin r = r + r^3 (S1 + S2 z + ... + S6 z^5), cos r = 1 - z/2 + z^2 (C1 + ... + C6 z^5), z = r^2.
constexpr double kS1 = -0x1.5555555555548p-3;
constexpr double kS2 = 0x1.111111110f7d0p-7;
constexpr double kS3 = -0x1.a01a019bfdeb2p-13;
constexpr double kS4 = 0x1.71de3567cfff0p-19;
constexpr double kS5 = -0x1.ae5e5a8ee58adp-26;
constexpr double kS6 = 0x1.5d8fd0e452f13p-33;
constexpr double kC1 = 0x1.555555555554bp-5;
constexpr double kC2 = -0x1.6c16c16c14f91p-10;
constexpr double kC3 = 0x1.a01a019c844adp-16;
constexpr double kC4 = -0x1.27e4f7eac1639p-22;
constexpr double kC5 = 0x1.1ee9d7b28fd03p-29;
constexpr double kC6 = -0x1.8fa498ccd00cep-37;

template <typename V>
struct SinCos {
    V sin, cos;
};

// The vectors travel by reference between these helpers: every one is inlined, and a
// 32-byte vector passed by value would draw the compiler's note on the AVX calling convention.

// f times the even polynomial c[0] + c[1] z + ... + c[5] z^5, plus `add`, in the order that
// makes the dependency chain short: f (c[0] + c[1] z) + add is ready early, and the rest
// joins it with one multiply, f z^2 times the higher terms by Estrin's scheme.
template <typename V>
[[gnu::always_inline]] inline void ScaledPoly(const V& f, const V& add, const V& z, const V& z2,
                                              const double (&c)[6], V& out) {
    const V p01 = c[0] + z * c[1];
    const V p23 = c[2] + z * c[3];
    const V p45 = c[4] + z * c[5];
    out = (f * p01 + add) + (f * z2) * (p23 + z2 * p45);
}

constexpr double kSinCoeffs[6] = {kS1, kS2, kS3, kS4, kS5, kS6};
constexpr double kCosCoeffs[6] = {kC1, kC2, kC3, kC4, kC5, kC6};

// sin a and cos a, given a's nearest quarter turn k as `turns` = k + kRoundMagic. The reduced
// angle hi + lo = a - k pi/2 lies within pi/4 of 0; an odd k swaps the sine and cosine
// polynomials, and k = 2, 3 (mod 4) flips the sine's sign, k = 1, 2 the cosine's.
template <typename Pio2, typename V>
[[gnu::always_inline]] inline void SinCosOf(const V& a, const V& turns, SinCos<V>& out) {
    using M = typename MaskOf<V>::type;
    const V k = turns - kRoundMagic;
    const V t1 = a - k * Pio2::hi;  // exact: a and k pi/2 lie within pi/4 of each other
    const V p2 = k * Pio2::mid;
    const V hi = t1 - p2;
    const V lo = ((t1 - hi) - p2) - k * Pio2::lo;  // (t1 - hi) - p2: hi's rounding error
    const V z = hi * hi;
    const V z2 = z * z;
    // sin(hi + lo) = hi + hi z P(z) + lo (1 - z/2): lo enters through its first-order term.
    V sinTail;
    ScaledPoly(z * hi, lo * (1.0 - 0.5 * z), z, z2, kSinCoeffs, sinTail);
    const V sinR = hi + sinTail;
    // cos(hi + lo) = w + (1 - w - z/2) + z^2 Q(z) - hi lo with w = 1 - z/2 rounded; the
    // second term is w's rounding error, recovered exactly.
    const V half = 0.5 * z;
    const V w = 1.0 - half;
    V cosTail;
    ScaledPoly(z2, ((1.0 - w) - half) - hi * lo, z, z2, kCosCoeffs, cosTail);
    const V cosR = w + cosTail;
    const M quadrant = __builtin_bit_cast(M, turns) & 3;
    const M odd = (quadrant & 1) != 0;
    const M sinSign = (quadrant & 2) << 62;
    const M cosSign = ((quadrant + 1) & 2) << 62;
    out.sin = __builtin_bit_cast(V, __builtin_bit_cast(M, odd ? cosR : sinR) ^ sinSign);
    out.cos = __builtin_bit_cast(V, __builtin_bit_cast(M, odd ? sinR : cosR) ^ cosSign);
}

// The trigonometry of the point's angles, with pi/2 in pieces fit for their size.
template <typename Pio2>
[[gnu::always_inline]] inline StepTrig TrigOfAngles(Pair point, double twoPi,
                                                    const StepAngles& angles) {
    const Pair a1 = angles.arg1, a2 = angles.arg2, a3 = angles.arg3;
    // The quarter turns come straight from the point, in parallel with the angles; being off
    // by one at a tie only moves the reduced angle a hair past pi/4, still inside the fits.
    const double quarterTurns = twoPi * kTwoOverPi;
    const Pair turns1 = point * quarterTurns + kRoundMagic;
    const Pair turns2 = point * (quarterTurns * 2.0) + kRoundMagic;
    const Pair turns3 = point * (quarterTurns * 3.0) + kRoundMagic;
    // X, Y, 2X and 2Y share one four-lane vector; 3X and 3Y need only their sines.
    const Quad firstAngles = __builtin_shufflevector(a1, a2, 0, 1, 2, 3);
    const Quad firstTurns = __builtin_shufflevector(turns1, turns2, 0, 1, 2, 3);
    SinCos<Quad> first;
    SinCosOf<Pio2>(firstAngles, firstTurns, first);
    SinCos<Pair> third;
    SinCosOf<Pio2>(a3, turns3, third);
    return StepTrig{a1,
                    a2,
                    a3,
                    __builtin_shufflevector(first.sin, first.sin, 0, 1),
                    __builtin_shufflevector(first.cos, first.cos, 0, 1),
                    __builtin_shufflevector(first.sin, first.sin, 2, 3),
                    __builtin_shufflevector(first.cos, first.cos, 2, 3),
                    third.sin};
}

[[gnu::always_inline]] inline bool Within(Pair a, double bound) {
    const PairMask inside = (a <= bound) & (a >= -bound);  // false for a NaN
    return (inside[0] & inside[1]) != 0;
}

// A point outside the period: never one that a step has wrapped, so kept out of the hot code.
// Coordinates so large that even the wide reduction fails (a damaged state) get the
// library's functions for this one step; the wrap brings the point back into the period.
[[gnu::cold, gnu::noinline]] inline StepTrig TrigOutsideThePeriod(Pair point, double twoPi,
                                                                  StepAngles a) {
    if (Within(a.arg3, kTrigKernelWideAngle)) {
        return TrigOfAngles<WidePio2>(point, twoPi, a);
    }
    StepTrig t{a.arg1, a.arg2, a.arg3, {}, {}, {}, {}, {}};
    for (int k = 0; k < 2; ++k) {
        t.sin1[k] = std::sin(a.arg1[k]);
        t.cos1[k] = std::cos(a.arg1[k]);
        t.sin2[k] = std::sin(a.arg2[k]);
        t.cos2[k] = std::cos(a.arg2[k]);
        t.sin3[k] = std::sin(a.arg3[k]);
    }
    return t;
}

}  // namespace trig_detail

// The angles the step forms from the point (x, y) for the angle factor K, lanes x and y.
[[gnu::always_inline]] inline StepAngles AnglesOf(Pair point, double twoPi) {
    const Pair a1 = twoPi * point;
    const Pair a2 = a1 * 2.0;
    return StepAngles{a1, a2, a1 + a2};
}

// Whether the fast kernel takes these angles; those of a point in the period it always does.
[[gnu::always_inline]] inline bool InKernelRange(const StepAngles& angles) {
    return trig_detail::Within(angles.arg3, kTrigKernelMaxAngle);
}

// The sines and cosines of angles that InKernelRange accepts, each within 1 ulp of the true
// value and with the same bits on every x86-64 processor: plain adds and multiplies in a
// fixed order, no fused multiply-add, no library.
[[gnu::always_inline]] inline StepTrig TrigInKernelRange(Pair point, double twoPi,
                                                         const StepAngles& angles) {
    return trig_detail::TrigOfAngles<trig_detail::NarrowPio2>(point, twoPi, angles);
}

// The step's angles of the point and their sines and cosines, for any point: the fast kernel,
// or out of line the paths for a point outside the period (deterministic as well, except for
// coordinates beyond kTrigKernelWideAngle / 3K, which get the library's functions).
[[gnu::always_inline]] inline StepTrig StepTrigOf(Pair point, double twoPi) {
    const StepAngles angles = AnglesOf(point, twoPi);
    if (!InKernelRange(angles)) [[unlikely]] {
        return trig_detail::TrigOutsideThePeriod(point, twoPi, angles);
    }
    return TrigInKernelRange(point, twoPi, angles);
}

// The kernel built for the baseline x86-64 instruction set and for AVX2, out of line, so
// that the two can be held side by side; they give the same bits.
StepTrig StepTrigBaseline(Pair point, double twoPi);
StepTrig StepTrigAvx2(Pair point, double twoPi);
// Whether this processor (and its operating system) runs AVX2 code.
bool HaveAvx2();

}  // namespace mosaikon
