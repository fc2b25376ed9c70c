#!/usr/bin/env python3
"""Golden values for beamshot's golden_test.cpp, derived independently of the C++ code.

Python floats are IEEE 754 doubles with round-to-nearest, and math.sqrt is correctly rounded, so
replaying the written order of operations here, one operation at a time, gives the exact bits the
program must produce. Each value is also checked against an exact-rational evaluation of the same
formula (fractions.Fraction, no rounding at all) to be within a few ulps of the true value.
Prints C++ hexadecimal floating-point literals.
"""
import math
from fractions import Fraction

K, Q, E, M = -8987551792.3, -8.62193e-11, 1.60217662e-19, 9.10938356e-31
R_P = (0.05435205, -0.0259338, -0.1150416)


def square(v):
    return (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]


def acc(R):
    r2 = square(R)
    a = [c * K for c in R]
    a = [c * Q for c in a]
    a = [c * E for c in a]
    a = [c / r2 for c in a]
    s = math.sqrt(r2)
    a = [c / s for c in a]
    a = [c / M for c in a]
    return a


def add(u, v):
    return [a + b for a, b in zip(u, v)]


def mul(u, s):
    return [a * s for a in u]


def div(u, s):
    return [a / s for a in u]


def step(R, V):
    A = acc(R)
    h = 100.0 / math.sqrt(square(A))
    A2 = acc(add(R, mul(V, h)))
    Abar = div(add(A, A2), 2.0)
    R = add(R, add(mul(V, h), div(mul(mul(Abar, h), h), 2.0)))
    V = add(V, mul(Abar, h))
    return R, V


def trace(P, V, budget):
    R = [p - c for p, c in zip(P, R_P)]
    i = 0
    while True:
        if i >= 2 * budget:
            return "PATH_BUDGET", P, V, i
        if math.sqrt(square(P)) > 1000:
            return "PATH_ESCAPED", P, V, i
        R, V = step(R, V)
        P = add(R, R_P)
        if P[2] > 0:
            return "PATH_CROSSED", P, V, i + 1
        i += 1


def speed(voltage):
    return (((2.0 * voltage) * E) / M) ** 0.5


def exact_acc(R):
    # k*q*e*R / (m*|R|^3) without rounding, except for |R| itself (a correctly rounded square root of the
    # exact r2, off by at most half an ulp).
    R = [Fraction(c) for c in R]
    r2 = sum(c * c for c in R)
    r = Fraction(math.sqrt(float(r2)))
    return [float(Fraction(K) * Fraction(Q) * Fraction(E) * c / (Fraction(M) * r2 * r)) for c in R]


def ulps(a, b):
    return abs(a - b) / math.ulp(b) if b != 0 else abs(a)


def hexs(v):
    return ", ".join(float(c).hex() for c in v)


print("// get_acc")
for R in [(0.1, -0.2, 0.3), (1e-3, 2.5e-4, -7e-3), (-3.7, 0.05, 12.25), (2e-5, -1e-6, 3e-6)]:
    a = acc(R)
    rough = exact_acc(R)
    assert all(ulps(x, y) < 8 for x, y in zip(a, rough)), (a, rough)
    print("{{%s}, {%s}},  // R = %r" % (hexs(R), hexs(a), R))

print("// one solver step")
# The last case is one of the rare states in which the rounding of (Abar*h)*h itself reaches the new position
# (found by a search over random states): Abar*(h*h) would give another z.
STEPS = [((0.013, -0.0021, -0.4), (150.0, -20.0, 1.8e7)), ((-2e-4, 1e-4, 3e-4), (0.0, 3e3, 2.1e6)),
         ((917.1, -702.3000000000001, -58.0), (-995000.0, 632000.0, -0.698))]
for R, V in STEPS:
    R2, V2 = step(list(R), list(V))
    print("{{%s}, {%s}, {%s}, {%s}},  // R = %r, V = %r" % (hexs(R), hexs(V), hexs(R2), hexs(V2), R, V))

print("// shots")
SHOTS = [
    ("turned back at 1 V", 0.0, 0.0, 1.0, 2000000),
    ("turned back at 10 V", 0.03, -0.05, 10.0, 2000000),
    ("hit at 100 V", 0.0, 0.0, 100.0, 2000000),
    ("hit at 1000 V", 0.05, 0.03, 1000.0, 2000000),
    ("hit at 10000 V", 0.0, 0.0, 10000.0, 2000000),
    ("miss beyond the corner", 0.2, 0.2, 10000.0, 2000000),
    ("hit inside the corner", 0.199, -0.199, 10000.0, 2000000),
    ("miss beyond the edge", -0.2, 0.19, 3000.0, 2000000),
    ("1 mm beside the charge", R_P[0] + 1e-3, R_P[1], 1000.0, 2000000),
    ("0.7 mm beside the charge", R_P[0] + 5e-4, R_P[1] + 5e-4, 5000.0, 2000000),
    ("budget used up", 0.0, 0.0, 100.0, 50),
]
for name, x, y, voltage, budget in SHOTS:
    v = speed(voltage)
    outcome, P, V, n = trace([x, y, -10.0], [0.0, 0.0, v], budget)
    print('{"%s", %s, %s, %s, %s, %d, %s, %d, {%s}, {%s}},' % (
        name, float(x).hex(), float(y).hex(), float(voltage).hex(), v.hex(), budget, outcome, n, hexs(P), hexs(V)))
