// How accurate the readings are, over the full grids: prints tables, asserts nothing.
//
// beamshot: every aim on the 2.5 cm grid over -20..20 cm in x and y at each decade of voltage from 1 V to
// 10 kV, and aims close to the line through the charge, traced by the solver without aiming error and
// compared with the exact crossing of the screen by the Coulomb hyperbola.
//
// springbox: noise-free motor force readings of a few sequences against a fine classical Runge-Kutta
// integration of the same equations, and how late a collision is reported.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../beamshot/tests/exact_orbit.h"
#include "../springbox/tests/fine_integration.h"
#include "../springbox/main.h"

namespace {

using exact_orbit::Shot;

const double VOLTAGES[] = {1, 10, 100, 1000, 10000};

double quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

struct Summary {
    std::vector<double> differences;  // m, shots that cross in both
    int shots = 0, crossed = 0, exact_only = 0, traced_only = 0, hits = 0, disagree = 0, beyond_bound = 0;
    double worst = 0, worst_x = 0, worst_y = 0, worst_voltage = 0, worst_bound = 0, worst_back = 0;
    long long worst_steps = 0;
    double worst_back_projected = 0;  // largest remaining integration error
    double worst_excess = 0;       // largest difference minus overshoot bound

    void add(const Shot& s, double x, double y, double voltage) {
        ++shots;
        const bool traced_crosses = s.traced.outcome == PATH_CROSSED;
        hits += s.traced_hit;
        disagree += s.traced_hit != s.exact_hit;
        exact_only += s.exact.crosses && !traced_crosses;
        traced_only += traced_crosses && !s.exact.crosses;
        if (!(s.exact.crosses && traced_crosses)) {
            return;
        }
        ++crossed;
        differences.push_back(s.difference);
        worst_back_projected = std::max(worst_back_projected, s.back_projected);
        worst_excess = std::max(worst_excess, s.difference - s.overshoot_bound);
        if (s.difference > worst) {
            worst = s.difference;
            worst_x = x;
            worst_y = y;
            worst_voltage = voltage;
            worst_bound = s.overshoot_bound;
            worst_back = s.back_projected;
            worst_steps = s.traced.steps;
        }
    }
};

void print_summary(const char* title, const Summary& s) {
    std::printf("%s: %d shots, %d cross the screen in both, %d hits\n", title, s.shots, s.crossed, s.hits);
    std::printf("  difference reported - exact (um): median %.4f, 95th percentile %.4f, worst %.4f\n",
                1e6 * quantile(s.differences, 0.5), 1e6 * quantile(s.differences, 0.95), 1e6 * s.worst);
    std::printf("  worst at aim (%.4f, %.4f) cm, %g V: overshoot bound %.4f um, after moving back to the screen "
                "%.6f um, %lld steps\n",
                100 * s.worst_x, 100 * s.worst_y, s.worst_voltage, 1e6 * s.worst_bound, 1e6 * s.worst_back,
                s.worst_steps);
    std::printf("  largest integration error (moved back to the screen) %.6f um; largest excess over the "
                "overshoot bound %.6f um\n",
                1e6 * s.worst_back_projected, 1e6 * s.worst_excess);
    std::printf("  crossing in one only: exact %d, solver %d; hit in one and miss in the other: %d\n\n",
                s.exact_only, s.traced_only, s.disagree);
}

void beam_grid() {
    Summary all, all_hits;
    for (double voltage : VOLTAGES) {
        Summary one;
        std::printf("beamshot, %g V: difference reported - exact in um per aim (rows y, columns x, cm);\n"
                    "  '.' no crossing in both, 'x' crossing in one only\n        ",
                    voltage);
        for (int i = -8; i <= 8; ++i) {
            std::printf("%8.1f", 2.5 * i);
        }
        std::printf("\n");
        for (int j = 8; j >= -8; --j) {
            std::printf("%8.1f", 2.5 * j);
            for (int i = -8; i <= 8; ++i) {
                const double x = 0.025 * i, y = 0.025 * j;
                const Shot s = exact_orbit::compare_shot(x, y, voltage);
                one.add(s, x, y, voltage);
                all.add(s, x, y, voltage);
                if (s.traced_hit || s.exact_hit) {
                    all_hits.add(s, x, y, voltage);
                }
                const bool traced = s.traced.outcome == PATH_CROSSED;
                if (s.exact.crosses && traced) {
                    std::printf("%8.3f", 1e6 * s.difference);
                } else {
                    std::printf("%8s", s.exact.crosses || traced ? "x" : ".");
                }
            }
            std::printf("\n");
        }
        std::printf("\n");
        print_summary(("beamshot grid, " + std::to_string(static_cast<int>(voltage)) + " V").c_str(), one);
    }
    print_summary("beamshot grid, all voltages", all);
    print_summary("beamshot grid, all voltages, hits only (the readings)", all_hits);
}

void beam_near_line() {
    // Aims at these distances from the line through the charge parallel to the beam, in eight directions.
    const double OFFSETS[] = {3e-5, 1e-4, 3e-4, 1e-3, 3e-3, 1e-2};
    Summary all;
    std::printf("beamshot, aims close to the charge line: worst difference in um per offset and voltage\n");
    std::printf("%12s", "offset mm");
    for (double voltage : VOLTAGES) {
        std::printf("%12g V", voltage);
    }
    std::printf("\n");
    for (double offset : OFFSETS) {
        std::printf("%12.2f", 1e3 * offset);
        for (double voltage : VOLTAGES) {
            Summary cell;
            for (int k = 0; k < 8; ++k) {
                const double angle = k * 3.14159265358979 / 4;
                const double x = r_p.x + offset * std::cos(angle), y = r_p.y + offset * std::sin(angle);
                const Shot s = exact_orbit::compare_shot(x, y, voltage);
                cell.add(s, x, y, voltage);
                all.add(s, x, y, voltage);
            }
            if (cell.crossed == 0) {
                std::printf("%14s", "turned back");
            } else {
                std::printf("%8.3f (%d/8)", 1e6 * cell.worst, cell.crossed);
            }
        }
        std::printf("\n");
    }
    std::printf("\n");
    print_summary("beamshot, aims close to the charge line", all);
}

void springbox_runs() {
    using fine_integration::Step;
    const double SENSOR_NOISE = 0.005;  // N
    const struct {
        const char* name;
        std::vector<Step> sequence;
    } runs[] = {
        {"jolt: 0.2 s at +2, 0.2 s at -2, 2 s at rest", {{200, 2}, {200, -2}, {2000, 0}}},
        {"strong jolt: 0.1 s at +10, 0.1 s at -10, 2 s at rest", {{100, 10}, {100, -10}, {2000, 0}}},
        {"long free oscillation: 0.05 s at +20, 0.05 s at -20, 60 s at rest", {{50, 20}, {50, -20}, {60000, 0}}},
        {"slow ride: 1 s at +0.5, 1 s at -0.5, 1 s at rest", {{1000, 0.5}, {1000, -0.5}, {1000, 0}}},
        {"strong push up: +30 until a collision", {{2000, 30}}},
        {"strong push down: -30 until a collision", {{2000, -30}}},
        {"push up: +10 until a collision", {{2000, 10}}},
        {"push down: -10 until a collision", {{2000, -10}}},
        {"gentle push up: +1 until a collision", {{3000, 1}}},
        {"gentle push down: -1 until a collision", {{3000, -1}}},
    };
    std::printf("springbox: noise-free motor force, program (Heun, 0.1 ms) against RK4 at 0.01 ms\n");
    double worst = 0;
    double latest = -1, earliest = 1;
    for (const auto& run : runs) {
        const fine_integration::Comparison c = fine_integration::compare_run(initialize(), run.sequence);
        worst = std::max(worst, c.largest_difference);
        std::printf("  %s\n    %d readings, largest difference %.3g N (%.2g of the sensor noise) at %.3f s\n",
                    run.name, c.readings, c.largest_difference, c.largest_difference / SENSOR_NOISE, c.at_time);
        if (c.status != STATUS_OK || c.fine_status != STATUS_OK) {
            const double late = c.reported_time - c.crossing_time;
            latest = std::max(latest, late);
            earliest = std::min(earliest, late);
            std::printf("    collision: program status %d at %.4f s, fine status %d crossing at %.7f s: "
                        "reported %.2f us late\n",
                        c.status, c.reported_time, c.fine_status, c.crossing_time, 1e6 * late);
        }
    }
    std::printf("  largest force difference %.3g N = %.2g of the sensor noise; collisions reported %.2f to %.2f us "
                "after the fine solution's crossing\n",
                worst, worst / SENSOR_NOISE, 1e6 * earliest, 1e6 * latest);
}

}  // namespace

int main() {
    springbox_runs();
    beam_grid();
    beam_near_line();
    return 0;
}
