#!/usr/bin/env python3
"""Golden values for springbox's golden_test.cpp, derived independently of the C++ code.

Python floats are IEEE 754 doubles rounded to nearest, so replaying the written order of operations of
the force reading and of Heun's step here, one operation at a time, gives the exact bits the program must
produce. Prints C++ hexadecimal floating-point literals.
"""

G = 9.81
CEILING, FLOOR, BOX_HEIGHT = 3.0, 0.0, 0.6
STATUS = ["STATUS_OK", "BOX_HIT_CEILING", "BOX_HIT_FLOOR", "MASS2_HIT_BOX", "MASSES_COLLIDED", "MASS3_HIT_BOX"]


def get_k(spring, x):
    k_constant, k_linear, k_quadratic = spring
    return (k_constant + k_linear * x) + (k_quadratic * x) * x


def force(rig, state, A):
    (m1, c1, _, _), s1 = rig["box"], rig["spring1"]
    y1, v1, y2 = state[0], state[1], state[2]
    d = y1 - y2
    F = m1 * A + (c1 * v1) * abs(v1)
    F = F + get_k(s1, d) * d
    F = F + m1 * G
    return F + 0.0  # no noise


def simulate(rig, state, A, dt):
    y1, v1, y2, v2, y3, v3 = state
    m2, c2 = rig["mass2"]
    m3, c3 = rig["mass3"]
    s1, s2 = rig["spring1"], rig["spring2"]
    v1n = v1 + A * dt
    y1n = y1 + ((v1 + v1n) / 2) * dt
    k1 = get_k(s1, y1 - y2)
    k2 = get_k(s2, y2 - y3)
    a2 = (((-c2) / m2) * (v2 - v1) + (k1 / m2) * (y1 - y2)) - (k2 / m2) * (y2 - y3) - G
    a3 = ((-c3) / m3) * (v3 - v1) + (k2 / m3) * (y2 - y3) - G
    v2p = v2 + a2 * dt
    y2p = y2 + v2 * dt
    v3p = v3 + a3 * dt
    y3p = y3 + v3 * dt
    k1p = get_k(s1, y1n - y2p)
    k2p = get_k(s2, y2p - y3p)
    a2p = (((-c2) / m2) * (v2p - v1n) + (k1p / m2) * (y1n - y2p)) - (k2p / m2) * (y2p - y3p) - G
    a3p = ((-c3) / m3) * (v3p - v1n) + (k2p / m3) * (y2p - y3p) - G
    v2n = v2 + ((a2 + a2p) / 2) * dt
    y2n = y2 + ((v2 + v2p) / 2) * dt
    v3n = v3 + ((a3 + a3p) / 2) * dt
    y3n = y3 + ((v3 + v3p) / 2) * dt
    new = (y1n, v1n, y2n, v2n, y3n, v3n)
    if y1n > CEILING:
        return new, 1
    if FLOOR > y1n - BOX_HEIGHT:
        return new, 2
    if y2n > y1n:
        return new, 3
    if y3n > y2n:
        return new, 4
    if y1n - BOX_HEIGHT > y3n:
        return new, 5
    return new, 0


def run(rig, state, steps, dt=1e-4):
    """A run's accelerate steps (duration ms, acceleration), played a millisecond at a time."""
    n = int(round(1.0 / (1000.0 * dt)))
    sub = 0.001 / n
    t = 0
    for duration, A in steps:
        start = t
        while t - start < duration:
            for _ in range(n):
                state, status = simulate(rig, state, A, sub)
                if status:
                    return state, status, t
            t += 1
    return state, 0, t


def hexs(v):
    return ", ".join(float(c).hex() for c in v)


RIG = {"box": (0.857, 0.22, None, None), "mass2": (0.236, 0.08), "mass3": (0.413, 0.08),
       "spring1": (32.06, 20.0, 0.0), "spring2": (16.37, 15.0, 0.0)}
STIFF = dict(RIG, spring1=(32.06, 20.0, 7.3), spring2=(16.37, 15.0, -4.1))
PERTURBED = (1.8137, 0.0731, 1.5521, -0.0419, 1.2163, 0.1123)

print("// force readings: rig, y1, v1, y2, A -> force")
for name, rig in [("RIG", RIG), ("STIFF", STIFF)]:
    for y1, v1, y2, A in [(1.8137, 0.0731, 1.5521, 1.37), (2.2049, -0.6173, 1.9114, -3.3)]:
        st = (y1, v1, y2, 0.0, 0.0, 0.0)
        print("{%s, %s, %s, %s, %s, %s}," % (name, float(y1).hex(), float(v1).hex(), float(y2).hex(), float(A).hex(),
                                             force(rig, st, A).hex()))

print("// one step from the perturbed state: rig, A, dt -> state")
for name, rig in [("RIG", RIG), ("STIFF", STIFF)]:
    for A, dt in [(1.37, 1e-4), (-2.9, 3e-3)]:
        new, status = simulate(rig, PERTURBED, A, dt)
        print("{%s, %s, %s, {%s}, %s}," % (name, float(A).hex(), float(dt).hex(), hexs(new), STATUS[status]))

# More states away from rest, in which most changes to the order of the operations show in some bit: none
# of the values is exact in binary, the velocities have mixed signs and range from micrometres to metres
# per second, and the spring extensions differ, so that no two terms of a sum are alike in size.
STATES = [
    ("FAST", (2.2049, -0.6173, 2.0114, 1.4377, 1.7391, -2.0713)),
    ("CREEPING", (1.1071, 3.3e-7, 0.8303, -7.1e-6, 0.5133, 2.9e-5)),
    ("LURCHING", (2.5917, 3.77, 2.3129, -4.19, 2.0871, 6.83)),
    ("SAGGING", (0.9313, -0.0427, 0.6419, 0.0283, 0.4167, -0.1961)),
    ("RISING", (2.269, 2.062, 2.1094, -0.8831, 1.8817, 0.5527)),
    ("CLIMBING", (2.7279, 1.305, 2.2116, 0.0619, 2.1733, -1.447)),
]
print("// the states: name -> y1, v1, y2, v2, y3, v3")
for name, st in STATES:
    print("const State %s{%s};" % (name, hexs(st)))
print("// force readings at the states: rig, state, A -> force")
for name, rig in [("RIG", RIG), ("STIFF", STIFF)]:
    for (sname, st), A in zip(STATES, [2.71, -0.93, 17.3, -6.07, 0.4523, 3.663]):
        print("{%s, %s, %s, %s}," % (name, sname, float(A).hex(), force(rig, st, A).hex()))
print("// one step from the states: rig, state, A, dt -> state")
for name, rig in [("RIG", RIG), ("STIFF", STIFF)]:
    for sname, st in STATES:
        for A, dt in [(1.37, 1e-4), (-2.9, 3e-3)]:
            new, status = simulate(rig, st, A, dt)
            print("{%s, %s, %s, %s, {%s}, %s}," % (name, sname, float(A).hex(), float(dt).hex(), hexs(new), STATUS[status]))

# Steps in which a difference in the last bit of an acceleration or of an increment survives the sum it
# goes into: masses nearly at rest beside a*dt, a fast box beside resting masses (the damping terms are
# large), and bodies just above the floor (their heights as small as their increments). Picked from random
# states, all values with four significant digits, so that together they show every reordering tried.
EDGE_STEPS = [
    ("STIFF", (1.446, 8.38, 1.2465, -6.319e-06, 1.1508, -1.486e-06), -4.369, 0.0005),
    ("RIG", (2.4562, 8.647, 2.1476, -1.441e-06, 2.0998, -1.8e-06), -5.122, 0.0005),
    ("RIG", (1.0995, 6.511, 0.8337, -0.001323, 0.6174, 0.00273), 2.407, 0.002),
    ("RIG", (0.6005, 2.999, 0.008, -2.354, 0.0016, -0.7922), -0.1418, 0.002),
    ("RIG", (0.6218, 1.779, 0.0298, -2.298, 0.0244, 1.627), 8.16, 0.002),
    ("STIFF", (2.5042, -6.639, 2.4326, -0.04732, 2.1767, 0.01077), 4.855, 0.0005),
    ("RIG", (0.6737, -1.949, 0.085, -0.6666, 0.0756, -0.5936), -1.066, 0.002),
    ("STIFF", (0.6665, 0.7489, 0.0781, -1.263, 0.0685, 0.6707), 0.3526, 0.002),
]
print("// one step from states where last bits survive: rig, state, A, dt -> state")
for name, st, A, dt in EDGE_STEPS:
    new, status = simulate({"RIG": RIG, "STIFF": STIFF}[name], st, A, dt)
    print("{%s, {%s}, %s, %s, {%s}, %s}," % (name, hexs(st), float(A).hex(), float(dt).hex(), hexs(new), STATUS[status]))

print("// runs from the perturbed state")
RUNS = [
    ("swing", [(30, 1.5)] + [(20, -2.25), (10, 0.75)] * 3),
    ("sustained upward", [(400, 10.0)]),
]
for name, steps in RUNS:
    new, status, t = run(RIG, PERTURBED, steps)
    print('{"%s", {%s}, %s},  // ends after %d ms' % (name, hexs(new), STATUS[status], t))
