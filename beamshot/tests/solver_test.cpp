#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>

#include "3D_vector.h"
#include "beam_error.h"
#include "charge.h"
#include "stream_capture.h"
#include "test_support.h"

namespace {

using test_support::MISS;
using test_support::SEPARATOR;

// Resets std::cout's number format to the stream's default, now and when the object goes.
struct DefaultNumberFormat {
    DefaultNumberFormat() { reset(); }
    ~DefaultNumberFormat() { reset(); }
    static void reset() {
        std::cout.unsetf(std::ios::floatfield);
        std::cout.precision(6);
    }
};

// Runs an action with std::cout captured into a string. The number format starts out as the stream's
// default each time, so every case stands on its own.
std::string captured(const std::function<void()>& action) {
    const DefaultNumberFormat format;
    const test_common::CoutCapture capture;
    action();
    return capture.str();
}

std::string hit(const std::string& x, const std::string& y) {
    return "Electron detected at (x, y) = (" + x + "cm, " + y + "cm)\n" + SEPARATOR;
}

TEST(Charge, ChargeSitsAtItsFixedPosition) {
    EXPECT_EQ(r_p.x, 0.05435205);
    EXPECT_EQ(r_p.y, -0.0259338);
    EXPECT_EQ(r_p.z, -0.1150416);
}

TEST(Charge, FieldPushesTheElectronAwayWithInverseSquareStrength) {
    // k*|q|*e/m = 8.9875517923e9 * 8.62193e-11 * 1.60217662e-19 / 9.10938356e-31 = 1.3629e11 m/s^2 at 1 m,
    // by hand; the exact bits are pinned by the golden tests.
    Vector3d a = get_acc(Vector3d(1, 0, 0));
    EXPECT_NEAR(a.x, 1.3629e11, 0.0001e11);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(a.z, 0.0);

    Vector3d b = get_acc(Vector3d(0, -2, 0));
    EXPECT_LT(b.y, 0.0);  // away from the charge
    EXPECT_NEAR(b.y, -a.x / 4, a.x * 1e-15);
}

TEST(Charge, FieldAtTheChargeItselfStopsAtTheDivisionAssertion) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(get_acc(Vector3d(0, 0, 0)), "3D_vector.*operator/.*value!=0");
    // Components so small that their squares underflow: r2 is 0 as well.
    EXPECT_DEATH(get_acc(Vector3d(1e-170, -1e-170, 0)), "3D_vector.*operator/.*value!=0");
    EXPECT_DEATH(
        {
            Vector3d R(0, 0, 0);
            Vector3d V(0, 0, 1e7);
            solver_step(R, V);
        },
        "3D_vector.*operator/.*value!=0");
}

struct Shot {
    double x_cm, y_cm, voltage;
    std::string expected;
};

TEST(Charge, ExampleShotsWithoutAimingError) {
    const Shot shots[] = {
        {0, 0, 1000, hit("-0.1", "0.1")},
        {0, 0, 10000, hit("-0.0", "0.0")},
        {0, 0, 100, hit("-1.5", "0.7")},
        {-10, 15, 50, hit("-10.8", "15.9")},
        {20, 20, 10000, MISS},  // pushed just outside the corner
        {0, 0, 1, MISS},        // turned back before the charge
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(std::to_string(s.x_cm) + " cm, " + std::to_string(s.y_cm) + " cm, " +
                     std::to_string(s.voltage) + " V");
        EXPECT_EQ(captured([&] { launch_beam(Vector3d(s.x_cm / 100.0, s.y_cm / 100.0, 0), s.voltage); }),
                  s.expected);
    }
}

TEST(Charge, FirstHitSwitchesToOneDecimalForTheRestOfTheRun) {
    std::string out = captured([] {
        intended_beam(Vector3d(0.05, 0.03, 0), 1000);
        announce("MISS", 0, 0);
        intended_beam(Vector3d(0.05, 0.03, 0), 1000);
        announce("HIT", 0.05, -0.03);
        intended_beam(Vector3d(0.05, 0.03, 0), 1000);
        announce("MISS", 0, 0);
        intended_beam(Vector3d(-0.2, 0.2, 0), 2.25);
    });
    EXPECT_EQ(out, "Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)\n" + MISS +
                       "Electron beam fired with parameters (x, y, V) = (5cm, 3cm, 1000V)\n" +
                       hit("5.0", "-3.0") +
                       "Electron beam fired with parameters (x, y, V) = (5.0cm, 3.0cm, 1000.0V)\n" + MISS +
                       "Electron beam fired with parameters (x, y, V) = (-20.0cm, 20.0cm, 2.2V)\n");
}

// ---- Boundary rules of the screen, shown on solve with constructed start states ----

struct State {
    Vector3d R;  // relative to the charge
    Vector3d V;
    Vector3d P;  // absolute
};

// One integration step through the solver's own step function.
State step(State s) {
    solver_step(s.R, s.V);
    s.P = s.R + r_p;
    return s;
}

State first_step(const Vector3d& start, const Vector3d& velocity) {
    return step(State{start - r_p, velocity, start});
}

// Adjusts one coordinate of the start position until the first step lands exactly on
// `target` in that coordinate: a few corrections by the miss, then one representable
// value at a time.
Vector3d start_landing_on(Vector3d start, const Vector3d& velocity, double Vector3d::*axis, double target) {
    for (int i = 0; i < 20000; ++i) {
        double landed = first_step(start, velocity).P.*axis;
        if (landed == target) return start;
        if (i < 50) {
            start.*axis += target - landed;
        } else {
            start.*axis = std::nextafter(start.*axis, landed < target ? 1.0 : -1.0);
        }
    }
    ADD_FAILURE() << "no start position lands exactly on " << target;
    return start;
}

struct EdgeCase {
    const char* name;
    Vector3d start;            // first guess; the electron flies along +z
    double Vector3d::*axis;    // coordinate that lands on the edge
    double edge;               // ±0.2
    std::string printed_edge;  // the edge in cm, as printed
};

TEST(Charge, CrossingExactlyOnTheDetectorEdgeIsAHit) {
    const Vector3d velocity(0, 0, 2e7);
    const EdgeCase cases[] = {
        {"x = 0.2", Vector3d(0.2, 0.05, -2e-4), &Vector3d::x, 0.2, "20.0"},
        {"x = -0.2", Vector3d(-0.2, 0.05, -2e-4), &Vector3d::x, -0.2, "-20.0"},
        {"y = 0.2", Vector3d(0.05, 0.2, -2e-4), &Vector3d::y, 0.2, "20.0"},
        {"y = -0.2", Vector3d(0.05, -0.2, -2e-4), &Vector3d::y, -0.2, "-20.0"},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3d on_edge = start_landing_on(c.start, velocity, c.axis, c.edge);
        State arrival = first_step(on_edge, velocity);
        ASSERT_EQ(arrival.P.*c.axis, c.edge);
        ASSERT_GT(arrival.P.z, 0.0);  // the first step crosses the screen
        ASSERT_LT(arrival.P.z, 0.01);

        std::string out = captured([&] { solve(on_edge, velocity, 1); });
        std::string x_part = "Electron detected at (x, y) = (" +
                             (c.axis == &Vector3d::x ? c.printed_edge + "cm, " : std::string());
        EXPECT_EQ(out.rfind(x_part, 0), 0u) << out;
        EXPECT_NE(out.find(c.printed_edge + "cm"), std::string::npos) << out;

        // Moving the start outwards one representable value at a time, the first landing
        // position past the edge (a few ulps out: the sums with r_p skip some values) is
        // off the detector.
        Vector3d past_edge = on_edge;
        double landed = c.edge;
        for (int i = 0; landed == c.edge && i < 1000; ++i) {
            past_edge.*c.axis = std::nextafter(past_edge.*c.axis, 2 * c.edge);
            landed = first_step(past_edge, velocity).P.*c.axis;
        }
        ASSERT_GT(std::abs(landed), 0.2);
        ASSERT_LT(std::abs(landed), 0.2 + 1e-15);
        EXPECT_EQ(captured([&] { solve(past_edge, velocity, 1); }), MISS);
    }
}

TEST(Charge, LandingExactlyOnTheScreenPlaneIsNotACrossing) {
    // Flying at 45 degrees towards +x: the first step ends with z exactly 0 on the detector
    // near its edge, the second crosses the plane beyond x = 0.2. Counting z = 0 as a
    // crossing would report a hit at the first position.
    const Vector3d velocity(2e7, 0, 2e7);
    const Vector3d probe(0.2, 0.05, -1e-3);
    const double d = first_step(probe, velocity).P.x - probe.x;  // length of one step in x
    Vector3d guess(0.2 - 1.5 * d, 0.05, -d);
    Vector3d start = start_landing_on(guess, velocity, &Vector3d::z, 0.0);
    State first = first_step(start, velocity);
    ASSERT_EQ(first.P.z, 0.0);
    ASSERT_GT(first.P.x, 0.19);
    ASSERT_LT(first.P.x, 0.2);
    State second = step(first);
    ASSERT_GT(second.P.z, 0.0);
    ASSERT_GT(second.P.x, 0.2);

    EXPECT_EQ(captured([&] { solve(start, velocity, 1); }), MISS);
}

// Number of steps after which the path first has z > 0.
long long steps_to_cross(const Vector3d& start, const Vector3d& velocity) {
    const PathEnd end = trace(start, velocity, 50);
    return end.outcome == PATH_CROSSED ? end.steps : -1;
}

TEST(Charge, AtMostTwiceTheBudgetInSteps) {
    const Vector3d velocity(0, 0, 2e7);
    const double one_step = first_step(Vector3d(0.05, 0.05, -1e-3), velocity).P.z + 1e-3;
    const Vector3d start(0.05, 0.05, -2.5 * one_step);
    ASSERT_EQ(steps_to_cross(start, velocity), 3);
    EXPECT_EQ(captured([&] { solve(start, velocity, 1); }), MISS);  // two steps allowed
    std::string out = captured([&] { solve(start, velocity, 2); });
    EXPECT_EQ(out.rfind("Electron detected at (x, y) = (5.0cm, 5.0cm)", 0), 0u) << out;
    EXPECT_EQ(captured([] { solve(Vector3d(0, 0, -10.0), Vector3d(0, 0, 5.93e7), 0); }), MISS);
}

TEST(Charge, EscapeNeedsMoreThan1000Metres) {
    // From exactly 1000 m the electron still flies and reaches the detector; one
    // representable value farther it counts as escaped before the first step.
    const Vector3d velocity(0, 0, 1e7);
    std::string out = captured([&] { solve(Vector3d(0, 0, -1000.0), velocity, 2000000); });
    EXPECT_EQ(out.rfind("Electron detected at (x, y) = (", 0), 0u) << out;
    const Vector3d farther(0, 0, std::nextafter(-1000.0, -2000.0));
    EXPECT_EQ(captured([&] { solve(farther, velocity, 2000000); }), MISS);
}

TEST(BeamError, AddsDrawsToXAndYAndZeroesZ) {
    Vector3d same = error_in_beam(Vector3d(0.1, -0.2, 7), 0.0);
    EXPECT_EQ(same.x, 0.1);
    EXPECT_EQ(same.y, -0.2);
    EXPECT_EQ(same.z, 0.0);

    Vector3d noisy = error_in_beam(Vector3d(0.1, -0.2, 7), 0.0005);
    EXPECT_EQ(noisy.z, 0.0);
    EXPECT_NEAR(noisy.x, 0.1, 0.005);  // ten standard deviations
    EXPECT_NEAR(noisy.y, -0.2, 0.005);
    EXPECT_NE(noisy.x - 0.1, noisy.y + 0.2);  // two separate draws
}

}  // namespace
