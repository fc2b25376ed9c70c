// The random aiming error added to a shot, seeded from the wall clock.
#include "beam_error.h"

#include <chrono>
#include <cstdint>
#include <random>

Vector3d error_in_beam(Vector3d beam, double sigma) {
    // A normal distribution needs a positive deviation; without noise the point only loses its z.
    if (sigma == 0.0) {
        return Vector3d(beam.x, beam.y, 0);
    }
    // A fresh engine per shot, seeded from the wall clock in microseconds.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    std::mt19937 engine(static_cast<uint32_t>(micros));
    std::normal_distribution<double> distribution(0, sigma);
    double x = beam.x + distribution(engine);
    double y = beam.y + distribution(engine);
    return Vector3d(x, y, 0);
}
