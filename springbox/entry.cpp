#include "main.h"

int main() {
    return run_experiments();
}
