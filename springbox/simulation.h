// springbox's physics: springs, masses, the apparatus and the playing of a sequence.
#ifndef SPRINGBOX_SIMULATION_H
#define SPRINGBOX_SIMULATION_H

#include <fstream>
#include <string>
#include <vector>

#include "sequence_action.h"

namespace springbox {
// Absolute value made by clearing the sign bit (abs(-0.0) is +0.0). In a namespace because a global
// abs(double) would clash with the std::abs that <stdlib.h> brings into the global namespace.
double abs(double x);
}  // namespace springbox

// A spring whose stiffness grows with its extension: k(x) = k_constant + k_linear*x + k_quadratic*x^2.
class Spring {
public:
    double k_constant;   // N/m
    double k_linear;     // N/m^2
    double k_quadratic;  // N/m^3

    Spring(double k_constant, double k_linear, double k_quadratic);
    double get_k(double x) const;
};

// One body of the apparatus (the box is one too). Heights from the floor, upward positive.
class Mass {
public:
    double mass;      // kg
    double damping;   // box: quadratic air drag (kg/m); hanging masses: linear damping (kg/s)
    double position;  // m
    double velocity;  // m/s

    Mass(double mass, double damping, double position);
    void update(double position, double velocity);
};

// Outcome of one time step.
enum SimulationStatus {
    STATUS_OK = 0,
    BOX_HIT_CEILING = 1,
    BOX_HIT_FLOOR = 2,
    MASS2_HIT_BOX = 3,
    MASSES_COLLIDED = 4,
    MASS3_HIT_BOX = 5
};

// The sentence that closes a run with this status.
std::string get_statustext(SimulationStatus status);

// The whole apparatus: a motor-driven box with mass 2 on spring 1 below its top and mass 3 on spring 2 below mass 2.
class Simulation {
public:
    Mass box;
    Mass mass2;
    Mass mass3;
    Spring spring1;
    Spring spring2;
    double ceiling;           // m
    double floor;             // m
    double box_height;        // m
    double g;                 // m/s^2
    double force_noise;       // N, standard deviation of a force reading
    double box_acceleration;  // m/s^2, commanded

    Simulation(Mass box, Mass mass2, Mass mass3, Spring spring1, Spring spring2, double ceiling, double floor,
               double box_height, double g, double force_noise);

    void update_acceleration(double acceleration);
    double get_force() const;  // motor force as the sensor reads it, noise included
    SimulationStatus simulate(double dt);
};

// Runs one experiment: plays the steps in real time on a millisecond clock (each repeat block as often as
// it repeats, in place, without copying it out), writes the results table and the closing sentence to file
// and returns the final status. Without pacing (benchmarks) the run goes as fast as it computes.
SimulationStatus simulate_sequence(const std::vector<SequenceAction>& sequence, Simulation& sim, double dt,
                                   std::ofstream& file, bool paced = true);

#endif
