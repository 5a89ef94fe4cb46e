#include "deep/tone_math.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace mosaikon {

namespace {

// x = m 2^e, m in [1/2, 1), for x > 0 finite, as frexp gives it, read off the bits.
double MantissaAndExponent(double x, int& e) {
    auto bits = std::bit_cast<std::uint64_t>(x);
    int bias = 1022;
    if (bits >> 52 == 0) {  // subnormal: made normal, exactly
        bits = std::bit_cast<std::uint64_t>(x * 0x1p54);
        bias += 54;
    }
    e = static_cast<int>(bits >> 52) - bias;
    return std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3fe0000000000000ull);
}

// y 2^k, exact while the result is a normal double: a product with 2^k built from its bits.
double TimesPowerOfTwo(double y, int k) {
    if (k < -1021 || k > 1023) {
        return std::ldexp(y, k);
    }
    return y * std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// hi + lo, |lo| at most half a unit in the last place of hi: some 106 bits.
struct Wide {
    double hi;
    double lo;
};

// The rounded sum and its rounding error, exactly; |a| >= |b| or a == 0.
Wide QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

Wide TwoSum(double a, double b) {
    const double s = a + b;
    const double bPart = s - a;
    return {s, (a - (s - bPart)) + (b - bPart)};
}

// The rounded product and its rounding error, exactly, by splitting each factor in halves
// of 26 bits whose products are exact (no fused multiply-add).
Wide TwoProduct(double a, double b) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double ca = kSplitter * a;
    const double aHi = ca - (ca - a);
    const double aLo = a - aHi;
    const double cb = kSplitter * b;
    const double bHi = cb - (cb - b);
    const double bLo = b - bHi;
    const double p = a * b;
    return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

// log 2 in two pieces; the first has 32 bits, so k times it is exact for |k| < 2^21.
constexpr double kLn2Hi = 0x1.62e42ff000000p-1;
constexpr double kLn2Lo = -0x1.718432a1b0e26p-35;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;
// Adding 1.5 x 2^52 rounds to a whole number (to nearest) and leaves it in the low bits.
constexpr double kRoundMagic = 0x1.8p52;

// 1/(2k + 1) for k from 1 to 11.
constexpr std::array<double, 11> kOddInverses = [] {
    std::array<double, 11> inverse{};
    for (int k = 1; k <= 11; ++k) {
        inverse[static_cast<std::size_t>(k - 1)] = 1.0 / (2 * k + 1);
    }
    return inverse;
}();

// log m = 2 atanh s, s = (m - 1) / (m + 1), for m in [sqrt(1/2), sqrt(2)), so |s| < 0.1716
// and z = s^2 < 0.0295: 2 s + 2 s^3 (1/3 + z/5 + ... + z^10/23), the series cut where its
// next term falls below 2^-66 of log m's size. The tail past 2 s is under 1% of the whole,
// so its rounding in double precision costs a hundredth of a unit.
Wide LogOfMantissa(double m) {
    const double num = m - 1.0;  // exact
    const Wide den = TwoSum(m, 1.0);
    const double s = num / den.hi;
    const Wide sDen = TwoProduct(s, den.hi);
    const double sLo = (((num - sDen.hi) - sDen.lo) - s * den.lo) / den.hi;
    const double z = s * s;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double z8 = z4 * z4;
    const auto& c = kOddInverses;
    // Paired terms (Estrin's scheme), so the additions need not wait one for another.
    const double series = ((c[0] + c[1] * z) + (c[2] + c[3] * z) * z2) +
                          ((c[4] + c[5] * z) + (c[6] + c[7] * z) * z2) * z4 +
                          ((c[8] + c[9] * z) + c[10] * z2) * z8;
    return QuickTwoSum(2.0 * s, 2.0 * sLo + 2.0 * s * z * series);
}

// log x for x > 0 finite: x = m 2^e, log x = e log 2 + log m.
Wide WideLog(double x) {
    int e = 0;
    double m = MantissaAndExponent(x, e);
    if (m < kSqrtHalf) {
        m *= 2.0;
        --e;
    }
    const Wide logM = LogOfMantissa(m);
    const Wide high = TwoSum(e * kLn2Hi, logM.hi);
    return QuickTwoSum(high.hi, high.lo + (logM.lo + e * kLn2Lo));
}

// 1/n! for n from 2 to 14; each n! is exact in a double.
constexpr std::array<double, 13> kInverseFactorials = [] {
    std::array<double, 13> inverse{};
    double factorial = 1.0;
    for (int n = 2; n <= 14; ++n) {
        factorial *= n;
        inverse[static_cast<std::size_t>(n - 2)] = 1.0 / factorial;
    }
    return inverse;
}();

// exp(t.hi + t.lo) for t.hi in [-708, 709]: t = k log 2 + r, |r| <= log 2 / 2, and
// exp r = 1 + r + r^2 (1/2! + r/3! + ... + r^12/14!), cut where the next term falls below
// 2^-63; exp(r.hi + r.lo) = exp(r.hi) (1 + r.lo) to far below a unit.
double WideExp(Wide t) {
    const double k = (t.hi * kInvLn2 + kRoundMagic) - kRoundMagic;
    const double rHi = t.hi - k * kLn2Hi;  // exact: the two lie within a factor 2
    const Wide r = QuickTwoSum(rHi, t.lo - k * kLn2Lo);
    const double r1 = r.hi;
    const double r2 = r1 * r1;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const auto& c = kInverseFactorials;
    const double series = ((c[0] + c[1] * r1) + (c[2] + c[3] * r1) * r2) +
                          ((c[4] + c[5] * r1) + (c[6] + c[7] * r1) * r2) * r4 +
                          (((c[8] + c[9] * r1) + (c[10] + c[11] * r1) * r2) + c[12] * r4) * r8;
    const double tail = r2 * series + r.lo * (1.0 + r.hi);
    const Wide oneAndR = QuickTwoSum(1.0, r.hi);
    return TimesPowerOfTwo(oneAndR.hi + (oneAndR.lo + tail), static_cast<int>(k));
}

}  // namespace

double LogOnePlus(double x) {
    const double u = 1.0 + x;
    // u - 1 is exact for x >= 0, so this is the rounding error of u; log(u + d) is
    // log u + d / u to far below a unit.
    const double d = x - (u - 1.0);
    const Wide logU = WideLog(u);
    return logU.hi + (logU.lo + d / u);
}

double PowerOf(double x, double y) {
    if (x == 0.0) {
        return 0.0;
    }
    const Wide logX = WideLog(x);
    const Wide product = TwoProduct(y, logX.hi);
    const Wide t = QuickTwoSum(product.hi, product.lo + y * logX.lo);
    if (t.hi < -745.2) {
        return 0.0;
    }
    return t.hi > 709.7 ? HUGE_VAL : WideExp(t);
}

}  // namespace mosaikon
