// springbox's apparatus: a class kit's set-up, the apparatus at rest (initialize), and the cycle of dialogue,
// run and results file.
#include "main.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "input.h"

SetUp set_up;

void set_up_from_arguments(const double (&numbers)[7]) {
    set_up.spring1_constant = numbers[0];
    set_up.spring1_linear = numbers[1];
    set_up.spring2_constant = numbers[2];
    set_up.spring2_linear = numbers[3];
    set_up.box_mass = numbers[4];
    set_up.mass2_mass = numbers[5];
    set_up.mass3_mass = numbers[6];
    set_up.spring1_load = (numbers[5] + numbers[6]) * 9.81;
    set_up.spring2_load = numbers[6] * 9.81;
}

Simulation initialize() {
    const Spring spring1(set_up.spring1_constant, set_up.spring1_linear, 0);
    const Spring spring2(set_up.spring2_constant, set_up.spring2_linear, 0);

    // Equilibrium heights of the nonlinear springs by fixed-point iteration, each spring carrying the
    // weight that hangs on it.
    double y2 = 1.8;
    for (int i = 0; i < 20; ++i) {
        y2 = 1.8 - set_up.spring1_load / spring1.get_k(1.8 - y2);
    }
    double y3 = y2;
    for (int i = 0; i < 20; ++i) {
        y3 = y2 - set_up.spring2_load / spring2.get_k(y2 - y3);
    }
    // Noise of deviation 0.0 adds exactly 0.0: these two calls only advance the noise generator (the
    // first set-up of the process seeds it), which shifts the force noise of every later reading.
    y2 = error(0.0) + y2;
    y3 = error(0.0) + y3;

    const Mass box(set_up.box_mass, 0.22, 1.8);
    const Mass mass2(set_up.mass2_mass, 0.08, y2);
    const Mass mass3(set_up.mass3_mass, 0.08, y3);
    return Simulation(box, mass2, mass3, spring1, spring2, 3.0, 0.0, 0.6, 9.81, 0.005);
}

int run_experiments() {
    std::cout << "Varno 2020 - Experiment 2" << std::endl << std::endl;
    for (;;) {
        Simulation sim = initialize();
        InputData input = get_input();
        if (input.quit) {
            return 0;
        }

        // The file system takes a name only up to a NUL byte; a name holding one is refused rather than
        // cut short, which would write (or empty) a file the user did not name.
        const bool name_passes = input.filename.find('\0') == std::string::npos;
        std::ofstream file;
        if (name_passes) {
            file.open(input.filename, std::ios::out | std::ios::trunc);
        }
        if (!file.is_open()) {
            // The run still goes on for the live display, but the user must know the data is not kept.
            std::cerr << "Warning: cannot open results file \"" << input.filename
                      << "\": " << std::strerror(name_passes ? errno : EINVAL) << std::endl;
        }
        const SimulationStatus status = simulate_sequence(input.sequence, sim, 1e-4, file);
        if (file.is_open()) {
            // A write that failed during the run left its reason in errno; not every C++ library tries
            // that write again when the file is closed, so closing may leave no reason of its own.
            const int run_reason = file.fail() ? errno : 0;
            errno = 0;
            file.close();
            if (file.fail()) {
                const int reason = errno != 0 ? errno : run_reason;
                std::cerr << "Warning: writing results file \"" << input.filename
                          << "\" failed: " << (reason != 0 ? std::strerror(reason) : "write error")
                          << "; the results are incomplete." << std::endl;
            }
        }

        std::cout << std::endl << std::endl;
        std::cout << get_statustext(status) << std::endl << std::endl;
        std::cout << std::endl << "********************************" << std::endl << std::endl;
    }
}
