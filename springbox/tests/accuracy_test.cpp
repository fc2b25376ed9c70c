// Accuracy of the program's time step (Simulation::simulate, 0.1 ms steps as a run makes them) against a fine
// classical Runge-Kutta solution of the same equations at 0.01 ms. More sequences, and longer ones, are
// printed by bench/accuracy_table.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fine_integration.h"
#include "kit_facts.h"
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

// The class kit's apparatus (web/kit-facts.json): the box, both masses, both springs' linear coefficients and
// their extensions at rest are drawn, each between its lowest and highest value; each spring's constant
// coefficient follows from the load it carries. At all 2^7 = 128 corners of those ranges the masses hang at
// the extensions drawn and the guide's first experiment (half a second at 2 m/s^2) ends without a collision;
// at 4 of the corners the readings keep their accuracy over that experiment, a jolt and a free oscillation,
// and a collision is still reported within one step.
namespace {

// The values of the drawn quantities, in this order, that a corner takes.
const char* const CORNER_VALUES[] = {"box_kg",
                                     "upper_mass_kg",
                                     "lower_mass_kg",
                                     "upper_spring_k_linear_N_per_m2",
                                     "lower_spring_k_linear_N_per_m2",
                                     "upper_spring_rest_extension_m",
                                     "lower_spring_rest_extension_m"};

// The kit's lowest or highest value of a drawn quantity, as the page computes it.
double drawn(const std::string& id, bool highest) {
    for (const kit_facts::Draw& draw : kit_facts::DRAWS) {
        if (id == draw.id) return (highest ? draw.max : draw.min) / draw.scale;
    }
    ADD_FAILURE() << "no draw " << id;
    return 0;
}

// A corner of the ranges: for each of CORNER_VALUES, 'L' for its lowest value or 'H' for its highest.
struct Corner {
    std::map<std::string, double> values;  // drawn, and the springs' constants that follow
    double extension1, extension2;
};
Corner corner(const std::string& choice) {
    Corner c;
    for (int i = 0; i < 7; ++i) c.values[CORNER_VALUES[i]] = drawn(CORNER_VALUES[i], choice[i] == 'H');
    // The constant coefficient that holds the load at the extension given, as the kit computes it (to 0.01).
    const auto constant = [&c](const auto& masses, const char* linear, const char* extension) {
        double load = 0;
        for (const char* id : masses) load += c.values.at(id);
        load *= kit_facts::G;
        const double e = c.values.at(extension);
        return std::round((load / e - c.values.at(linear) * e) * 100) / 100;
    };
    c.values["upper_spring_k_constant_N_per_m"] = constant(
        kit_facts::UPPER_SPRING_LOAD, "upper_spring_k_linear_N_per_m2", "upper_spring_rest_extension_m");
    c.values["lower_spring_k_constant_N_per_m"] = constant(
        kit_facts::LOWER_SPRING_LOAD, "lower_spring_k_linear_N_per_m2", "lower_spring_rest_extension_m");
    c.extension1 = c.values.at("upper_spring_rest_extension_m");
    c.extension2 = c.values.at("lower_spring_rest_extension_m");
    return c;
}

// springbox set up with a corner, through its arguments as the page gives them.
void set_up_corner(const Corner& c) {
    double numbers[7];
    for (int i = 0; i < 7; ++i) numbers[i] = c.values.at(kit_facts::SPRINGBOX_ARGUMENTS[i]);
    set_up_from_arguments(numbers);
}

}  // namespace

TEST(springbox_accuracy, ClassKitApparatusRestsAndRunsTheFirstExperimentAtEveryCorner) {
    for (int bits = 0; bits < 128; ++bits) {
        std::string choice;
        for (int i = 0; i < 7; ++i) choice += (bits >> i & 1) ? 'H' : 'L';
        SCOPED_TRACE(choice);
        const Corner c = corner(choice);
        set_up_corner(c);
        Simulation sim = initialize();
        EXPECT_NEAR(sim.box.position - sim.mass2.position, c.extension1, 2e-3);
        EXPECT_NEAR(sim.mass2.position - sim.mass3.position, c.extension2, 2e-3);
        // The first experiment of the guide: half a second at 2 m/s^2, in the program's own steps.
        sim.box_acceleration = 2;
        SimulationStatus status = STATUS_OK;
        for (int step = 0; step < 5000 && status == STATUS_OK; ++step) status = sim.simulate(STEP);
        EXPECT_EQ(status, STATUS_OK);
    }
    set_up = ::SetUp{};  // the built-in apparatus again
}

TEST(springbox_accuracy, ClassKitApparatusKeepsItsAccuracy) {
    // The lightest upper mass on the stiffest springs; the heaviest masses, hanging lowest; and two mixed.
    for (const char* choice : {"LLHHHLL", "HHHLLHH", "LHLHLHL", "HLLLHLH"}) {
        const Corner kit = corner(choice);
        SCOPED_TRACE(testing::Message() << choice << ": masses " << kit.values.at("upper_mass_kg") << " and "
                                        << kit.values.at("lower_mass_kg") << " kg, stretched "
                                        << kit.extension1 << " and " << kit.extension2 << " m");
        set_up_corner(kit);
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
