// beamshot's globals of the current shot and its dialogue functions.
#ifndef BEAMSHOT_MAIN_H
#define BEAMSHOT_MAIN_H

#include "3D_vector.h"

extern double Vinit;   // voltage of the current shot (V)
extern double xinit;   // aim x of the current shot (m)
extern double yinit;   // aim y of the current shot (m)
extern Vector3d beam;  // aimed point, then the point actually fired from

// Places the charge of a class kit's apparatus, given as beamshot's four arguments in their order: the
// charge's x, y and z (m) and its charge (C).
void set_charge_from_arguments(const double (&numbers)[4]);

// Next word of standard input as a number, or -10000.0 when it is not one.
double read_double();

// The shot loop; returns the exit status once standard input has ended.
int run_shots();

#endif
