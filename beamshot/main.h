// beamshot's globals of the current shot and its dialogue functions.
#ifndef BEAMSHOT_MAIN_H
#define BEAMSHOT_MAIN_H

#include "3D_vector.h"

extern double Vinit;   // voltage of the current shot (V)
extern double xinit;   // aim x of the current shot (m)
extern double yinit;   // aim y of the current shot (m)
extern Vector3d beam;  // aimed point, then the point actually fired from

// Next word of standard input as a number, or -10000.0 when it is not one.
double read_double();

// The shot loop; returns the exit status once standard input has ended.
int run_shots();

#endif
