// Accuracy of the solver's reported hit point, without aiming error, against the exact crossing of the screen
// by the Coulomb hyperbola. The full grids are printed by bench/accuracy_table; here a subsample.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charge.h"
#include "exact_orbit.h"
#include "kit_facts.h"

namespace {

// Integration error allowed on top of the reporting rule's overshoot: 10 um, a hundredth of the 1 mm to
// which a hit is printed and a fiftieth of the 0.5 mm aiming error, so an error within it can never be told
// from the aiming noise.
const double INTEGRATION_TOLERANCE = 1e-5;  // m

// Distance (m) of a screen point from the nearest detector edge line.
double distance_to_edge(double x, double y) {
    return std::fmin(std::fabs(std::fabs(x) - 0.2), std::fabs(std::fabs(y) - 0.2));
}

// The property every shot must have: both methods agree on crossing or not; where both cross, the reported
// point lies within the overshoot of one step plus the tolerance; and they agree on hit or miss unless the
// exact crossing lies so close to a detector edge that the overshoot may carry it across.
void expect_within_reporting_rule(double x, double y, double voltage) {
    SCOPED_TRACE(testing::Message() << "aim (" << 100 * x << ", " << 100 * y << ") cm, " << voltage << " V");
    const exact_orbit::Shot shot = exact_orbit::compare_shot(x, y, voltage);
    const bool traced_crosses = shot.traced.outcome == PATH_CROSSED;
    ASSERT_EQ(traced_crosses, shot.exact.crosses);
    if (!traced_crosses) {
        // Turned back: the solver runs until the electron leaves the 1000 m sphere.
        EXPECT_EQ(shot.traced.outcome, PATH_ESCAPED);
        return;
    }
    const double allowed = shot.overshoot_bound + INTEGRATION_TOLERANCE;
    EXPECT_LE(shot.difference, allowed);
    const double edge =
        distance_to_edge(static_cast<double>(shot.exact.x), static_cast<double>(shot.exact.y));
    if (edge > allowed) {
        EXPECT_EQ(shot.traced_hit, shot.exact_hit);
    }
}

TEST(beamshot_accuracy, ExactOrbitRunsThroughItsStartAndCrossesTheScreen) {
    // The hyperbola built from the start state passes through the start point, and the crossing found lies
    // on it at z = 0 and at the distance from the charge that the orbit gives.
    const struct {
        double x, y, voltage;
    } cases[] = {{0.0, 0.0, 1000}, {-0.1, 0.15, 50}, {0.2, -0.2, 10}, {r_p.x + 1e-3, r_p.y, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.voltage);
        const Vector3d start(c.x, c.y, -10.0), velocity(0, 0, exact_orbit::start_speed(c.voltage));
        exact_orbit::Orbit orbit;
        ASSERT_TRUE(exact_orbit::orbit_of(start, velocity, orbit));
        EXPECT_GT(orbit.e, 1);
        const exact_orbit::Vec at_start = orbit.at(orbit.theta_start);
        EXPECT_NEAR(static_cast<double>(at_start.x), c.x, 1e-12);
        EXPECT_NEAR(static_cast<double>(at_start.y), c.y, 1e-12);
        EXPECT_NEAR(static_cast<double>(at_start.z), -10.0, 1e-12);

        const exact_orbit::Crossing crossing = exact_orbit::first_crossing(start, velocity);
        ASSERT_TRUE(crossing.crosses);
        const exact_orbit::Vec offset = {crossing.x - orbit.charge.x, crossing.y - orbit.charge.y,
                                         -orbit.charge.z};
        const exact_orbit::real cos_theta = exact_orbit::dot(offset, orbit.e1) / exact_orbit::length(offset);
        EXPECT_NEAR(static_cast<double>(exact_orbit::length(offset) * (orbit.e * cos_theta - 1)),
                    static_cast<double>(orbit.p), 1e-12 * static_cast<double>(orbit.p));
    }
}

TEST(beamshot_accuracy, HitPointWithinOneStepOfExactCrossingOnCoarseGrid) {
    // Every 5 cm over the aiming range, each decade of voltage: 405 shots.
    for (double voltage : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        for (int i = -4; i <= 4; ++i) {
            for (int j = -4; j <= 4; ++j) {
                expect_within_reporting_rule(0.05 * i, 0.05 * j, voltage);
            }
        }
    }
}

TEST(beamshot_accuracy, HitPointWithinOneStepOfExactCrossingCloseToTheChargeLine) {
    // Aims beside the line through the charge parallel to the beam: strong deflections, slanted crossings
    // with a large sideways speed, and electrons turned back. The worst of all lie between these offsets and
    // are tested on their own below.
    const struct {
        double offset, voltage;
    } cases[] = {{1e-2, 100},  {3e-3, 100},   {1e-2, 1000},  {3e-3, 1000}, {1e-3, 1000},
                 {3e-4, 1000}, {1e-3, 10000}, {3e-4, 10000}, {6e-5, 10000}};
    for (const auto& c : cases) {
        for (int k = 0; k < 4; ++k) {
            const double angle = 0.3 + k * std::acos(-1.0) / 2;
            expect_within_reporting_rule(r_p.x + c.offset * std::cos(angle),
                                         r_p.y + c.offset * std::sin(angle), c.voltage);
        }
    }
}

// The largest differences over the whole detector, found by a search over aims scattered onto its far
// corner (bench/accuracy_table corner): the electron is turned through about 70 degrees onto (-20, 20) cm,
// farthest from the charge, where the steps are longest, and crosses with most of its speed sideways (aimed
// 0.054 mm from the charge line at 10 kV, farther at lower voltages). The reported point, a hit or just
// beyond the edge, still lies within the sideways speed times the last step.
TEST(beamshot_accuracy, WorstCaseOnTheFarCornerWithinTheSidewaysSpeedTimesTheLastStep) {
    const struct {
        double x, y, voltage;
        double at_least;  // m, the difference the accuracy section quotes
    } cases[] = {
        {0.054311422189206024, -0.025897456947831909, 10000, 4.9e-3},
        {0.054271578111953378, -0.02586130771316426, 5000, 3.6e-3},
        {0.054143046767694124, -0.025758339737569313, 2000, 2.2e-3},
        {0.053938615898686072, -0.02557927149930167, 1000, 1.55e-3},
        {0.050224821956136818, -0.02229339344820935, 100, 0.5e-3},
        {0.0037739749640636824, 0.018365461885521933, 10, 0.13e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voltage);
        expect_within_reporting_rule(c.x, c.y, c.voltage);
        const exact_orbit::Shot shot = exact_orbit::compare_shot(c.x, c.y, c.voltage);
        EXPECT_TRUE(shot.exact_hit);
        EXPECT_GE(shot.difference, c.at_least);
        // Within 2 cm of the far corner in both directions.
        EXPECT_LT(shot.exact.x, -0.18);
        EXPECT_GT(shot.exact.y, 0.18);
    }
}

// Where the exact path meets the detector just inside an edge, the reported point, up to one step further
// on and moving outwards, can lie beyond it: a hit reported as a miss. This happens only within the
// overshoot of an edge, which expect_within_reporting_rule allows: a strip about a micrometre wide on the
// screen for fast electrons aimed far from the charge (the first two cases lie midway between the aim whose
// exact path meets the edge x = 20 cm and the aim whose reported point does), tens of micrometres at 10 V,
// and millimetres for the strongly scattered shots (the last case, from the far corner search).
TEST(beamshot_accuracy, ExactHitJustInsideAnEdgeReportedAsAMiss) {
    const struct {
        double x, y, voltage;
    } cases[] = {
        {0.19922136199149809, 0.0, 1000},
        {0.19992215276916153, 0.0, 10000},
        {0.11282364955070526, 0.055663256936007925, 10},
        {0.054311504680168481, -0.025898037147453347, 10000},
    };
    for (const auto& c : cases) {
        expect_within_reporting_rule(c.x, c.y, c.voltage);
        const exact_orbit::Shot shot = exact_orbit::compare_shot(c.x, c.y, c.voltage);
        EXPECT_TRUE(shot.exact_hit);
        EXPECT_FALSE(shot.traced_hit);
    }
}

}  // namespace

// The class kit's apparatus (web/kit-facts.json): the charge's position and size anywhere in the kit's ranges.
// At 5 of the 16 corners of those ranges and at their centre the reporting rule holds on the coarse grid and
// beside the charge line, and on the grid every hit lies within 0.2 mm of the exact crossing (0.14 mm at the
// worst corner, a weak charge far from the screen and from the far corner), less than half the aiming error.
namespace {

// The kit's lowest ('L'), middle ('M') or highest ('H') value of a drawn quantity, as the page computes it.
double drawn(const std::string& id, char which) {
    for (const kit_facts::Draw& draw : kit_facts::DRAWS) {
        if (id == draw.id) {
            return (which == 'L'   ? draw.min
                    : which == 'H' ? draw.max
                                   : (draw.min + draw.max) / 2) /
                   draw.scale;
        }
    }
    ADD_FAILURE() << "no draw " << id;
    return 0;
}

}  // namespace

TEST(beamshot_accuracy, ClassKitApparatusKeepsTheReportingRule) {
    const Vector3d built_in_position = r_p;
    const double built_in_charge = q_p;
    // The charge's x, y, z and charge; 'L' is the most negative: the strongest charge farthest from the screen,
    // the strongest nearest it, the weakest farthest and nearest, and so on.
    const char* const corners[] = {"HHLL", "LHHL", "HLLH", "LLHH", "LHLH", "MMMM"};
    for (const char* choice : corners) {
        const struct {
            double x, y, z, charge;
        } kit = {drawn("charge_x_m", choice[0]), drawn("charge_y_m", choice[1]),
                 drawn("charge_z_m", choice[2]), drawn("charge_C", choice[3])};
        SCOPED_TRACE(testing::Message() << "charge at (" << kit.x << ", " << kit.y << ", " << kit.z << ") m, "
                                        << kit.charge << " C");
        r_p = Vector3d(kit.x, kit.y, kit.z);
        q_p = kit.charge;
        double largest = 0;
        for (double voltage : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
            for (int i = -4; i <= 4; ++i) {
                for (int j = -4; j <= 4; ++j) {
                    expect_within_reporting_rule(0.05 * i, 0.05 * j, voltage);
                    const exact_orbit::Shot shot = exact_orbit::compare_shot(0.05 * i, 0.05 * j, voltage);
                    if (shot.exact_hit && shot.traced_hit) largest = std::fmax(largest, shot.difference);
                }
            }
        }
        EXPECT_LE(largest, 0.2e-3);
        for (double offset : {1e-2, 1e-3}) {
            for (int k = 0; k < 4; ++k) {
                const double angle = 0.3 + k * std::acos(-1.0) / 2;
                expect_within_reporting_rule(kit.x + offset * std::cos(angle),
                                             kit.y + offset * std::sin(angle), 1000);
            }
        }
    }
    r_p = built_in_position;
    q_p = built_in_charge;
}

// The class kit's charge deflects shots measurably over the whole detector at low voltages: at every one of
// the 16 corners of the ranges, every detected shot of a 5 cm grid of aims at 30 V and at 100 V lands at
// least 2 mm (four times the aiming error) from its aim.
TEST(beamshot_accuracy, ClassKitChargeDeflectsEveryShotAtLowVoltages) {
    const Vector3d built_in_position = r_p;
    const double built_in_charge = q_p;
    for (int bits = 0; bits < 16; ++bits) {
        std::string choice;
        for (int i = 0; i < 4; ++i) choice += (bits >> i & 1) ? 'H' : 'L';
        SCOPED_TRACE(choice);
        r_p = Vector3d(drawn("charge_x_m", choice[0]), drawn("charge_y_m", choice[1]),
                       drawn("charge_z_m", choice[2]));
        q_p = drawn("charge_C", choice[3]);
        double least = 1;
        for (double voltage : {30.0, 100.0}) {
            for (int i = -4; i <= 4; ++i) {
                for (int j = -4; j <= 4; ++j) {
                    const double x = 0.05 * i, y = 0.05 * j;
                    const PathEnd end =
                        trace(Vector3d(x, y, -10.0), Vector3d(0, 0, start_speed(voltage)), 2000000);
                    const bool hit = end.outcome == PATH_CROSSED && std::fabs(end.position.x) <= 0.2 &&
                                     std::fabs(end.position.y) <= 0.2;
                    if (hit) least = std::fmin(least, std::hypot(end.position.x - x, end.position.y - y));
                }
            }
        }
        EXPECT_GE(least, 2e-3);  // 2.6 mm at the weakest charge nearest the screen
    }
    r_p = built_in_position;
    q_p = built_in_charge;
}
