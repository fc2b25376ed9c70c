// springbox's main: runs the experiment cycles.
#include "main.h"

int main() { return run_experiments(); }
