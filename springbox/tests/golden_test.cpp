// Golden values: the force reading, one time step and short runs of the apparatus, to the last bit.
//
// The expected values were derived independently of this program by golden_values.py beside this file:
// it replays the written order of operations in Python, whose floats are IEEE 754 doubles rounded to
// nearest, one operation at a time. The apparatus is the real one (masses, damping, springs, limits), and
// a second one whose springs also have quadratic terms, in states away from rest; all six state variables
// are compared after a step, so any change to the order of the operations changes some of these bits.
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
// States in which most changes to the order of the operations show in some bit: no value is exact in binary,
// the velocities have mixed signs and range from micrometres to metres per second, and the two springs are
// stretched by different amounts. Fast: box falling, mass 2 rising; creeping: all nearly at rest; lurching:
// metres per second against each other; sagging: low in the room; rising and climbing: the box moving up
// fast enough that its air drag weighs in the force reading down to the last bit.
// The tables keep one case a line, as golden_values.py prints them (clang-format is off there).
// clang-format off
const State FAST{0x1.1a3a29c779a6bp+1, -0x1.3c0ebedfa43fep-1, 0x1.01758e219652cp+1, 0x1.700d1b71758e2p+0, 0x1.bd35a858793dep+0, -0x1.09205bc01a36ep+1};
const State CREEPING{0x1.1b6ae7d566cf4p+0, 0x1.6255b5942109cp-22, 0x1.a91d14e3bcd36p-1, -0x1.dc79123a95274p-18, 0x1.06cf41f212d77p-1, 0x1.e68a0d349be90p-16};
const State LURCHING{0x1.4bbcd35a85879p+1, 0x1.e28f5c28f5c29p+1, 0x1.280d1b71758e2p+1, -0x1.0c28f5c28f5c3p+2, 0x1.0b2617c1bda51p+1, 0x1.b51eb851eb852p+2};
const State SAGGING{0x1.dcd35a858793ep-1, -0x1.5dcc63f141206p-5, 0x1.48a71de69ad43p-1, 0x1.cfaacd9e83e42p-6, 0x1.aab367a0f9097p-2, -0x1.919ce075f6fd2p-3};
const State RISING{0x1.226e978d4fdf4p+1, 0x1.07ef9db22d0e5p+1, 0x1.0e00d1b71758ep+1, -0x1.c425aee631f8ap-1, 0x1.e1b71758e2196p+0, 0x1.1afb7e90ff972p-1};
const State CLIMBING{0x1.5d2bd3c361134p+1, 0x1.4e147ae147ae1p+0, 0x1.1b15b573eab36p+1, 0x1.fb15b573eab36p-5, 0x1.162eb1c432ca5p+1, -0x1.726e978d4fdf4p+0};
// clang-format on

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
    // clang-format off
    const ForceCase cases[] = {
        {RIG, 0x1.d04ea4a8c154dp+0, 0x1.2b6ae7d566cf4p-4, 0x1.8d566cf41f213p+0, 0x1.5eb851eb851ecp+0, 0x1.35688a96e643dp+4},
        {RIG, 0x1.1a3a29c779a6bp+1, -0x1.3c0ebedfa43fep-1, 0x1.e95182a9930bep+0, -0x1.a666666666666p+1, 0x1.0a0b06b87d75cp+4},
        {STIFF, 0x1.d04ea4a8c154dp+0, 0x1.2b6ae7d566cf4p-4, 0x1.8d566cf41f213p+0, 0x1.5eb851eb851ecp+0, 0x1.377fd701723ecp+4},
        {STIFF, 0x1.1a3a29c779a6bp+1, -0x1.3c0ebedfa43fep-1, 0x1.e95182a9930bep+0, -0x1.a666666666666p+1, 0x1.0cff002edbd7ep+4},
    };
    // clang-format on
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
    // clang-format off
    const StepCase cases[] = {
        {RIG, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.d04f1f6a62fc3p+0, 0x1.2bfa8f7db6e50p-4, 0x1.8d5626bff8fbep+0, -0x1.565633072032cp-5, 0x1.37602cdd8e79bp+0, 0x1.cf16ad1a931c6p-4}, STATUS_OK},
        {RIG, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.d05c28f5c28f6p+0, 0x1.07c84b5dcc63fp-4, 0x1.8d4e839a4c9b1p+0, -0x1.3aba301bf1711p-5, 0x1.3777c0eeb75eep+0, 0x1.148034161f9ebp-3}, STATUS_OK},
        {STIFF, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.d04f1f6a62fc3p+0, 0x1.2bfa8f7db6e50p-4, 0x1.8d5626d9fdca3p+0, -0x1.55581daac06ddp-5, 0x1.37602cd57bed2p+0, 0x1.ceef43533de11p-4}, STATUS_OK},
        {STIFF, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.d05c28f5c28f6p+0, 0x1.07c84b5dcc63fp-4, 0x1.8d4edf13320fep+0, -0x1.1cf946e95f361p-5, 0x1.3777a48d8140dp+0, 0x1.123259d4f8da9p-3}, STATUS_OK},
    };
    // clang-format on
    for (const StepCase& c : cases) {
        SCOPED_TRACE(hex(c.dt));
        Simulation sim = apparatus(c.springs, PERTURBED);
        sim.update_acceleration(c.acceleration);
        EXPECT_EQ(sim.simulate(c.dt), c.status);
        expect_state(sim, c.after);
    }
}

struct StepFrom {
    Springs springs;
    State before;
    double acceleration, dt;
    State after;
    SimulationStatus status;
};

void expect_step(const StepFrom& c) {
    SCOPED_TRACE(testing::Message() << hex(c.before.y1) << ", dt " << hex(c.dt));
    Simulation sim = apparatus(c.springs, c.before);
    sim.update_acceleration(c.acceleration);
    EXPECT_EQ(sim.simulate(c.dt), c.status);
    expect_state(sim, c.after);
}

struct ReadingCase {
    Springs springs;
    State before;
    double acceleration;  // commanded
    double force;         // noise-free reading in the state before the step
};

// Every state variable after one step from each state, and the force reading in it.
TEST(ApparatusGolden, EveryStateVariableAfterOneStepFromStatesThatShowAnyReordering) {
    const ReadingCase readings[] = {
        {RIG, FAST, 0x1.5ae147ae147aep+1, 0x1.19927b21051e8p+4},
        {RIG, CREEPING, -0x1.dc28f5c28f5c3p-1, 0x1.2044899ccc547p+4},
        {RIG, LURCHING, 0x1.14ccccccccccdp+4, 0x1.26d2feaa956a6p+5},
        {RIG, SAGGING, -0x1.847ae147ae148p+2, 0x1.c50e41344be3cp+3},
        {RIG, RISING, 0x1.cf27bb2fec56dp-2, 0x1.eb67c27c3be60p+3},
        {RIG, CLIMBING, 0x1.d4dd2f1a9fbe7p+1, 0x1.0e707901739dap+5},
        {STIFF, FAST, 0x1.5ae147ae147aep+1, 0x1.1a6b1d5156812p+4},
        {STIFF, CREEPING, -0x1.dc28f5c28f5c3p-1, 0x1.22beabed23da2p+4},
        {STIFF, LURCHING, 0x1.14ccccccccccdp+4, 0x1.2816fc0381232p+5},
        {STIFF, SAGGING, -0x1.847ae147ae148p+2, 0x1.cab7b8ccf4805p+3},
        {STIFF, RISING, 0x1.cf27bb2fec56dp-2, 0x1.ec5adfe2377cep+3},
        {STIFF, CLIMBING, 0x1.d4dd2f1a9fbe7p+1, 0x1.167a10776fdf4p+5},
    };
    for (const ReadingCase& c : readings) {
        SCOPED_TRACE(hex(c.before.y1));
        Simulation sim = apparatus(c.springs, c.before);
        sim.update_acceleration(c.acceleration);
        EXPECT_EQ(hex(sim.get_force()), hex(c.force));
    }

    // clang-format off
    const StepFrom steps[] = {
        {RIG, FAST, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.1a38240205165p+1, -0x1.3bfcc9ea9a3d2p-1, 0x1.017a43f768173p+1, 0x1.6fee6a54144eap+0, 0x1.bd28159ce3bc6p+0, -0x1.09135b0633a9dp+1}, STATUS_OK},
        {RIG, FAST, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.19fd0d71d88a7p+1, -0x1.4083126e978d5p-1, 0x1.020233971b565p+1, 0x1.6ba919fd249d1p+0, 0x1.bb9f97340143ap+0, -0x1.077c8ce94ea10p+1}, STATUS_OK},
        {RIG, CREEPING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.1b6ae7f2f6bf8p+0, 0x1.20007b7af594ap-13, 0x1.a91d15db79fabp-1, 0x1.3222534b885e0p-11, 0x1.06cf431e0f245p-1, 0x1.5efc838076d9ap-11}, STATUS_OK},
        {RIG, CREEPING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.1b6a0ce854956p+0, -0x1.1d121f1168324p-7, 0x1.a9209092bbb43p-1, 0x1.221978a7b2faap-6, 0x1.06d30beca970fp-1, 0x1.3b23e04bb6bb9p-6}, STATUS_OK},
        {RIG, LURCHING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.4bc92dea91315p+1, 0x1.e293d96638434p+1, 0x1.27ff6163e17f5p+1, -0x1.0c0a878a6315cp+2, 0x1.0b3c79315b623p+1, 0x1.b51f52bfb3d65p+2}, STATUS_OK},
        {RIG, LURCHING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.4d2f0109eb3b5p+1, 0x1.e172474538ef3p+1, 0x1.2673eefb25f87p+1, -0x1.07e43e6338f11p+2, 0x1.0dc59165d03d2p+1, 0x1.b505bb314f392p+2}, STATUS_OK},
        {RIG, SAGGING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.dcd2cb795995fp-1, -0x1.5cad14a0a0f4ep-5, 0x1.48a77fd5c5437p-1, 0x1.ecb7f28890ddfp-6, 0x1.aaae43f498839p-2, -0x1.91690cf84e5dcp-3}, STATUS_OK},
        {RIG, SAGGING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.dcc0da50430e7p-1, -0x1.a5119ce075f70p-5, 0x1.48bcb459d466ep-1, 0x1.4d0922b0d05f0p-4, 0x1.aa1a59cfd24dap-2, -0x1.8b6f348cbf6b6p-3}, STATUS_OK},
        {RIG, RISING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.227559572685fp+1, 0x1.07f41aef6f8f0p+1, 0x1.0dfdecbf3385dp+1, -0x1.c45a82372c0a5p-1, 0x1.e1bab6bd97659p+0, 0x1.1b0dab8ea65c6p-1}, STATUS_OK},
        {RIG, RISING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.2338de027f364p+1, 0x1.06d288ce703afp+1, 0x1.0da9687693920p+1, -0x1.c8f396a2b9f02p-1, 0x1.e2242aa5538b8p+0, 0x1.1cee6b9f61ba2p-1}, STATUS_OK},
        {RIG, CLIMBING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.5d301a88b49d7p+1, 0x1.4e1d755bccaf7p+0, 0x1.1b15ecc22ae43p+1, 0x1.1e8e0a6f5d6c4p-4, 0x1.1629f39c93a49p+1, -0x1.72a111d108097p+0}, STATUS_OK},
        {RIG, CLIMBING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.5dabafb133135p+1, 0x1.4bda5119ce076p+0, 0x1.1b27ad61e5d9bp+1, 0x1.3795f868cb9bcp-2, 0x1.159f4ff1a8a27p+1, -0x1.784657b8c9697p+0}, STATUS_OK},
        {STIFF, FAST, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.1a38240205165p+1, -0x1.3bfcc9ea9a3d2p-1, 0x1.017a43fd9447fp+1, 0x1.6ff22f5313b39p+0, 0x1.bd28159895d32p+0, -0x1.0914037c7f27ep+1}, STATUS_OK},
        {STIFF, FAST, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.19fd0d71d88a7p+1, -0x1.4083126e978d5p-1, 0x1.0202494a76c91p+1, 0x1.6c1c2e272e290p+0, 0x1.bb9f88121944fp+0, -0x1.07916f8e2821fp+1}, STATUS_OK},
        {STIFF, CREEPING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.1b6ae7f2f6bf8p+0, 0x1.20007b7af594ap-13, 0x1.a91d160f6bb52p-1, 0x1.718aa0f7eb176p-11, 0x1.06cf43107a168p-1, 0x1.4e681ab654edap-11}, STATUS_OK},
        {STIFF, CREEPING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.1b6a0ce854956p+0, -0x1.1d121f1168324p-7, 0x1.a92147308f095p-1, 0x1.5d83306eb3fe4p-6, 0x1.06d2dc2ca4f72p-1, 0x1.2b99dcacd7eadp-6}, STATUS_OK},
        {STIFF, LURCHING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.4bc92dea91315p+1, 0x1.e293d96638434p+1, 0x1.27ff616d39dc9p+1, -0x1.0c0919e78e16cp+2, 0x1.0b3c7930213a4p+1, 0x1.b51f23297fc00p+2}, STATUS_OK},
        {STIFF, LURCHING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.4d2f0109eb3b5p+1, 0x1.e172474538ef3p+1, 0x1.26740fd5cde37p+1, -0x1.07b6bddb344c5p+2, 0x1.0dc58d155bc70p+1, 0x1.b5012d5d9704ep+2}, STATUS_OK},
        {STIFF, SAGGING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.dcd2cb795995fp-1, -0x1.5cad14a0a0f4ep-5, 0x1.48a77ffe7e452p-1, 0x1.ee459fbcc4f43p-6, 0x1.aaae43eadb3f3p-2, -0x1.916efef3bbb0bp-3}, STATUS_OK},
        {STIFF, SAGGING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.dcc0da50430e7p-1, -0x1.a5119ce075f70p-5, 0x1.48bd43843e462p-1, 0x1.58ae48817beddp-4, 0x1.aa1a37926e04ep-2, -0x1.8c2249b0450a3p-3}, STATUS_OK},
        {STIFF, RISING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.227559572685fp+1, 0x1.07f41aef6f8f0p+1, 0x1.0dfdecc2c0f39p+1, -0x1.c4562b9284e4ap-1, 0x1.e1bab6bb13170p+0, 0x1.1b0c22add8897p-1}, STATUS_OK},
        {STIFF, RISING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.2338de027f364p+1, 0x1.06d288ce703afp+1, 0x1.0da974f3c95a8p+1, -0x1.c86f79726c2e8p-1, 0x1.e22421cc2f686p+0, 0x1.1cc1a1e915c21p-1}, STATUS_OK},
        {STIFF, CLIMBING, 0x1.5eb851eb851ecp+0, 0x1.a36e2eb1c432dp-14, {0x1.5d301a88b49d7p+1, 0x1.4e1d755bccaf7p+0, 0x1.1b15ecefe37e3p+1, 0x1.204cb0af54e96p-4, 0x1.1629f39c921c1p+1, -0x1.72a112c1ff31dp+0}, STATUS_OK},
        {STIFF, CLIMBING, -0x1.7333333333333p+1, 0x1.89374bc6a7efap-9, {0x1.5dabafb133135p+1, 0x1.4bda5119ce076p+0, 0x1.1b284e1ee317bp+1, 0x1.44cd8aa326208p-2, 0x1.159f4fec44d8ap+1, -0x1.7846795fa7f4bp+0}, STATUS_OK},
    };
    // clang-format on
    for (const StepFrom& c : steps) {
        expect_step(c);
    }
}

// Steps in which a difference in the last bit of an acceleration or an increment survives the sum it goes
// into: masses nearly at rest beside a*dt, a fast box beside resting masses (large damping terms), bodies
// just above the floor (heights as small as their increments). Some end in a collision.
TEST(ApparatusGolden, OneStepWhereTheLastBitsOfEveryTermSurvive) {
    // clang-format off
    const StepFrom steps[] = {
        {STIFF, {0x1.722d0e5604189p+0, 0x1.0c28f5c28f5c3p+3, 0x1.3f1a9fbe76c8bp+0, -0x1.a80f97e756aaap-18, 0x1.269ad42c3c9efp+0, -0x1.8ee5247645c65p-20}, -0x1.179db22d0e560p+2, 0x1.0624dd2f1a9fcp-11, {0x1.733f9db565b09p+0, 0x1.0c1710880d802p+3, 0x1.3f1ac263cce63p+0, 0x1.14d0261846cddp-7, 0x1.269acba034b2dp+0, -0x1.0ae65972d7a37p-9}, STATUS_OK},
        {RIG, {0x1.3a64c2f837b4ap+1, 0x1.14b4395810625p+3, 0x1.12e48e8a71de7p+1, -0x1.82d0c4170a777p-20, 0x1.0cc63f141205cp+1, -0x1.e32f0ee144531p-20}, -0x1.47ced916872b0p+2, 0x1.0624dd2f1a9fcp-11, {0x1.3af269bed7e3fp+1, 0x1.149f3e89a88adp+3, 0x1.12e4b81d50a92p+1, 0x1.482009a8b4bcfp-6, 0x1.0cc6389d45185p+1, -0x1.93c3cab831e7ep-9}, STATUS_OK},
        {RIG, {0x1.1978d4fdf3b64p+0, 0x1.a0b4395810625p+2, 0x1.aadab9f559b3dp-1, -0x1.5ad106ee30caap-10, 0x1.3c1bda5119ce0p-1, 0x1.65d3996fa82e8p-9}, 0x1.34189374bc6a8p+1, 0x1.0624dd2f1a9fcp-9, {0x1.1cce8eaa0d965p+0, 0x1.a10318b934699p+2, 0x1.aadeb5893b383p-1, 0x1.171ce587eb633p-5, 0x1.3c1d052d41173p-1, 0x1.94c91a92947aap-8}, STATUS_OK},
        {RIG, {0x1.3374bc6a7ef9ep-1, 0x1.7fdf3b645a1cbp+1, 0x1.0624dd2f1a9fcp-7, -0x1.2d4fdf3b645a2p+1, 0x1.a36e2eb1c432dp-10, -0x1.959b3d07c84b6p-1}, -0x1.226809d495183p-3, 0x1.0624dd2f1a9fcp-9, {0x1.3686de6212c82p-1, 0x1.7fd5f061fd4b2p+1, 0x1.ca2cc03f2bb96p-9, -0x1.12e8531210eabp+1, -0x1.11edbf2d32c00p-19, -0x1.9eb366b88553cp-1}, MASS3_HIT_BOX},
        {RIG, {0x1.3e5c91d14e3bdp-1, 0x1.c76c8b4395810p+0, 0x1.e83e425aee632p-6, -0x1.2624dd2f1a9fcp+1, 0x1.8fc504816f007p-6, 0x1.a083126e978d5p+0}, 0x1.051eb851eb852p+3, 0x1.0624dd2f1a9fcp-9, {0x1.403110185104bp-1, 0x1.cb9a176ddaceep+0, 0x1.a04326ebe3d4ep-6, -0x1.0be5abce01a9bp+1, 0x1.c4c50abbe33fcp-6, 0x1.9b894fc58ce8bp+0}, MASSES_COLLIDED},
        {STIFF, {0x1.4089a02752546p+1, -0x1.a8e5604189375p+2, 0x1.375f6fd21ff2ep+1, -0x1.83a53b8e4b87cp-5, 0x1.169e1b089a027p+1, 0x1.60e94ee392e1fp-7}, 0x1.36b851eb851ecp+2, 0x1.0624dd2f1a9fcp-11, {0x1.401cdf429b302p+1, -0x1.a8bd9a95421c1p+2, 0x1.375e90b634dedp+1, -0x1.e4dbc5080ce86p-5, 0x1.169e498638dfdp+1, 0x1.757ed0f404c1ep-7}, STATUS_OK},
        {RIG, {0x1.58ef34d6a161ep-1, -0x1.f2f1a9fbe76c9p+0, 0x1.5c28f5c28f5c3p-4, -0x1.554c985f06f69p-1, 0x1.35a858793dd98p-4, -0x1.2fec56d5cfaadp-1}, -0x1.10e5604189375p+0, 0x1.0624dd2f1a9fcp-9, {0x1.56f0021fd9a8fp-1, -0x1.f37d63022dd7bp+0, 0x1.578171d20d2c9p-4, -0x1.e1ab0cca231cep-2, 0x1.30b723ff01740p-4, -0x1.39da9e277f078p-1}, STATUS_OK},
        {STIFF, {0x1.553f7ced91687p-1, 0x1.7f6fd21ff2e49p-1, 0x1.3fe5c91d14e3cp-4, -0x1.4353f7ced9168p+0, 0x1.189374bc6a7f0p-4, 0x1.5765fd8adab9fp-1}, 0x1.690ff97247454p-2, 0x1.0624dd2f1a9fcp-9, {0x1.5603e66b38c60p-1, 0x1.7fcc40b5d2b54p-1, 0x1.366ae859e4237p-4, -0x1.0cd80203271d0p+0, 0x1.1dfe4790715fap-4, 0x1.4daf1344bed51p-1}, STATUS_OK},
    };
    // clang-format on
    for (const StepFrom& c : steps) {
        expect_step(c);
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
    // clang-format off
    const RunCase cases[] = {
        {"swing", {0x1.d23c6c97d8cf6p+0, 0x1.6f0068db8b352p-8, 0x1.9159b8697d7a5p+0, 0x1.868ed72290739p-2, 0x1.474cd52cf10bdp+0, 0x1.b8cbd104c801ap-1}, STATUS_OK},  // ends after 120 ms
        {"sustained upward", {0x1.d628c5710ddf5p+0, 0x1.5c36113404ea9p-1, 0x1.8de63dcf9c66dp+0, 0x1.666b2b0628560p-3, 0x1.3c8e6253b57c0p+0, 0x1.162d175ad15c7p-1}, MASS3_HIT_BOX},  // ends after 60 ms
    };
    // clang-format on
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
