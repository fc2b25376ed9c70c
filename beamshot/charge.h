// The hidden charge, the field's constants, the solver and the shot's functions.
#ifndef BEAMSHOT_CHARGE_H
#define BEAMSHOT_CHARGE_H

#include <string>

#include "3D_vector.h"

// Position of the hidden point charge (m).
extern Vector3d r_p;

// Size of the hidden point charge (C); FIXED_CHARGE unless a class kit's apparatus replaces it before the
// first shot.
extern double q_p;

// The constants of the field, SI units. The field of the charge on the electron, divided by the electron
// mass, is R * -COULOMB_CONSTANT * q_p * ELEMENTARY_CHARGE / |R|^3 / ELECTRON_MASS.
constexpr double COULOMB_CONSTANT = 8987551792.3;     // N m^2/C^2
constexpr double FIXED_CHARGE = -8.62193e-11;         // C, the built-in hidden charge; negative, so it repels
constexpr double ELEMENTARY_CHARGE = 1.60217662e-19;  // C
constexpr double ELECTRON_MASS = 9.10938356e-31;      // kg

// Speed (m/s) of an electron accelerated from rest through voltage (V), without relativity. A general
// power with exponent 0.5, not a square root.
double start_speed(double voltage);

// Acceleration (m/s^2) of an electron at position R relative to the charge.
Vector3d get_acc(Vector3d R);

// Prints "HIT" with the detected position (m) or "MISS", then the separator line.
void announce(std::string outcome, double x, double y);

// One integration step: R (position relative to the charge) and V advance by the adaptive step,
// in which the speed changes by about 100 m/s.
void solver_step(Vector3d& R, Vector3d& V);

// How an integrated path ended.
enum PathOutcome {
    PATH_CROSSED,  // passed the screen plane (z > 0)
    PATH_ESCAPED,  // more than 1000 m from the origin
    PATH_BUDGET    // step budget used up
};

// The end of an integrated path: the absolute position and velocity where it stopped.
struct PathEnd {
    PathOutcome outcome;
    Vector3d position;
    Vector3d velocity;
    long long steps;
};

// Integrates the path from an absolute start position and velocity; at most 2*budget steps.
PathEnd trace(Vector3d position, Vector3d velocity, int budget);

// Integrates the path (trace) and announces where it struck the detector, or a miss.
void solve(Vector3d position, Vector3d velocity, int budget);

// Start state from aim x, y (m) and voltage (V), then solve.
void parse_and_solve(double x, double y, double voltage, int budget);

// Fires one electron from beam (x, y used) accelerated through voltage.
void launch_beam(Vector3d beam, double voltage);

// True when the whole string reads as one single-precision number.
bool isFloat(std::string s);

// Echo of the aimed shot.
void intended_beam(Vector3d beam, double voltage);

#endif
