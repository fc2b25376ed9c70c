// Where a student's beamshot apparatus sends one electron: the shot's own solver (trace) for the class check,
// built as a small WebAssembly module that the page's check and the class-check command call.
#include "charge.h"
#include "main.h"

namespace {

// The crossing point of the last path traced (m).
double landed[2] = {0.0, 0.0};

}  // namespace

extern "C" {

// Places the charge of a class kit's apparatus: x, y and z (m) and the charge (C), as beamshot takes them.
void set_apparatus(double x, double y, double z, double charge) {
    const double numbers[4] = {x, y, z, charge};
    set_charge_from_arguments(numbers);
}

// Fires an electron as a shot does, from (x, y, -10 m) (the aim with the aiming error, m) at the voltage (V):
// returns 1 when its path crosses the screen's plane (landed_x and landed_y then give where), else 0.
int land(double voltage, double x, double y) {
    const PathEnd end = trace(Vector3d(x, y, -10.0), Vector3d(0, 0, start_speed(voltage)), 2000000);
    landed[0] = end.position.x;
    landed[1] = end.position.y;
    return end.outcome == PATH_CROSSED ? 1 : 0;
}

double landed_x() { return landed[0]; }
double landed_y() { return landed[1]; }
}
