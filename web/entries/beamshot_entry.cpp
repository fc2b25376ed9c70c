// beamshot's entry in the web edition and in the class kit's native test build: without arguments the
// built-in apparatus; with a class kit's apparatus as four numbers, the charge's x, y and z (m) and its
// charge (C), which replace the built-in ones before the first shot (set_charge_from_arguments).
#include <cstdio>

#include "arguments.h"
#include "main.h"

int main(int argc, char** argv) {
    double v[4];
    if (argument_numbers(argc, argv, v)) {
        set_charge_from_arguments(v);
        return run_shots();
    }
    if (argc != 1) {
        std::fputs("usage: beamshot [CHARGE_X_M CHARGE_Y_M CHARGE_Z_M CHARGE_C]\n", stderr);
        return 2;
    }
    return run_shots();
}
