// The web entries' reading of a class kit's apparatus from the program's arguments.
#ifndef WEB_ENTRIES_ARGUMENTS_H
#define WEB_ENTRIES_ARGUMENTS_H

#include <cstdlib>

// True when the program has exactly N arguments and each whole argument reads as a number (as strtod
// reads it); the numbers are then in values, in order.
template <int N>
bool argument_numbers(int argc, char** argv, double (&values)[N]) {
    if (argc != N + 1) return false;
    for (int i = 0; i < N; ++i) {
        char* end = nullptr;
        values[i] = std::strtod(argv[i + 1], &end);
        if (end == argv[i + 1] || *end != '\0') return false;
    }
    return true;
}

#endif
