// A class kit's apparatus as beamshot takes it (set_charge_from_arguments): each argument, in the order of the
// kit's facts (web/kit-facts.json, as the page and the class-kit command write them), lands on its own
// coordinate of the charge or on its charge.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "charge.h"
#include "kit_facts.h"
#include "main.h"

namespace {

TEST(beamshot_setup, KitArgumentsPlaceTheCharge) {
    ASSERT_EQ(std::size(kit_facts::BEAMSHOT_ARGUMENTS), 4u);
    // A value for each argument, no two alike, so that any two arguments swapped show.
    const std::map<std::string, double> kit = {
        {"charge_x_m", 0.0312}, {"charge_y_m", -0.0475}, {"charge_z_m", -0.0938}, {"charge_C", -1.107e-10}};
    double numbers[4];
    for (int i = 0; i < 4; ++i) numbers[i] = kit.at(kit_facts::BEAMSHOT_ARGUMENTS[i]);
    const Vector3d built_in_position = r_p;
    const double built_in_charge = q_p;
    set_charge_from_arguments(numbers);
    EXPECT_EQ(r_p.x, 0.0312);
    EXPECT_EQ(r_p.y, -0.0475);
    EXPECT_EQ(r_p.z, -0.0938);
    EXPECT_EQ(q_p, -1.107e-10);
    r_p = built_in_position;
    q_p = built_in_charge;
}

}  // namespace
