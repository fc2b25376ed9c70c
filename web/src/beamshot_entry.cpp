// beamshot's entry in the web edition and in the class kit's native test build: without arguments the
// built-in apparatus; with a class kit's apparatus as four numbers, the charge's x, y and z (m) and its
// charge (C), which replace the built-in ones before the first shot.
#include <cstdio>
#include <cstdlib>

#include "charge.h"
#include "main.h"

namespace {

// The whole word as a number (as strtod reads it), or false.
bool number(const char* word, double& value) {
    char* end = nullptr;
    value = std::strtod(word, &end);
    return end != word && *end == '\0';
}

// Sets the charge from the four arguments; false if they are not four numbers.
bool take_apparatus(int argc, char** argv) {
    double x, y, z, charge;
    if (argc != 5 || !number(argv[1], x) || !number(argv[2], y) || !number(argv[3], z) || !number(argv[4], charge)) {
        return false;
    }
    r_p = Vector3d(x, y, z);
    q_p = charge;
    return true;
}

}  // namespace

// run_shots is called in one place only, so that link-time optimisation inlines it into main as in the
// console program's entry (the web build's Asyncify list counts on that).
int main(int argc, char** argv) {
    if (argc != 1 && !take_apparatus(argc, argv)) {
        std::fputs("usage: beamshot [CHARGE_X_M CHARGE_Y_M CHARGE_Z_M CHARGE_C]\n", stderr);
        return 2;
    }
    return run_shots();
}
