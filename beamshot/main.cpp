#include "main.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "beam_error.h"
#include "charge.h"

double Vinit;
double xinit;
double yinit;
Vector3d beam;

double read_double() {
    std::cout.flush();
    std::string word;
    std::cin >> word;
    if (isFloat(word)) {
        return std::atof(word.c_str());
    }
    return -10000.0;
}

// True once no further word could be read: the program then ends quietly.
static bool input_ended() {
    return std::cin.fail();
}

int run_shots() {
    for (;;) {
        std::cout << "Beam accelerating voltage in V: ";
        for (;;) {
            Vinit = read_double();
            if (input_ended()) return 0;
            if (Vinit >= 1 && Vinit <= 10000) break;
            std::cout << "Invalid entry.  Voltage must be between 1 and 10000: ";
        }

        std::cout << "x-coordinate of the electron beam in cm: ";
        for (;;) {
            xinit = read_double() / 100.0;
            if (input_ended()) return 0;
            if (xinit >= -0.2 && xinit <= 0.2) break;
            std::cout << "Invalid entry.  x-coordinate must be between -20 and 20: ";
        }

        std::cout << "y-coordinate of the electron beam in cm: ";
        for (;;) {
            yinit = read_double() / 100.0;
            if (input_ended()) return 0;
            if (yinit >= -0.2 && yinit <= 0.2) break;
            std::cout << "Invalid entry.  y-coordinate must be between -20 and 20: ";
        }

        beam = Vector3d(xinit, yinit, 0);
        intended_beam(beam, Vinit);
        beam = error_in_beam(beam, 0.0005);
        launch_beam(beam, Vinit);
    }
}
