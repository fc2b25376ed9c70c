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

// The class kit's apparatus (web/src/variant.js): masses of 0.15 to 0.35 kg (upper) and 0.25 to 0.55 kg
// (lower), springs with linear coefficients of 5 to 30 N/m^2 stretched 0.12 to 0.19 m at rest. At the corners
// of those ranges the readings keep their accuracy over jolts and a free oscillation, and a collision is
// still reported within one step.
TEST(springbox_accuracy, ClassKitApparatusKeepsItsAccuracy) {
    // Spring constant coefficient for a load at the extension given, as the kit computes it.
    const auto constant = [](double load, double linear, double extension) {
        return std::round((load / extension - linear * extension) * 100) / 100;
    };
    const struct {
        double box, upper, lower, linear1, linear2, extension1, extension2;
    } kits[] = {
        {0.6, 0.15, 0.55, 30, 30, 0.12, 0.12},  // the lightest upper mass on the stiffest springs
        {1.2, 0.35, 0.55, 5, 5, 0.19, 0.19},    // the heaviest masses, hanging lowest
        {0.6, 0.35, 0.25, 30, 5, 0.19, 0.12},
        {1.2, 0.15, 0.25, 5, 30, 0.12, 0.19},
    };
    for (const auto& kit : kits) {
        SCOPED_TRACE(testing::Message() << "masses " << kit.upper << " and " << kit.lower << " kg, stretched "
                                        << kit.extension1 << " and " << kit.extension2 << " m");
        set_up.box_mass = kit.box;
        set_up.mass2_mass = kit.upper;
        set_up.mass3_mass = kit.lower;
        set_up.spring1_load = (kit.upper + kit.lower) * 9.81;
        set_up.spring2_load = kit.lower * 9.81;
        set_up.spring1_linear = kit.linear1;
        set_up.spring2_linear = kit.linear2;
        set_up.spring1_constant = constant(set_up.spring1_load, kit.linear1, kit.extension1);
        set_up.spring2_constant = constant(set_up.spring2_load, kit.linear2, kit.extension2);
        const Simulation rest = initialize();
        EXPECT_NEAR(rest.box.position - rest.mass2.position, kit.extension1, 2e-3);
        EXPECT_NEAR(rest.mass2.position - rest.mass3.position, kit.extension2, 2e-3);
        // The first experiment of the guide: half a second at 2 m/s^2, without a collision.
        const fine_integration::Comparison first = fine_integration::compare_run(initialize(), {{500, 2}});
        EXPECT_EQ(first.status, STATUS_OK);
        EXPECT_LE(first.largest_difference, FORCE_TOLERANCE);
        const fine_integration::Comparison jolt =
            fine_integration::compare_run(initialize(), {{200, 2}, {200, -2}, {5000, 0}});
        EXPECT_EQ(jolt.status, STATUS_OK);
        EXPECT_LE(jolt.largest_difference, FORCE_TOLERANCE);
        const fine_integration::Comparison push = fine_integration::compare_run(initialize(), {{2000, 30}});
        ASSERT_NE(push.status, STATUS_OK);
        EXPECT_EQ(push.status, push.fine_status);
        const double late = push.reported_time - push.crossing_time;
        EXPECT_GE(late, -CROSSING_SLACK);
        EXPECT_LE(late, STEP + CROSSING_SLACK);
    }
    set_up = ::SetUp{};  // the built-in apparatus again
}
