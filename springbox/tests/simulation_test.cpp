#include "simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

#include "input.h"
#include "test_support.h"

using test_support::sample_stats;

namespace {

constexpr double FORCE_NOISE = 0.005;

// An apparatus with the rig's constants and the bodies placed by hand, all at rest.
Simulation make_sim(double box_top, double y2, double y3) {
    return Simulation(Mass(0.857, 0.22, box_top), Mass(0.236, 0.08, y2), Mass(0.413, 0.08, y3),
                      Spring(32.06, 20, 0), Spring(16.37, 15, 0), 3.0, 0.0, 0.6, 9.81, FORCE_NOISE);
}

// Mean of many force readings: the noise averages out to within a few standard errors.
constexpr int READINGS = 20000;
const double MEAN_TOLERANCE = 5 * FORCE_NOISE / std::sqrt(double(READINGS));

double mean_force(const Simulation& sim) {
    return sample_stats(READINGS, [&] { return sim.get_force(); }).mean;
}

std::string figure(double x) { return test_support::printed("%.6g", x); }

}  // namespace

TEST(Abs, ClearsTheSignBit) {
    using springbox::abs;
    static_assert(std::is_same_v<decltype(abs(-2.5)), double>, "abs must be the double overload");
    EXPECT_EQ(abs(-2.5), 2.5);
    EXPECT_EQ(abs(2.5), 2.5);
    EXPECT_EQ(abs(-0.3), 0.3);
    EXPECT_EQ(abs(-std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());

    const double zero = abs(-0.0);
    EXPECT_EQ(zero, 0.0);
    EXPECT_FALSE(std::signbit(zero));
}

TEST(Spring, StiffnessPolynomial) {
    const Spring spring(32.06, 20, 0);
    EXPECT_EQ(spring.get_k(0.0), 32.06);
    EXPECT_DOUBLE_EQ(spring.get_k(0.5), 42.06);
    EXPECT_DOUBLE_EQ(spring.get_k(0.5) * 0.5, 21.03);  // tension at 0.5 m
    EXPECT_DOUBLE_EQ(spring.get_k(-0.5), 22.06);       // negative extensions use the same polynomial

    const Spring quadratic(1, 2, 3);
    EXPECT_EQ(quadratic.get_k(2.0), 1.0 + 4.0 + 12.0);
}

TEST(Mass, StartsAtRestAndUpdateKeepsMassAndDamping) {
    Mass mass(0.236, 0.08, 1.5);
    EXPECT_EQ(mass.mass, 0.236);
    EXPECT_EQ(mass.damping, 0.08);
    EXPECT_EQ(mass.position, 1.5);
    EXPECT_EQ(mass.velocity, 0.0);

    mass.update(1.25, -0.75);
    EXPECT_EQ(mass.position, 1.25);
    EXPECT_EQ(mass.velocity, -0.75);
    EXPECT_EQ(mass.mass, 0.236);
    EXPECT_EQ(mass.damping, 0.08);
}

TEST(Error, ZeroDeviationGivesExactlyZero) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(error(0.0), 0.0);
    }
}

// Zero noise takes from the engine exactly what real noise takes: after error(0.0) on one engine and
// error(0.005) on another seeded alike, both are in the same state, so every later draw is unchanged. The
// number of engine values one draw takes varies with the values (pairs are rejected), hence many seeds.
TEST(Error, ZeroDeviationAdvancesTheEngineAsAnyOtherDoes) {
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 zero(seed);
        std::mt19937 noisy(seed);
        EXPECT_EQ(error(0.0, zero), 0.0);
        EXPECT_NE(zero, std::mt19937(seed)) << "no engine output taken";
        error(0.005, noisy);
        ASSERT_TRUE(zero == noisy);
        EXPECT_EQ(error(0.005, zero), error(0.005, noisy));
    }
}

TEST(Error, SampleMeanAndDeviation) {
    constexpr int n = 100000;
    const double sigma = 0.005;
    const auto [mean, deviation] = sample_stats(n, [&] { return error(sigma); });
    RecordProperty("mean", figure(mean));
    RecordProperty("deviation", figure(deviation));

    // Standard error of the mean is sigma/sqrt(n) (1.6e-5); that of the deviation about sigma/sqrt(2n) (1.1e-5).
    EXPECT_NEAR(mean, 0.0, 5 * sigma / std::sqrt(double(n)));
    EXPECT_NEAR(deviation, sigma, 0.02 * sigma);
}

TEST(StatusText, EverySentence) {
    const struct {
        SimulationStatus status;
        const char* text;
    } cases[] = {
        {STATUS_OK, "Experiment ended successfully."},
        {BOX_HIT_CEILING, "The box hit the ceiling. Experiment ended."},
        {BOX_HIT_FLOOR, "The box hit the floor. Experiment ended."},
        {MASS2_HIT_BOX, "Masses and/or the box collided. Experiment ended."},
        {MASSES_COLLIDED, "Masses and/or the box collided. Experiment ended."},
        {MASS3_HIT_BOX, "Masses and/or the box collided. Experiment ended."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_statustext(c.status), std::string(c.text)) << "status " << c.status;
    }
}

TEST(Simulation, ConstructorKeepsEveryValue) {
    const Simulation sim = make_sim(1.8, 1.6, 1.4);
    EXPECT_EQ(sim.box.mass, 0.857);
    EXPECT_EQ(sim.box.position, 1.8);
    EXPECT_EQ(sim.mass2.position, 1.6);
    EXPECT_EQ(sim.mass3.mass, 0.413);
    EXPECT_EQ(sim.spring2.k_constant, 16.37);
    EXPECT_EQ(sim.ceiling, 3.0);
    EXPECT_EQ(sim.floor, 0.0);
    EXPECT_EQ(sim.box_height, 0.6);
    EXPECT_EQ(sim.g, 9.81);
    EXPECT_EQ(sim.force_noise, FORCE_NOISE);
    EXPECT_EQ(sim.box_acceleration, 0.0);
}

TEST(Simulation, UpdateAccelerationOnlyStoresIt) {
    Simulation sim = make_sim(1.8, 1.6, 1.4);
    sim.update_acceleration(2.0);
    EXPECT_EQ(sim.box_acceleration, 2.0);
    EXPECT_EQ(sim.box.velocity, 0.0);
    EXPECT_EQ(sim.box.position, 1.8);
}

TEST(Simulation, ForceReadingTerms) {
    // Spring 1 stretched by 0.25 m: k = 32.06 + 20*0.25 = 37.06 N/m, pull 9.265 N; box weight 0.857*9.81 N.
    Simulation sim = make_sim(1.8, 1.55, 1.3);
    const double at_rest = 9.265 + 0.857 * 9.81;
    EXPECT_NEAR(mean_force(sim), at_rest, MEAN_TOLERANCE);

    // A commanded acceleration acts at once, through the box's own mass only.
    sim.update_acceleration(2.0);
    EXPECT_NEAR(mean_force(sim), at_rest + 0.857 * 2.0, MEAN_TOLERANCE);
    sim.update_acceleration(0.0);

    // Air drag 0.22*v*|v| works against the motion.
    sim.box.update(1.8, 1.0);
    EXPECT_NEAR(mean_force(sim), at_rest + 0.22, MEAN_TOLERANCE);
    sim.box.update(1.8, -1.0);
    EXPECT_NEAR(mean_force(sim), at_rest - 0.22, MEAN_TOLERANCE);
}

TEST(Simulation, ForceReadingsAreNoisyAndChangeNothing) {
    const Simulation sim = make_sim(1.8, 1.55, 1.3);
    const double deviation = sample_stats(READINGS, [&] { return sim.get_force(); }).deviation;
    RecordProperty("deviation", figure(deviation));
    EXPECT_NEAR(deviation, FORCE_NOISE, 0.05 * FORCE_NOISE);
    EXPECT_NE(sim.get_force(), sim.get_force());
    EXPECT_EQ(sim.box.position, 1.8);
    EXPECT_EQ(sim.mass2.position, 1.55);
    EXPECT_EQ(sim.box.velocity, 0.0);
}

TEST(Simulation, OneStepMovesTheBoxExactlyAsCommanded) {
    Simulation sim = make_sim(1.8, 1.6, 1.4);
    sim.update_acceleration(2.0);
    const double dt = 0.001;
    EXPECT_EQ(sim.simulate(dt), STATUS_OK);
    EXPECT_EQ(sim.box.velocity, 2.0 * dt);
    EXPECT_EQ(sim.box.position, 1.8 + dt * dt);
    EXPECT_NEAR(sim.box.position, 1.800001, 1e-15);
}

TEST(Simulation, HeunStepByHand) {
    // Unit masses, g = 1, springs stiffening: k1 = 1 + 2x, k2 = 1 + 4x; box rising at 1 m/s, commanded 2 m/s^2.
    // Start: a2 = 1 + 2*0.5 - 2*0.25 - 1 = 0.5, a3 = 1 + 2*0.25 - 1 = 0.5 (damping against the box, not mass 2).
    // Box: v1' = 2, y1' = 2 + 1.5*0.5 = 2.75. Predictor: v2p = 0.25, y2p = 1.5, v3p = 0.25, y3p = 1.25.
    // Predicted: a2p = 1.75 + 3.5*1.25 - 2*0.25 - 1 = 4.625, a3p = 1.75 + 2*0.25 - 1 = 1.25.
    // Corrector: v2' = 1.28125, y2' = 1.5625, v3' = 0.4375, y3' = 1.3125.
    Mass box(5.0, 0.0, 2.0);
    box.update(2.0, 1.0);
    Simulation sim(box, Mass(1.0, 1.0, 1.5), Mass(1.0, 1.0, 1.25), Spring(1, 2, 0), Spring(1, 4, 0), 10.0,
                   0.0, 1.5, 1.0, 0.0);
    sim.update_acceleration(2.0);
    EXPECT_EQ(sim.simulate(0.5), STATUS_OK);
    EXPECT_DOUBLE_EQ(sim.box.velocity, 2.0);
    EXPECT_DOUBLE_EQ(sim.box.position, 2.75);
    EXPECT_DOUBLE_EQ(sim.mass2.velocity, 1.28125);
    EXPECT_DOUBLE_EQ(sim.mass2.position, 1.5625);
    EXPECT_DOUBLE_EQ(sim.mass3.velocity, 0.4375);
    EXPECT_DOUBLE_EQ(sim.mass3.position, 1.3125);
}

TEST(Simulation, ChecksInOrderWithStrictLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rig limits: ceiling 3.0, floor 0.0, box height 0.6. A step of zero leaves every body in place.
    const struct {
        const char* name;
        double box_top, y2, y3;
        SimulationStatus expected;
    } cases[] = {
        {"all inside", 1.8, 1.6, 1.4, STATUS_OK},
        {"box above ceiling", 3.1, 3.0, 2.8, BOX_HIT_CEILING},
        {"box top at ceiling", 3.0, 2.9, 2.5, STATUS_OK},
        {"box below floor", 0.5, 0.3, 0.2, BOX_HIT_FLOOR},
        {"box bottom on floor", 0.6, 0.4, 0.2, STATUS_OK},
        {"mass 2 above box top", 1.8, 1.9, 1.4, MASS2_HIT_BOX},
        {"mass 2 at box top", 1.8, 1.8, 1.4, STATUS_OK},
        {"mass 3 above mass 2", 1.8, 1.5, 1.6, MASSES_COLLIDED},
        {"mass 3 at mass 2", 1.8, 1.5, 1.5, STATUS_OK},
        {"mass 3 below box bottom", 1.8, 1.5, 1.1, MASS3_HIT_BOX},
        {"mass 3 at box bottom", 1.8, 1.5, 1.8 - 0.6, STATUS_OK},
        {"ceiling before mass 2", 3.1, 3.2, 2.8, BOX_HIT_CEILING},
        {"floor before mass 3", 0.5, 0.3, -0.2, BOX_HIT_FLOOR},
        {"mass 2 before masses", 1.8, 1.9, 2.0, MASS2_HIT_BOX},
        {"masses before mass 3", 1.8, 1.0, 1.1, MASSES_COLLIDED},
        {"not a number compares false", 1.8, nan, 1.4, STATUS_OK},
    };
    for (const auto& c : cases) {
        Simulation sim = make_sim(c.box_top, c.y2, c.y3);
        EXPECT_EQ(sim.simulate(0.0), c.expected) << c.name;
        EXPECT_EQ(sim.box.position, c.box_top) << c.name;
    }
}

TEST(Simulation, CollisionStateIsKept) {
    Simulation sim = make_sim(2.99, 2.8, 2.6);
    sim.update_acceleration(10.0);
    SimulationStatus status = STATUS_OK;
    int steps = 0;
    while (status == STATUS_OK && steps < 10000) {
        status = sim.simulate(0.0001);
        ++steps;
    }
    EXPECT_EQ(status, BOX_HIT_CEILING);
    EXPECT_GT(sim.box.position, 3.0);
}
