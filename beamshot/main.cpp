// beamshot's dialogue: the globals of the current shot, a class kit's charge, reading numbers, the prompts and
// the shot loop.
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

void set_charge_from_arguments(const double (&numbers)[4]) {
    r_p = Vector3d(numbers[0], numbers[1], numbers[2]);
    q_p = numbers[3];
}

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
static bool input_ended() { return std::cin.fail(); }

// Reads words until one, divided by unit, lies within [low, high], and stores that quotient in value;
// complains with the given message after each word that does not. False once the input has ended.
// A word that is no number reads as -10000.0, which lies outside every range.
static bool read_in_range(double& value, double unit, double low, double high, const char* complaint) {
    for (;;) {
        value = read_double() / unit;
        if (input_ended()) return false;
        if (value >= low && value <= high) return true;
        std::cout << complaint;
    }
}

int run_shots() {
    for (;;) {
        // Voltages are read as they are (a division by 1.0 is exact); positions in cm become m.
        std::cout << "Beam accelerating voltage in V: ";
        if (!read_in_range(Vinit, 1.0, 1, 10000, "Invalid entry.  Voltage must be between 1 and 10000: ")) {
            return 0;
        }
        std::cout << "x-coordinate of the electron beam in cm: ";
        if (!read_in_range(xinit, 100.0, -0.2, 0.2,
                           "Invalid entry.  x-coordinate must be between -20 and 20: ")) {
            return 0;
        }
        std::cout << "y-coordinate of the electron beam in cm: ";
        if (!read_in_range(yinit, 100.0, -0.2, 0.2,
                           "Invalid entry.  y-coordinate must be between -20 and 20: ")) {
            return 0;
        }

        beam = Vector3d(xinit, yinit, 0);
        intended_beam(beam, Vinit);
        beam = error_in_beam(beam, 0.0005);
        launch_beam(beam, Vinit);
    }
}
