#!/usr/bin/python3
"""Prints the reference values of the deep tone's logarithm and power (deep/tone_math.h) as the
table of cases that tests/deep/tone_math_test.cpp reads, tests/deep/tone_math_cases.h.

Each value is log(1 + x) or x^y of the exact double arguments, computed in 200-bit arithmetic
with mpmath (Debian's python3-mpmath) and rounded to the nearest double: the correctly rounded
result, which the routines must meet within a unit in the last place. The arguments are the
tone's own: counts from 1 to 10^13, shares in (0, 1], and the exponents 1 / gamma for gammas
from 0.1 to 10, formed as the tone forms them (one division in double precision).

Usage: tools/tone_math_references.py > tests/deep/tone_math_cases.h
"""
import mpmath

mpmath.mp.prec = 200

COUNTS = [1, 2, 3, 7, 10, 100, 255, 1000, 65535, 65536, 65537, 392404, 10**6, 2**31 - 1,
          2**32, 10**9 + 7, 123456789012, 2**43 + 1, 10**13 - 1, 10**13]
# Off the whole numbers: small and fractional arguments, where the rounding of 1 + x counts.
FRACTIONS = [0.5, 0.1, 1e-5, 1e-20, 0.7071067811865476, 2.5, 1e15 + 0.5]
GAMMAS = [0.1, 0.45, 1 / 3, 0.7, 2.2, 2.5, 3.7, 10.0]
SHARES = [1.0, 0.5, 0.25, 0.1, 0.75, 0.9999999999999999, 0.999, 1e-13, 3e-7, 0.0231,
          0.0801, 0.31415926535, 0.6180339887]


def hex_of(value):
    # Rounded to the nearest double, whatever the context's rounding.
    return mpmath.libmp.to_float(mpmath.mpf(value)._mpf_, rnd="n").hex()


def log_cases():
    for x in [float(c) for c in COUNTS] + FRACTIONS:
        yield x, mpmath.log1p(mpmath.mpf(x))


def power_cases():
    # The log tone's shares log(1 + c) / log(1 + highest), as doubles, among the others.
    top = float(mpmath.log1p(10**13))
    shares = SHARES + [float(mpmath.log1p(c)) / top for c in (1, 10, 65536)]
    for gamma in GAMMAS:
        y = 1.0 / gamma
        for x in shares:
            yield x, y, mpmath.power(mpmath.mpf(x), mpmath.mpf(y))


def main():
    print("// Reference values of LogOnePlus and PowerOf, correctly rounded.")
    print("// Made by tools/tone_math_references.py; re-run it to remake this table.")
    print("#pragma once\n")
    print("namespace mosaikon::tone_cases {\n")
    print("struct LogCase {\n    double x;\n    double log1p;\n};\n")
    print("struct PowerCase {\n    double x;\n    double y;\n    double power;\n};\n")
    print("constexpr LogCase kLogCases[] = {")
    for x, value in log_cases():
        print(f"    {{{hex_of(x)}, {hex_of(value)}}},")
    print("};\n")
    print("constexpr PowerCase kPowerCases[] = {")
    for x, y, value in power_cases():
        print(f"    {{{hex_of(x)}, {hex_of(y)}, {hex_of(value)}}},")
    print("};\n")
    print("}  // namespace mosaikon::tone_cases")


if __name__ == "__main__":
    main()
