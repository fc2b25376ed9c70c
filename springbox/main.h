// springbox's start: the apparatus at rest and the experiment cycles.
#ifndef SPRINGBOX_MAIN_H
#define SPRINGBOX_MAIN_H

#include "simulation.h"

// The hidden constants of the rig that initialize builds. The built-in values are the console program's; a
// class kit's apparatus replaces them before the first experiment.
struct SetUp {
    double spring1_constant = 32.06;  // N/m
    double spring1_linear = 20;       // N/m^2
    double spring2_constant = 16.37;  // N/m
    double spring2_linear = 15;       // N/m^2
    double box_mass = 0.857;          // kg
    double mass2_mass = 0.236;        // kg
    double mass3_mass = 0.413;        // kg
    // The weights that hold the masses at rest, kept as the literal products: spring 1 carries masses 2
    // and 3, (0.236 + 0.413) * 9.81 = 6.36669 N; spring 2 carries mass 3, 0.413 * 9.81 = 4.05153 N.
    double spring1_load = 6.36669;  // N
    double spring2_load = 4.05153;  // N
};
extern SetUp set_up;

// Sets the rig to a class kit's apparatus, given as springbox's seven arguments in their order: spring 1's
// constant (N/m) and linear (N/m^2) coefficients, spring 2's likewise, and the masses of the box, mass 2 and
// mass 3 (kg). The loads follow from the masses: spring 1 carries masses 2 and 3, spring 2 mass 3.
void set_up_from_arguments(const double (&numbers)[7]);

// A fresh apparatus at rest, both masses at their equilibrium heights.
Simulation initialize();

// Banner, then experiment cycles until the user quits; returns the exit status.
int run_experiments();

#endif
