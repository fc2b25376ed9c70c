// The slowest beamshot shot of the benchmarks (aimed 3e-5 m beside the line through the charge, at 3000 V),
// timed with the same code natively and in the browser: prints the milliseconds of each of N shots.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>

#include "charge.h"

namespace {

// Discards the outcome line the solver prints.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

}  // namespace

int main(int argc, char** argv) {
    const int shots = argc > 1 ? std::atoi(argv[1]) : 5;
    NullBuffer discard;
    std::streambuf* old = std::cout.rdbuf(&discard);
    for (int i = 0; i < shots; ++i) {
        const auto start = std::chrono::steady_clock::now();
        parse_and_solve(r_p.x + 3e-5, r_p.y, 3000.0, 2000000);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("%.3f\n", took.count());
    }
    std::cout.rdbuf(old);
    return 0;
}
