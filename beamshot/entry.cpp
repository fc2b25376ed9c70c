// beamshot's main: runs the shot loop.
#include "main.h"

int main() { return run_shots(); }
