// Golden values: the force reading, one time step and short runs of the apparatus, to the last bit.
//
// The expected values were derived independently of this program by golden_values.py beside this file:
// it replays the written order of operations in Python, whose floats are IEEE 754 doubles rounded to
// nearest, one operation at a time. The apparatus is the real one (masses, damping, springs, limits) in
// a state away from rest, and a second one whose springs also have quadratic terms; any change to the
// order of the operations changes some of these bits.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "simulation.h"
#include "test_support.h"

using namespace test_support;

namespace {

// The bits of a double, printed in hexadecimal floating point when a comparison fails.
std::string hex(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

struct Springs {
    Spring spring1, spring2;
};
const Springs RIG{Spring(32.06, 20, 0), Spring(16.37, 15, 0)};
const Springs STIFF{Spring(32.06, 20, 7.3), Spring(16.37, 15, -4.1)};

struct State {
    double y1, v1, y2, v2, y3, v3;
};
// Box top, mass 2 and mass 3 (m), each with its velocity (m/s).
const State PERTURBED{1.8137, 0.0731, 1.5521, -0.0419, 1.2163, 0.1123};

// The apparatus in the given state, without noise on the force reading.
Simulation apparatus(const Springs& springs, const State& s) {
    Mass box(0.857, 0.22, s.y1);
    box.update(s.y1, s.v1);
    Mass mass2(0.236, 0.08, s.y2);
    mass2.update(s.y2, s.v2);
    Mass mass3(0.413, 0.08, s.y3);
    mass3.update(s.y3, s.v3);
    return Simulation(box, mass2, mass3, springs.spring1, springs.spring2, 3.0, 0.0, 0.6, 9.81, 0.0);
}

void expect_state(const Simulation& sim, const State& expected) {
    EXPECT_EQ(hex(sim.box.position), hex(expected.y1));
    EXPECT_EQ(hex(sim.box.velocity), hex(expected.v1));
    EXPECT_EQ(hex(sim.mass2.position), hex(expected.y2));
    EXPECT_EQ(hex(sim.mass2.velocity), hex(expected.v2));
    EXPECT_EQ(hex(sim.mass3.position), hex(expected.y3));
    EXPECT_EQ(hex(sim.mass3.velocity), hex(expected.v3));
}

struct ForceCase {
    Springs springs;
    double y1, v1, y2;    // box top and its velocity, mass 2
    double acceleration;  // commanded
    double force;
};

// With a noise deviation of 0 the reading is the sum of its terms plus exactly 0.
TEST(ApparatusGolden, ForceReadingWithoutNoise) {
    const ForceCase cases[] = {
        {RIG, 0x1.d04ea4a8c154dp+0, 0x1.2b6ae7d566cf4p-4, 0x1.8d566cf41f213p+0, 0x1.5eb851eb851ecp+0, 0x1.35688a96e643dp+4},
        {RIG, 0x1.1a3a29c779a6bp+1, -0x1.3c0ebedfa43fep-1, 0x1.e95182a9930bep+0, -0x1.a666666666666p+1, 0x1.0a0b06b87d75cp+4},
        {STIFF, 0x1.d04ea4a8c154dp+0, 0x1.2b6ae7d566cf4p-4, 0x1.8d566cf41f213p+0, 0x1.5eb851eb851ecp+0, 0x1.377fd701723ecp+4},
        {STIFF, 0x1.1a3a29c779a6bp+1, -0x1.3c0ebedfa43fep-1, 0x1.e95182a9930bep+0, -0x1.a666666666666p+1, 0x1.0cff002edbd7ep+4},
    };
    for (const ForceCase& c : cases) {
        Simulation sim = apparatus(c.springs, State{c.y1, c.v1, c.y2, 0.0, 1.3, 0.0});
        sim.update_acceleration(c.acceleration);
        EXPECT_EQ(hex(sim.get_force()), hex(c.force)) << "rising: " << (c.v1 > 0);
    }
}

struct StepCase {
    Springs springs;
    double acceleration, dt;
    State after;
    SimulationStatus status;
};

TEST(ApparatusGolden, OneStepFromAPerturbedState) {
    const StepCase cases[] = {
        {RIG, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.d04f1f6a62fc3p+0, 0x1.2bfa8f7db6e50p-4, 0x1.8d5626bff8fbep+0, -0x1.565633072032cp-5, 0x1.37602cdd8e79bp+0, 0x1.cf16ad1a931c6p-4}, STATUS_OK},
        {RIG, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.d05c28f5c28f6p+0, 0x1.07c84b5dcc63fp-4, 0x1.8d4e839a4c9b1p+0, -0x1.3aba301bf1711p-5, 0x1.3777c0eeb75eep+0, 0x1.148034161f9ebp-3}, STATUS_OK},
        {STIFF, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.d04f1f6a62fc3p+0, 0x1.2bfa8f7db6e50p-4, 0x1.8d5626d9fdca3p+0, -0x1.55581daac06ddp-5, 0x1.37602cd57bed2p+0, 0x1.ceef43533de11p-4}, STATUS_OK},
        {STIFF, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.d05c28f5c28f6p+0, 0x1.07c84b5dcc63fp-4, 0x1.8d4edf13320fep+0, -0x1.1cf946e95f361p-5, 0x1.3777a48d8140dp+0, 0x1.123259d4f8da9p-3}, STATUS_OK},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(hex(c.dt));
        Simulation sim = apparatus(c.springs, PERTURBED);
        sim.update_acceleration(c.acceleration);
        EXPECT_EQ(sim.simulate(c.dt), c.status);
        expect_state(sim, c.after);
    }
}

struct RunCase {
    const char* name;
    State after;
    SimulationStatus status;
};

// Whole runs, played as the program plays them (without pacing), from the perturbed state: 1200 steps of
// a swing up and down, and a sustained upward push until mass 3 leaves the box.
TEST(ApparatusGolden, ShortRuns) {
    const RunCase cases[] = {
        {"swing", {0x1.d23c6c97d8cf6p+0, 0x1.6f0068db8b352p-8, 0x1.9159b8697d7a5p+0, 0x1.868ed72290739p-2, 0x1.474cd52cf10bdp+0, 0x1.b8cbd104c801ap-1}, STATUS_OK},  // ends after 120 ms
        {"sustained upward", {0x1.d628c5710ddf5p+0, 0x1.5c36113404ea9p-1, 0x1.8de63dcf9c66dp+0, 0x1.666b2b0628560p-3, 0x1.3c8e6253b57c0p+0, 0x1.162d175ad15c7p-1}, MASS3_HIT_BOX},  // ends after 60 ms
    };
    const std::vector<SequenceAction> sequences[] = {
        {accelerate(30, 1.5), repeat(3), accelerate(20, -2.25), sample_every(20), accelerate(10, 0.75),
         end_repeat()},
        {accelerate(400, 10.0)},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        Simulation sim = apparatus(RIG, PERTURBED);
        std::ofstream unopened;  // receives nothing
        const CoutCapture terminal;
        const SimulationStatus status = simulate_sequence(sequences[i], sim, 1e-4, unopened, false);
        EXPECT_EQ(status, cases[i].status);
        expect_state(sim, cases[i].after);
    }
}

}  // namespace
