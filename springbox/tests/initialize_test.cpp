/*
 * Checks the state that initialize() hands back: the rest positions, the constants of the rig and
 * its repeatability. Other tests then step that state with simulate() to see that it stays at rest
 * without a command and ends in a collision under a sustained one, while the force reading is
 * judged statistically because it carries noise. Each test builds its own Simulation, so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "main.h"
#include "simulation.h"
#include "test_support.h"

using test_support::sample_stats;

namespace {

// Integrates with the run's step of 0.1 ms until a check fires or max_seconds have passed; returns the
// status and the simulated time in seconds.
struct Outcome {
    SimulationStatus status;
    double seconds;
};

// Steps are counted from 1 because the time is reported after the step that fired: a check that
// fires in the first call gives 0.0001 s. Multiplying step by dt avoids the rounding error that
// repeated addition would gather. The simulation is changed in place and keeps the state in which
// it stopped.
Outcome run_until_status(Simulation& sim, double max_seconds) {
    const double dt = 0.0001;
    const int max_steps = static_cast<int>(max_seconds / dt);
    for (int step = 1; step <= max_steps; ++step) {
        const SimulationStatus status = sim.simulate(dt);
        if (status != STATUS_OK) {
            return {status, step * dt};
        }
    }
    // Reaching the limit is reported as STATUS_OK, so a caller that expects a collision sees a
    // mismatch instead of a hang.
    return {STATUS_OK, max_steps * dt};
}

// Seventeen significant digits identify a double exactly; 0.1, for example, prints as
// 0.10000000000000001.
std::string full_precision(double x) { return test_support::printed("%.17g", x); }

}  // namespace

TEST(Initialize, MassesHangAtTheirEquilibrium) {
    const Simulation sim = initialize();
    RecordProperty("mass2", full_precision(sim.mass2.position));
    RecordProperty("mass3", full_precision(sim.mass3.position));

    EXPECT_EQ(sim.box.position, 1.8);
    EXPECT_NEAR(sim.mass2.position, 1.62, 0.005);
    EXPECT_NEAR(sim.mass3.position, 1.41, 0.005);

    // Each spring carries the weight below it: (0.236 + 0.413)*9.81 and 0.413*9.81.
    const double d1 = sim.box.position - sim.mass2.position;
    const double d2 = sim.mass2.position - sim.mass3.position;
    // The positions above are only checked to 5 mm; the force balance is the strict test. With d1
    // near 0.18 m, get_k(d1) has to come to about 35 for the product to reach 6.36669.
    EXPECT_NEAR(sim.spring1.get_k(d1) * d1, 6.36669, 1e-12);
    EXPECT_NEAR(sim.spring2.get_k(d2) * d2, 4.05153, 1e-12);
}

TEST(Initialize, RigConstantsAndRest) {
    const Simulation sim = initialize();
    const struct {
        const char* name;
        double actual, expected;
    } cases[] = {
        {"box mass", sim.box.mass, 0.857},
        {"box damping", sim.box.damping, 0.22},
        {"mass 2", sim.mass2.mass, 0.236},
        {"mass 2 damping", sim.mass2.damping, 0.08},
        {"mass 3", sim.mass3.mass, 0.413},
        {"mass 3 damping", sim.mass3.damping, 0.08},
        {"spring 1 constant", sim.spring1.k_constant, 32.06},
        {"spring 1 linear", sim.spring1.k_linear, 20.0},
        {"spring 1 quadratic", sim.spring1.k_quadratic, 0.0},
        {"spring 2 constant", sim.spring2.k_constant, 16.37},
        {"spring 2 linear", sim.spring2.k_linear, 15.0},
        {"spring 2 quadratic", sim.spring2.k_quadratic, 0.0},
        {"ceiling", sim.ceiling, 3.0},
        {"floor", sim.floor, 0.0},
        {"box height", sim.box_height, 0.6},
        {"g", sim.g, 9.81},
        {"force noise", sim.force_noise, 0.005},
        {"commanded acceleration", sim.box_acceleration, 0.0},
        {"box velocity", sim.box.velocity, 0.0},
        {"mass 2 velocity", sim.mass2.velocity, 0.0},
        {"mass 3 velocity", sim.mass3.velocity, 0.0},
    };
    // The comparison is exact, and a failing row is reported by name without stopping the rest.
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

TEST(Initialize, EveryCallGivesTheSameState) {
    const Simulation first = initialize();
    const Simulation second = initialize();
    EXPECT_EQ(first.mass2.position, second.mass2.position);
    EXPECT_EQ(first.mass3.position, second.mass3.position);
}

TEST(Initialize, StaysAtRestWithoutCommandedAcceleration) {
    Simulation sim = initialize();
    const double y2 = sim.mass2.position;
    const double y3 = sim.mass3.position;
    // 10000 steps of 0.1 ms make one simulated second. ASSERT ends the test at the first bad step
    // instead of reporting thousands.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(sim.simulate(0.0001), STATUS_OK) << "step " << i;
    }
    EXPECT_EQ(sim.box.position, 1.8);
    EXPECT_EQ(sim.box.velocity, 0.0);
    // The box must not move at all, but the masses rest on computed spring forces, so rounding is
    // allowed for.
    EXPECT_NEAR(sim.mass2.position, y2, 1e-12);
    EXPECT_NEAR(sim.mass3.position, y3, 1e-12);
    EXPECT_NEAR(sim.mass2.velocity, 0.0, 1e-12);
    EXPECT_NEAR(sim.mass3.velocity, 0.0, 1e-12);
}

TEST(Initialize, ForceReadingIsTheWeightOfTheRig) {
    const Simulation sim = initialize();
    const double weight = (0.857 + 0.236 + 0.413) * 9.81;
    constexpr int n = 20000;
    const auto [mean, deviation] = sample_stats(n, [&] { return sim.get_force(); });
    RecordProperty("mean", full_precision(mean));
    RecordProperty("deviation", full_precision(deviation));

    // Standard errors: 0.005/sqrt(n) = 3.5e-5 for the mean, about 2.5e-5 for the deviation.
    EXPECT_NEAR(mean, weight, 5 * 0.005 / std::sqrt(double(n)));
    EXPECT_NEAR(deviation, 0.005, 0.05 * 0.005);
}

TEST(Initialize, SustainedAccelerationMakesAMassHitTheBox) {
    const struct {
        double acceleration;
        SimulationStatus expected;
    } cases[] = {
        {10.0, MASS3_HIT_BOX},   // mass 3 is left behind below the rising box
        {-10.0, MASS2_HIT_BOX},  // mass 2 floats up past the sinking box top
    };
    for (const auto& c : cases) {
        Simulation sim = initialize();
        sim.update_acceleration(c.acceleration);
        const Outcome outcome = run_until_status(sim, 0.35);
        // The key depends on the sign because a repeated key would overwrite the first case's
        // time.
        RecordProperty(c.acceleration > 0 ? "up_seconds" : "down_seconds", full_precision(outcome.seconds));
        EXPECT_EQ(outcome.status, c.expected)
            << "a = " << c.acceleration << ", after " << outcome.seconds << " s";
    }
}
