// A class kit's apparatus as springbox takes it (set_up_from_arguments): each argument, in the order of the
// kit's facts (web/kit-facts.json, as the page and the class-kit command write them), lands on its own part
// of the rig, and the loads are the weights of the masses each spring carries.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <string>

#include "kit_facts.h"
#include "main.h"

namespace {

// A value for each argument, no two alike, so that any two arguments swapped show.
const std::map<std::string, double> KIT = {
    {"upper_spring_k_constant_N_per_m", 41.37},
    {"upper_spring_k_linear_N_per_m2", 12.3},
    {"lower_spring_k_constant_N_per_m", 22.91},
    {"lower_spring_k_linear_N_per_m2", 7.6},
    {"box_kg", 0.917},
    {"upper_mass_kg", 0.204},
    {"lower_mass_kg", 0.538},
};

// The seven arguments of a kit in the facts' order.
struct Arguments {
    double numbers[7];
};
Arguments in_order(const std::map<std::string, double>& kit) {
    Arguments a{};
    for (int i = 0; i < 7; ++i) a.numbers[i] = kit.at(kit_facts::SPRINGBOX_ARGUMENTS[i]);
    return a;
}

TEST(springbox_setup, KitArgumentsSetEachPartOfTheRig) {
    ASSERT_EQ(std::size(kit_facts::SPRINGBOX_ARGUMENTS), 7u);
    set_up_from_arguments(in_order(KIT).numbers);
    // Spring 1 holds mass 2 from the box's top: the upper spring and the upper mass; spring 2 holds mass 3
    // from mass 2: the lower spring and the lower mass.
    EXPECT_EQ(set_up.spring1_constant, 41.37);
    EXPECT_EQ(set_up.spring1_linear, 12.3);
    EXPECT_EQ(set_up.spring2_constant, 22.91);
    EXPECT_EQ(set_up.spring2_linear, 7.6);
    EXPECT_EQ(set_up.box_mass, 0.917);
    EXPECT_EQ(set_up.mass2_mass, 0.204);
    EXPECT_EQ(set_up.mass3_mass, 0.538);
    // The loads: the masses the facts name for each spring, added in that order, times g, as the page
    // computes them for the answer key; and the same bits as springbox's own (m2 + m3) * 9.81 and m3 * 9.81.
    double upper = 0;
    for (const char* id : kit_facts::UPPER_SPRING_LOAD) upper += KIT.at(id);
    double lower = 0;
    for (const char* id : kit_facts::LOWER_SPRING_LOAD) lower += KIT.at(id);
    EXPECT_EQ(set_up.spring1_load, upper * kit_facts::G);
    EXPECT_EQ(set_up.spring2_load, lower * kit_facts::G);
    EXPECT_EQ(set_up.spring1_load, (0.204 + 0.538) * 9.81);
    EXPECT_EQ(set_up.spring2_load, 0.538 * 9.81);
    set_up = ::SetUp{};  // the built-in apparatus again
}

TEST(springbox_setup, KitMassesHangAtTheExtensionsTheirConstantsWereMadeFor) {
    // The constants as the kit computes them for extensions of 0.15 and 0.13 m at rest (k(e) e = load, k0
    // rounded to 0.01 N/m): the rig set up from the arguments holds the masses there.
    std::map<std::string, double> kit = KIT;
    const double upper_load = (kit.at("upper_mass_kg") + kit.at("lower_mass_kg")) * 9.81;
    const double lower_load = kit.at("lower_mass_kg") * 9.81;
    kit["upper_spring_k_constant_N_per_m"] = std::round((upper_load / 0.15 - 12.3 * 0.15) * 100) / 100;
    kit["lower_spring_k_constant_N_per_m"] = std::round((lower_load / 0.13 - 7.6 * 0.13) * 100) / 100;
    set_up_from_arguments(in_order(kit).numbers);
    const Simulation rest = initialize();
    EXPECT_NEAR(rest.box.position - rest.mass2.position, 0.15, 2e-3);
    EXPECT_NEAR(rest.mass2.position - rest.mass3.position, 0.13, 2e-3);
    EXPECT_EQ(rest.box.mass, 0.917);
    EXPECT_EQ(rest.mass2.mass, 0.204);
    EXPECT_EQ(rest.mass3.mass, 0.538);
    set_up = ::SetUp{};
}

}  // namespace
