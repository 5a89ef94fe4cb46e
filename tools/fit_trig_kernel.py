#!/usr/bin/python3
"""Fits the polynomials of the step's sine and cosine (engine/trig_kernel.h) and compares them
with the coefficients checked in there.

    sin r = r + r^3 (S1 + S2 z + ... + S6 z^5)
    cos r = 1 - z/2 + z^2 (C1 + C2 z + ... + C6 z^5),   z = r^2,   |r| <= 0.7854

Each polynomial is the minimax fit of the relative error of sin r or cos r on that interval,
found by the Remez exchange in 60-digit arithmetic (mpmath, Debian's python3-mpmath), then
rounded to the nearest doubles. The script prints, for the fitted and for the checked-in
coefficients, every coefficient in the header's hexadecimal form and the largest relative error
of the polynomial with those doubles, measured exactly (the rounding of the evaluation in double
precision comes on top, in both cases alike).

Usage: tools/fit_trig_kernel.py [path to engine/trig_kernel.h]. Exits with 0 when both sets'
errors agree within a tenth of a bit, whether or not the doubles are equal: the checked-in
coefficients are the ones the step's bits are pinned to, and they are never replaced.

What it gives (mpmath 1.2.1, some 15 seconds): minimax levels 2^-57.94 and 2^-63.96, as the
header states. The sine's six doubles come out exactly as checked in. Of the cosine's, C1 and C2
do; C3 to C6 lie 1, 193, 31227 and 3868368 ulp away, where the fit barely constrains them: the
two cosine polynomials differ by at most 2^-73.0 relative to cos r, and their errors with the
doubles are 2^-59.6657 (fitted) and 2^-59.6659 (checked in).
"""
import math
import os
import re
import sys
from fractions import Fraction

try:
    from mpmath import mp, mpf, matrix, lu_solve, cos, sin, sqrt, log
except ImportError:
    sys.exit("mpmath (Debian's python3-mpmath) is needed for this fit")

mp.dps = 60
REACH = mpf("0.7854")
TOP = REACH * REACH  # the fits run over z = r^2 in (0, TOP]
TERMS = 6


def sin_tail(z):
    """(sin r - r) / r^3 as its series in z, without the cancellation of the direct form."""
    total, term, k = mpf(0), mpf(-1) / 6, 1
    while abs(term) > mpf(10) ** -70:
        total += term
        term *= -z / ((2 * k + 2) * (2 * k + 3))
        k += 1
    return total


def cos_tail(z):
    """(cos r - 1 + z/2) / z^2 as its series in z."""
    total, term, k = mpf(0), mpf(1) / 24, 2
    while abs(term) > mpf(10) ** -70:
        total += term
        term *= -z / ((2 * k + 1) * (2 * k + 2))
        k += 1
    return total


# Each fit: the tail T(z) the polynomial replaces and the weight W(z) that turns the tail's
# error into the relative error of the function: error(z) = W(z) (P(z) - T(z)).
FITS = {
    "S": (sin_tail, lambda z: z / (1 + z * sin_tail(z)), "sin"),
    "C": (cos_tail, lambda z: z * z / cos(sqrt(z)), "cos"),
}


def poly(c, z):
    total = mpf(0)
    for coefficient in reversed(c):
        total = total * z + coefficient
    return total


def error(fit, c, z):
    tail, weight, _ = FITS[fit]
    return weight(z) * (poly(c, z) - tail(z))


def solve_reference(fit, points):
    """The coefficients and the level E with error(points[i]) = (-1)^i E."""
    tail, weight, _ = FITS[fit]
    n = len(points)
    a = matrix(n, n)
    b = matrix(n, 1)
    for i, z in enumerate(points):
        w = weight(z)
        for j in range(TERMS):
            a[i, j] = w * z ** j
        a[i, TERMS] = -((-1) ** i)
        b[i] = w * tail(z)
    x = lu_solve(a, b)
    return [x[j] for j in range(TERMS)], x[TERMS]


def refine_extremum(fit, c, lo, hi):
    """The z in [lo, hi] where |error| peaks, by golden-section search."""
    ratio = (sqrt(5) - 1) / 2
    a, b = lo, hi
    for _ in range(120):
        m1 = b - ratio * (b - a)
        m2 = a + ratio * (b - a)
        if abs(error(fit, c, m1)) > abs(error(fit, c, m2)):
            b = m2
        else:
            a = m1
    return (a + b) / 2


def extrema(fit, c, samples=1500):
    """The alternating extrema of the error on (0, TOP], from a fine grid, then refined."""
    grid = [TOP * (1 - mp.cos(mp.pi * k / samples)) / 2 for k in range(1, samples + 1)]
    values = [error(fit, c, z) for z in grid]
    peaks = []
    for k in range(len(grid)):
        left = abs(values[k - 1]) if k > 0 else mpf(0)
        right = abs(values[k + 1]) if k + 1 < len(grid) else mpf(0)
        if abs(values[k]) >= left and abs(values[k]) >= right:
            lo = grid[k - 1] if k > 0 else grid[0] / 2
            hi = grid[k + 1] if k + 1 < len(grid) else TOP
            z = refine_extremum(fit, c, lo, hi) if k + 1 < len(grid) else TOP
            peaks.append(z)
    # Of neighbours with the same sign keep the larger, so the signs alternate.
    alternating = []
    for z in peaks:
        if alternating and (error(fit, c, z) > 0) == (error(fit, c, alternating[-1]) > 0):
            if abs(error(fit, c, z)) > abs(error(fit, c, alternating[-1])):
                alternating[-1] = z
        else:
            alternating.append(z)
    return alternating


def remez(fit):
    n = TERMS + 1
    points = [TOP * (1 - mp.cos(mp.pi * (k + 0.5) / n)) / 2 for k in range(n)]
    for _ in range(30):
        c, level = solve_reference(fit, points)
        found = extrema(fit, c)
        if len(found) < n:
            break
        found = sorted(found, key=lambda z: -abs(error(fit, c, z)))[:n]
        found.sort()
        # A set of extrema that keeps alternating after the cut is the next reference.
        signs = [error(fit, c, z) > 0 for z in found]
        if any(signs[k] == signs[k + 1] for k in range(n - 1)):
            break
        spread = max(abs(error(fit, c, z)) for z in found) / abs(level)
        points = found
        if spread < 1 + mpf(10) ** -12:
            break
    return solve_reference(fit, points)[0]


def nearest_double(x):
    """x rounded to the nearest double (to even on a tie): exact, through a fraction."""
    sign, man, exp, _ = x._mpf_
    value = Fraction(man) * 2 ** exp if exp >= 0 else Fraction(man, 2 ** -exp)
    return float(-value if sign else value)


def max_error(fit, doubles):
    c = [mpf(d) for d in doubles]
    return max(abs(error(fit, c, z)) for z in extrema(fit, c) + [TOP])


def bits(e):
    return float(log(e, 2))


def max_distance(fit, a, b, samples=4000):
    """How far apart two polynomials' results lie, relative to the function, on a fine grid."""
    _, weight, _ = FITS[fit]
    ca, cb = [mpf(d) for d in a], [mpf(d) for d in b]
    grid = [TOP * k / samples for k in range(1, samples + 1)]
    return max(abs(weight(z) * (poly(ca, z) - poly(cb, z))) for z in grid)


def checked_in(header):
    with open(header) as f:
        text = f.read()
    found = dict(re.findall(r"constexpr double k([SC][1-6]) = (-?0x[0-9a-fp.+-]+);", text))
    return {fit: [float.fromhex(found["%s%d" % (fit, k)]) for k in range(1, TERMS + 1)]
            for fit in FITS}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    header = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "engine", "trig_kernel.h")
    kept = checked_in(header)
    agree = True
    for fit in FITS:
        exact = remez(fit)
        fitted = [nearest_double(x) for x in exact]
        e_fit, e_kept = max_error(fit, fitted), max_error(fit, kept[fit])
        print("%s r on |r| <= %s: minimax relative error 2^%.2f before rounding to doubles;"
              % (FITS[fit][2], REACH, bits(max(abs(error(fit, exact, z))
                                             for z in extrema(fit, exact)))))
        print("  with the doubles 2^%.4f fitted, 2^%.4f checked in" % (bits(e_fit), bits(e_kept)))
        if fitted != kept[fit]:
            print("  the two polynomials differ by at most 2^%.1f relative to %s r" %
                  (bits(max_distance(fit, fitted, kept[fit])), FITS[fit][2]))
        for k, (a, b) in enumerate(zip(fitted, kept[fit]), start=1):
            ulps = abs(a - b) / math.ulp(b)
            print("  k%s%d  fitted %-24s checked in %-24s %s" %
                  (fit, k, a.hex(), b.hex(), "same" if a == b else "%.0f ulp apart" % ulps))
        agree &= abs(bits(e_fit) - bits(e_kept)) < 0.1
    sys.exit(0 if agree else 1)


if __name__ == "__main__":
    main()
