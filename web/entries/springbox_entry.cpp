// springbox's entry in the web edition and in the class kit's native test build: without arguments the
// built-in apparatus; with a class kit's apparatus as seven numbers, spring 1's constant (N/m) and linear
// (N/m^2) coefficients, spring 2's likewise, and the masses of the box, mass 2 and mass 3 (kg), which
// replace the built-in ones before the first experiment (set_up_from_arguments, which also makes the weights
// that hold the masses at rest from the masses).
#include <cstdio>

#include "arguments.h"
#include "main.h"

int main(int argc, char** argv) {
    double v[7];
    if (argument_numbers(argc, argv, v)) {
        set_up_from_arguments(v);
        return run_experiments();
    }
    if (argc != 1) {
        std::fputs(
            "usage: springbox [SPRING1_K0 SPRING1_K1 SPRING2_K0 SPRING2_K1 BOX_KG MASS2_KG MASS3_KG]\n",
            stderr);
        return 2;
    }
    return run_experiments();
}
