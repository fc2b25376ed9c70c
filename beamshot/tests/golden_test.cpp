// Golden values: results of the field, one solver step and whole paths, to the last bit.
//
// The expected values were derived independently of this program by golden_values.py beside this file:
// it replays the written order of operations in Python, whose floats are IEEE 754 doubles rounded to
// nearest (with a correctly rounded square root), one operation at a time, and it checks every field
// value against an exact rational evaluation of the same formula (within a few ulps). Any change to the
// order of the operations, to a constant or to the way the steps are chained changes some of these bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "3D_vector.h"
#include "charge.h"

namespace {

// The bits of a double, printed in hexadecimal floating point when a comparison fails.
std::string hex(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

void expect_same_bits(const Vector3d& actual, const Vector3d& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(hex(actual.x), hex(expected.x));
    EXPECT_EQ(hex(actual.y), hex(expected.y));
    EXPECT_EQ(hex(actual.z), hex(expected.z));
}

struct FieldCase {
    Vector3d R;  // relative to the charge, m
    Vector3d a;  // m/s^2
};

TEST(BeamGolden, FieldAtPointsThatAreNotExactInBinary) {
    // The tables keep one case a line, as golden_values.py prints them (clang-format is off there).
    // clang-format off
    const FieldCase cases[] = {
        {{0x1.999999999999ap-4, -0x1.999999999999ap-3, 0x1.3333333333333p-2}, {0x1.e49fdfabe75bbp+37, -0x1.e49fdfabe75bbp+38, 0x1.6b77e7c0ed84bp+39}},  // R = (0.1, -0.2, 0.3)
        {{0x1.0624dd2f1a9fcp-10, 0x1.0624dd2f1a9fcp-12, -0x1.cac083126e979p-8}, {0x1.5df1b06463b7fp+48, 0x1.5df1b06463b7fp+46, -0x1.32337a57d7410p+51}},  // R = (0.001, 0.00025, -0.007)
        {{-0x1.d99999999999ap+1, 0x1.999999999999ap-5, 0x1.8800000000000p+3}, {-0x1.cafe87a997357p+27, 0x1.8cf7cf46909d1p+21, 0x1.7be9295e88663p+29}},  // R = (-3.7, 0.05, 12.25)
        {{0x1.4f8b588e368f1p-16, -0x1.0c6f7a0b5ed8dp-20, 0x1.92a737110e454p-19}, {0x1.1cc9be03525a0p+68, -0x1.c7a93005508fep+63, 0x1.55bee403fc6bfp+65}},  // R = (2e-05, -1e-06, 3e-06)
    };
    // clang-format on
    for (const FieldCase& c : cases) {
        expect_same_bits(get_acc(c.R), c.a, hex(c.R.x).c_str());
    }
}

struct StepCase {
    Vector3d R, V;  // before the step: relative position (m) and velocity (m/s)
    Vector3d R_after, V_after;
};

TEST(BeamGolden, OneSolverStep) {
    // clang-format off
    const StepCase cases[] = {
        {{0x1.a9fbe76c8b439p-7, -0x1.13404ea4a8c15p-9, -0x1.999999999999ap-2}, {0x1.2c00000000000p+7, -0x1.4000000000000p+4, 0x1.12a8800000000p+24}, {0x1.a9fc0db1aa6cap-7, -0x1.13406319b962cp-9, -0x1.976f0ee218c77p-2}, {0x1.328c6b59f5239p+7, -0x1.48767308b9fbep+4, 0x1.12a81b85b0ef0p+24}},  // R = (0.013, -0.0021, -0.4), V = (150.0, -20.0, 18000000.0)
        {{-0x1.a36e2eb1c432dp-13, 0x1.a36e2eb1c432dp-14, 0x1.3a92a30553261p-12}, {0x0.0p+0, 0x1.7700000000000p+11, 0x1.0059000000000p+21}, {-0x1.a36e2eb1dced2p-13, 0x1.a36e2ec78c511p-14, 0x1.3a92b1d84afc0p-12}, {-0x1.ab9e20f5a0ba1p+5, 0x1.7a573c42015d3p+11, 0x1.005b816d408d7p+21}},  // R = (-0.0002, 0.0001, 0.0003), V = (0.0, 3000.0, 2100000.0)
        {{0x1.ca8cccccccccdp+9, -0x1.5f26666666667p+9, -0x1.d000000000000p+5}, {-0x1.e5d7000000000p+19, 0x1.3498000000000p+19, -0x1.65604189374bcp-1}, {-0x1.e565ed2c63cc0p+5, -0x1.4edc8a8a0b2a0p+6, -0x1.d9972c931fd2ep+5}, {-0x1.e70a9ff613d9ap+19, 0x1.32e523cb80d9bp+19, -0x1.31460ae4a1a40p+11}},  // R = (917.1, -702.3000000000001, -58.0), V = (-995000.0, 632000.0, -0.698)
    };
    // clang-format on
    for (const StepCase& c : cases) {
        Vector3d R = c.R;
        Vector3d V = c.V;
        solver_step(R, V);
        expect_same_bits(R, c.R_after, "position");
        expect_same_bits(V, c.V_after, "velocity");
    }
}

struct ShotCase {
    const char* name;
    double x, y;     // aim, m
    double voltage;  // V
    double speed;    // start speed, m/s
    int budget;
    PathOutcome outcome;
    long long steps;
    Vector3d position, velocity;  // where the path ended
};

// Noise-free shots from the start plane z = -10 m, as parse_and_solve starts them.
TEST(BeamGolden, WholePaths) {
    // clang-format off
    const ShotCase cases[] = {
        {"turned back at 1 V", 0x0.0p+0, 0x0.0p+0, 0x1.0000000000000p+0, 0x1.21991ebc59999p+19, 2000000, PATH_ESCAPED, 11987, {-0x1.25168fecc73c9p+8, 0x1.17b0e4013a259p+7, -0x1.e9ed632e6b1b1p+9}, {-0x1.559692b5887f7p+17, 0x1.45f95c91a6888p+16, -0x1.1d5c24ecf90afp+19}},
        {"turned back at 10 V", 0x1.eb851eb851eb8p-6, -0x1.999999999999ap-5, 0x1.4000000000000p+3, 0x1.c9e5144baf002p+20, 2000000, PATH_ESCAPED, 30734, {-0x1.086ab55f17adap+10, -0x1.05553c9af3e42p+10, -0x1.655eb195fae66p+7}, {-0x1.44a0b8796d4e5p+20, -0x1.40d137d901d0bp+20, -0x1.b65bacbe0f1d6p+17}},
        {"hit at 100 V", 0x0.0p+0, 0x0.0p+0, 0x1.9000000000000p+6, 0x1.69ff666b6ffffp+22, 2000000, PATH_CROSSED, 9722, {-0x1.e10a28815d080p-7, 0x1.cb0d1b6549ac8p-8, 0x1.be253f2f5f800p-15}, {-0x1.343468d51dbaap+19, 0x1.261dd89050f94p+18, 0x1.5d3fb2fc097ffp+22}},
        {"hit at 1000 V", 0x1.999999999999ap-5, 0x1.eb851eb851eb8p-6, 0x1.f400000000000p+9, 0x1.1e2f2caf4d601p+24, 2000000, PATH_CROSSED, 3455, {0x1.9887d46bc213ap-5, 0x1.038122441ea0dp-5, 0x1.e3addc8899800p-14}, {-0x1.294fe26785806p+14, 0x1.dda47b79a2951p+17, 0x1.1d4f17aa7ce73p+24}},
        {"hit at 10000 V", 0x0.0p+0, 0x0.0p+0, 0x1.3880000000000p+13, 0x1.c47f40064c000p+25, 2000000, PATH_CROSSED, 1008, {-0x1.2b3240de1c900p-13, 0x1.1d851ae0a4600p-14, 0x1.fc88152c95800p-12}, {-0x1.fb816f6fc3349p+15, 0x1.e44eaf17c0767p+14, 0x1.c45d18685da05p+25}},
        {"miss beyond the corner", 0x1.999999999999ap-3, 0x1.999999999999ap-3, 0x1.3880000000000p+13, 0x1.c47f40064c000p+25, 2000000, PATH_CROSSED, 163, {0x1.99aa34ec72a7cp-3, 0x1.99b35c63f0d5ep-3, 0x1.4a83ccc7c5ec0p-10}, {0x1.9481012a21ba5p+12, 0x1.39bd61912094fp+13, 0x1.c4704ba2ceb7cp+25}},
        {"hit inside the corner", 0x1.978d4fdf3b646p-3, -0x1.978d4fdf3b646p-3, 0x1.3880000000000p+13, 0x1.c47f40064c000p+25, 2000000, PATH_CROSSED, 202, {0x1.97a27eab37b3ep-3, -0x1.97a6a80ee8cb1p-3, 0x1.73ad5424aa800p-11}, {0x1.296b3725a7f15p+13, -0x1.63d9e6c09e88cp+13, 0x1.c46dea20bd06dp+25}},
        {"miss beyond the edge", -0x1.999999999999ap-3, 0x1.851eb851eb852p-3, 0x1.7700000000000p+11, 0x1.efaf8a67a8c19p+24, 2000000, PATH_CROSSED, 232, {-0x1.99e0b73c7dc28p-3, 0x1.855b181c848f9p-3, 0x1.698189941f1c0p-10}, {-0x1.8e18b0accf7a9p+13, 0x1.51f76e2502113p+13, 0x1.ef82c2eb564e7p+24}},
        {"1 mm beside the charge", 0x1.c571a99087a22p-5, -0x1.a8e63db71ab3ep-6, 0x1.f400000000000p+9, 0x1.1e2f2caf4d601p+24, 2000000, PATH_CROSSED, 174097, {0x1.49503c12f58c4p-3, -0x1.a8e63db71ab3ep-6, 0x1.d6056dc4d7400p-13}, {0x1.80af4051be885p+23, 0x0.0p+0, 0x1.a5efe72107f3cp+23}},
        {"0.7 mm beside the charge", 0x1.c159161bcb37ap-5, -0x1.a0b516cda1deep-6, 0x1.3880000000000p+12, 0x1.3ff6b8221c9dcp+25, 2000000, PATH_CROSSED, 134069, {0x1.2ad433f91717ap-4, -0x1.e059cc836fbf0p-8, 0x1.34b663f1cbd00p-12}, {0x1.87bc60d84b691p+22, 0x1.87bc60d84b691p+22, 0x1.382aeaf1e34bap+25}},
        {"budget used up", 0x0.0p+0, 0x0.0p+0, 0x1.9000000000000p+6, 0x1.69ff666b6ffffp+22, 50, PATH_BUDGET, 100, {-0x1.3eade4f74dc00p-15, 0x1.301cc2613b400p-16, -0x1.f46fe4bd21395p+0}, {-0x1.6483d808699edp+7, 0x1.5437f5fa8a752p+6, 0x1.6960805376250p+22}},
    };
    // clang-format on
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The start speed as parse_and_solve computes it.
        EXPECT_EQ(hex(start_speed(c.voltage)), hex(c.speed));

        const PathEnd end = trace(Vector3d(c.x, c.y, -10.0), Vector3d(0, 0, c.speed), c.budget);
        EXPECT_EQ(end.outcome, c.outcome);
        EXPECT_EQ(end.steps, c.steps);
        expect_same_bits(end.position, c.position, "position");
        expect_same_bits(end.velocity, c.velocity, "velocity");
    }
}

TEST(BeamGolden, EscapeStartsRightPast1000Metres) {
    // Squares (0 + y*y) + 1000*1000: 1e6 + 1e-10 rounds up to the double after 1e6, whose square root
    // exceeds 1000; 1e6 + 3.6e-11 rounds back to 1e6, whose root is exactly 1000.
    const Vector3d velocity(0, 0, 1e7);
    const PathEnd past = trace(Vector3d(0, 1e-5, -1000.0), velocity, 10);
    EXPECT_EQ(past.outcome, PATH_ESCAPED);
    EXPECT_EQ(past.steps, 0);
    const PathEnd on = trace(Vector3d(0, 6e-6, -1000.0), velocity, 10);
    EXPECT_GT(on.steps, 0);
}

}  // namespace
