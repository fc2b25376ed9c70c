// The random aiming error added to a shot.
#ifndef BEAMSHOT_BEAM_ERROR_H
#define BEAMSHOT_BEAM_ERROR_H

#include "3D_vector.h"

// The beam point with a random aiming error of standard deviation sigma (m) added to x and y; z is 0.
Vector3d error_in_beam(Vector3d beam, double sigma);

#endif
