#include "input.h"

#include <chrono>
#include <cstdint>
#include <random>

double error(double sigma) {
    // Seeded once, on the first call, from the low 32 bits of the wall-clock microseconds.
    static std::mt19937 generator(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()));
    std::normal_distribution<double> distribution(0.0, sigma);
    return distribution(generator);
}

// ---- command language and dialogue below ----
