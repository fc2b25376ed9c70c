// beamshot's entry in the web edition and in the class kit's native test build: without arguments the
// built-in apparatus; with a class kit's apparatus as four numbers, the charge's x, y and z (m) and its
// charge (C), which replace the built-in ones before the first shot (set_charge_from_arguments).
#include <cstdio>
#include <cstdlib>

#include "main.h"

namespace {

// The whole word as a number (as strtod reads it), or false.
bool number(const char* word, double& value) {
    char* end = nullptr;
    value = std::strtod(word, &end);
    return end != word && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5) {
        double v[4];
        bool numbers = true;
        for (int i = 0; i < 4; ++i) numbers = numbers && number(argv[i + 1], v[i]);
        if (numbers) {
            set_charge_from_arguments(v);
            return run_shots();
        }
    }
    if (argc != 1) {
        std::fputs("usage: beamshot [CHARGE_X_M CHARGE_Y_M CHARGE_Z_M CHARGE_C]\n", stderr);
        return 2;
    }
    return run_shots();
}
