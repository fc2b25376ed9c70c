// springbox's start: the apparatus at rest and the experiment cycles.
#ifndef SPRINGBOX_MAIN_H
#define SPRINGBOX_MAIN_H

#include "simulation.h"

// A fresh apparatus at rest, both masses at their equilibrium heights.
Simulation initialize();

// Banner, then experiment cycles until the user quits; returns the exit status.
int run_experiments();

#endif
