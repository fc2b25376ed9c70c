// Accuracy of the program's time step (Simulation::simulate, 0.1 ms steps as a run makes them) against a fine
// classical Runge-Kutta solution of the same equations at 0.01 ms. More sequences, and longer ones, are
// printed by bench/accuracy_table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fine_integration.h"
#include "main.h"

namespace {

using fine_integration::Step;

// The sensor noise is 0.005 N. A systematic error of a tenth of it adds to the noise in quadrature and widens
// the spread of the readings by half a percent, and it is a twentieth of the 0.01 N to which a force is
// printed: a student cannot see it.
const double FORCE_TOLERANCE = 0.005 / 10;  // N

// The program checks for a collision after every step of 0.1 ms, so it reports one at the end of the step in
// which the limit was crossed: at most one step late, never early. A tenth of a step is allowed either way for
// the program's own integration error moving the crossing.
const double STEP = 1e-4;  // s
const double CROSSING_SLACK = STEP / 10;

TEST(springbox_accuracy, ForceReadingsMatchFineSolutionWithinATenthOfTheNoise) {
    const struct {
        const char* name;
        std::vector<Step> sequence;
    } runs[] = {
        {"jolt", {{200, 2}, {200, -2}, {2000, 0}}},
        {"strong jolt", {{100, 10}, {100, -10}, {1000, 0}}},
        {"long free oscillation", {{50, 20}, {50, -20}, {10000, 0}}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const fine_integration::Comparison c = fine_integration::compare_run(initialize(), run.sequence);
        EXPECT_EQ(c.status, STATUS_OK);
        EXPECT_EQ(c.fine_status, STATUS_OK);
        int duration = 0;
        for (const Step& step : run.sequence) {
            duration += step.duration_ms;
        }
        EXPECT_EQ(c.readings, duration);
        EXPECT_LE(c.largest_difference, FORCE_TOLERANCE) << "at " << c.at_time << " s";
    }
}

TEST(springbox_accuracy, CollisionReportedWithinOneStepAfterFineCrossing) {
    const struct {
        const char* name;
        std::vector<Step> sequence;
    } runs[] = {
        {"strong push up", {{2000, 30}}},
        {"push down", {{2000, -10}}},
        {"gentle push up to the ceiling", {{3000, 1}}},
        {"jolt down, then rest", {{300, -20}, {2000, 0}}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const fine_integration::Comparison c = fine_integration::compare_run(initialize(), run.sequence);
        ASSERT_NE(c.status, STATUS_OK);
        EXPECT_EQ(c.status, c.fine_status);
        const double late = c.reported_time - c.crossing_time;
        EXPECT_GE(late, -CROSSING_SLACK);
        EXPECT_LE(late, STEP + CROSSING_SLACK);
        EXPECT_LE(c.largest_difference, FORCE_TOLERANCE);
    }
}

TEST(springbox_accuracy, FineSolutionMeetsTheCeilingWhereUniformAccelerationDoes) {
    // The box alone moves exactly with its commanded acceleration: from rest at 1 m/s^2 its top reaches the
    // ceiling after sqrt(2 d / a). The fine solution must find that moment, so it can judge the program's.
    const Simulation sim = initialize();
    const double distance = sim.ceiling - sim.box.position;
    const fine_integration::Comparison c = fine_integration::compare_run(sim, {{3000, 1.0}});
    ASSERT_EQ(c.fine_status, BOX_HIT_CEILING);
    EXPECT_NEAR(c.crossing_time, std::sqrt(2 * distance / 1.0), 1e-9);
}

}  // namespace
