// Where a grid of beamshot paths ends (outcome, position, velocity as exact hexadecimal, steps), one line a
// path: near misses of the charge and wide passes, at voltages across the whole range. Built both for the
// console and for the web, the two outputs must be the same text.
#include <cstdio>

#include "charge.h"

int main() {
    const double voltages[] = {1.0, 37.5, 1000.0, 3000.0, 10000.0};
    for (double voltage : voltages) {
        for (int i = -4; i <= 4; ++i) {
            for (int j = -4; j <= 4; ++j) {
                const double x = r_p.x + i * 7.3e-4 + 3e-5;
                const double y = r_p.y + j * 5.1e-4;
                const PathEnd end =
                    trace(Vector3d(x, y, -10.0), Vector3d(0, 0, start_speed(voltage)), 2000000);
                std::printf("%d %a %a %a %a %a %a %lld\n", static_cast<int>(end.outcome), end.position.x,
                            end.position.y, end.position.z, end.velocity.x, end.velocity.y, end.velocity.z,
                            end.steps);
            }
        }
    }
    return 0;
}
