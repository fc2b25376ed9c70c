/*
 * Pins down the results of Vector3d's operators, products, lengths, normalisation and printing,
 * and the stops on a zero divisor. Expected values are compared exactly, without a tolerance, so a
 * change in rounding or in the order of operations can fail a test. Each test builds its own
 * vectors and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>

#include "3D_vector.h"
#include "stream_capture.h"

namespace {

// EXPECT_EQ on doubles is plain ==: 0.0 and -0.0 count as equal, and a NaN component fails even
// against NaN. Signs of zero and NaN therefore need std::signbit and std::isnan.
void expect_vector(const Vector3d& v, double x, double y, double z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(Vector3d, DefaultIsUnitAlongX) {
    Vector3d v;
    expect_vector(v, 1, 0, 0);
    EXPECT_EQ(v.magnitude(), 1.0);
}

TEST(Vector3d, ConstructionCopyAndAssignmentKeepComponentOrder) {
    Vector3d v(1, 2, 3);
    expect_vector(v, 1, 2, 3);
    EXPECT_EQ(v.get_x(), 1);
    EXPECT_EQ(v.get_y(), 2);
    EXPECT_EQ(v.get_z(), 3);
    Vector3d copy(v);
    expect_vector(copy, 1, 2, 3);
    Vector3d assigned;
    Vector3d& ref = (assigned = v);
    // Comparing addresses proves that assignment returns the left operand itself, not an equal
    // copy.
    EXPECT_EQ(&ref, &assigned);
    expect_vector(assigned, 1, 2, 3);
}

TEST(Vector3d, PlainOperatorsLeaveOperandsUnchanged) {
    const Vector3d a(1, 2, 3);
    const Vector3d b(4, -6, 0.5);
    expect_vector(a + b, 5, -4, 3.5);
    expect_vector(a - b, -3, 8, 2.5);
    expect_vector(a * -2.0, -2, -4, -6);
    expect_vector(a / 4.0, 0.25, 0.5, 0.75);
    expect_vector(a, 1, 2, 3);
    expect_vector(b, 4, -6, 0.5);
}

TEST(Vector3d, CompoundOperatorsChangeAndReturnTheVectorItself) {
    Vector3d v(1, 2, 3);
    Vector3d& r1 = (v += Vector3d(1, 1, 1));
    EXPECT_EQ(&r1, &v);
    expect_vector(v, 2, 3, 4);
    (v += Vector3d(1, 0, 0)) += Vector3d(0, 0, 1);  // chained calls act on v
    expect_vector(v, 3, 3, 5);
    Vector3d& r2 = (v -= Vector3d(3, 1, 1));
    EXPECT_EQ(&r2, &v);
    expect_vector(v, 0, 2, 4);
    Vector3d& r3 = (v *= 1.5);
    EXPECT_EQ(&r3, &v);
    expect_vector(v, 0, 3, 6);
    Vector3d& r4 = (v /= -3.0);
    EXPECT_EQ(&r4, &v);
    expect_vector(v, -0.0, -1, -2);
}

TEST(Vector3d, ProductsAndLengths) {
    EXPECT_EQ(Vector3d(1, 2, 3).dot_product(Vector3d(4, -5, 6)), 12.0);
    expect_vector(Vector3d(1, 0, 0).cross_product(Vector3d(0, 1, 0)), 0, 0, 1);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3; swapped operands would flip
    // every sign.
    expect_vector(Vector3d(1, 2, 3).cross_product(Vector3d(4, 5, 6)), -3, 6, -3);
    EXPECT_EQ(Vector3d(1, 2, 2).square(), 9.0);
    EXPECT_EQ(Vector3d(1, 2, 2).magnitude(), 3.0);
    EXPECT_EQ(Vector3d(1, 2, 2).distance(Vector3d(0, 0, 0)), 3.0);
    EXPECT_EQ(Vector3d(4, 6, 5).distance(Vector3d(1, 2, 5)), 5.0);
}

TEST(Vector3d, SumsOfThreeTermsAddXAndYFirst) {
    // Each small term alone is below half an ulp of 1.0, both together are above it:
    // (1 + s) + s stays 1, while 1 + (s + s) would round up.
    const double t = 1.25 * std::ldexp(1.0, -27);
    // t*t is 1.5625 * 2^-54, about 0.78 of the half ulp 2^-53, so adding it to 1 twice rounds back
    // to 1 each time.
    EXPECT_EQ(Vector3d(1, t, t).square(), 1.0);
    EXPECT_EQ(Vector3d(1, t, t).dot_product(Vector3d(1, t, t)), 1.0);
    // Big term last: (s + s) + 1 rounds up.
    EXPECT_EQ(Vector3d(t, t, 1).square(), 1.0 + std::ldexp(1.0, -52));
}

TEST(Vector3d, NormNormalisesInPlaceAndReturnsCopy) {
    Vector3d v(3, 0, 4);
    Vector3d n = v.norm();
    // The length is sqrt(9 + 0 + 16) = 5, giving 3/5 and 4/5.
    expect_vector(n, 0.6, 0, 0.8);
    expect_vector(v, 0.6, 0, 0.8);
}

TEST(Vector3d, NanAndInfiniteDivisorsPassTheCheck) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN != 0 is true, so a check of the form value != 0 lets it through and every component
    // becomes NaN.
    Vector3d q = Vector3d(1, -2, 0) / nan;
    EXPECT_TRUE(std::isnan(q.x) && std::isnan(q.y) && std::isnan(q.z));
    expect_vector(Vector3d(1, -2, 0) / inf, 0, -0.0, 0);
    // -2 / inf is -0.0, which the comparison above cannot tell from 0.0.
    EXPECT_TRUE(std::signbit((Vector3d(1, -2, 0) / inf).y));
}

TEST(Vector3d, DispPrintsComponentsInCurrentFormat) {
    std::string out;
    {
        const test_common::CoutCapture capture;
        Vector3d().disp();
        Vector3d(0.5, -2, 1e7).disp();
        // The text is copied out while capture still exists; its life ends with this block.
        out = capture.str();
    }
    EXPECT_EQ(out, "1 0 0\n0.5 -2 1e+07\n");
}

struct DeathCase {
    const char* name;
    std::function<void()> action;
    const char* report;  // regular expression for the assertion report
};

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(Vector3dDeathTest, DivisionByZeroAndNormOfZeroStop) {
    // -0.0 has its own cases because it compares equal to 0, so value!=0 is false for it too.
    const DeathCase cases[] = {
        {"operator/ by 0.0", [] { (void)(Vector3d(1, 2, 3) / 0.0); }, "3D_vector.*operator/.*value!=0"},
        {"operator/ by -0.0", [] { (void)(Vector3d(1, 2, 3) / -0.0); }, "3D_vector.*operator/.*value!=0"},
        {"operator/= by 0.0",
         [] {
             Vector3d v(1, 2, 3);
             v /= 0.0;
         },
         "3D_vector.*operator/=.*value!=0"},
        {"operator/= by -0.0",
         [] {
             Vector3d v(1, 2, 3);
             v /= -0.0;
         },
         "3D_vector.*operator/=.*value!=0"},
        {"norm of zero",
         [] {
             Vector3d v(0, 0, 0);
             v.norm();
         },
         "3D_vector.*norm.*magnitude\\(\\)!=0"},
    };
    for (const DeathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The action runs in a child process, so its abort leaves this loop free to go on to the
        // next case.
        EXPECT_DEATH(c.action(), c.report);
    }
}

}  // namespace
