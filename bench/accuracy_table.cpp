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

// Differences between the reported and the exact crossing over a set of shots.
struct Summary {
    std::vector<double> differences;  // m, shots that cross the screen in both
    int shots = 0, crossed = 0, hits = 0, exact_only = 0, traced_only = 0, disagree = 0;
    Shot worst{};
    double worst_x = 0, worst_y = 0, worst_voltage = 0;
    double largest_back_projected = 0;  // m, integration error left after moving back to the screen
    double largest_excess = -1;         // m, difference minus overshoot bound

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
        differences.push_back(s.difference);
        largest_back_projected = std::max(largest_back_projected, s.back_projected);
        largest_excess = std::max(largest_excess, s.difference - s.overshoot_bound);
        if (crossed++ == 0 || s.difference > worst.difference) {
            worst = s;
            worst_x = x;
            worst_y = y;
            worst_voltage = voltage;
        }
    }
};

void print_summary(const std::string& title, const Summary& s) {
    std::printf("%s: %d shots, %d cross the screen in both, %d hits\n", title.c_str(), s.shots, s.crossed,
                s.hits);
    std::printf("  crossing in one only: exact %d, solver %d; a hit for one and a miss for the other: %d\n",
                s.exact_only, s.traced_only, s.disagree);
    if (s.crossed == 0) {
        std::printf("\n");
        return;
    }
    std::printf("  reported - exact (um): median %.3f, 95th percentile %.3f, worst %.3f\n",
                1e6 * quantile(s.differences, 0.5), 1e6 * quantile(s.differences, 0.95), 1e6 * s.worst.difference);
    const Vector3d& V = s.worst.traced.velocity;
    std::printf("  worst: aim (%.4f, %.4f) cm at %g V, exact crossing (%.4f, %.4f) cm, %lld steps, sideways "
                "speed %.3g m/s = %.3g of the speed,\n    overshoot bound v_perp h %.3f um, left after moving "
                "the reported point back to the screen %.4f um\n",
                100 * s.worst_x, 100 * s.worst_y, s.worst_voltage, 100 * static_cast<double>(s.worst.exact.x),
                100 * static_cast<double>(s.worst.exact.y), s.worst.traced.steps, std::hypot(V.x, V.y),
                std::hypot(V.x, V.y) / V.magnitude(), 1e6 * s.worst.overshoot_bound, 1e6 * s.worst.back_projected);
    std::printf("  largest integration error (left after moving back) %.4f um; largest excess of the difference "
                "over the overshoot bound %.4f um\n\n",
                1e6 * s.largest_back_projected, 1e6 * s.largest_excess);
}

void beam_grid() {
    Summary all, all_hits;
    for (double voltage : VOLTAGES) {
        Summary one, one_hits;
        std::printf("beamshot, %g V: reported - exact crossing in um per aim (rows y, columns x, in cm); "
                    "'.' crosses in neither, 'x' in one only, '*' marks a miss\n        ",
                    voltage);
        for (int i = -8; i <= 8; ++i) {
            std::printf("%9.1f", 2.5 * i);
        }
        std::printf("\n");
        for (int j = 8; j >= -8; --j) {
            std::printf("%8.1f", 2.5 * j);
            for (int i = -8; i <= 8; ++i) {
                const double x = 0.025 * i, y = 0.025 * j;
                const Shot s = exact_orbit::compare_shot(x, y, voltage);
                for (Summary* summary : {&one, &all}) {
                    summary->add(s, x, y, voltage);
                }
                if (s.traced_hit || s.exact_hit) {
                    for (Summary* summary : {&one_hits, &all_hits}) {
                        summary->add(s, x, y, voltage);
                    }
                }
                const bool traced = s.traced.outcome == PATH_CROSSED;
                if (s.exact.crosses && traced) {
                    std::printf("%8.3f%c", 1e6 * s.difference, s.traced_hit ? ' ' : '*');
                } else {
                    std::printf("%9s", s.exact.crosses || traced ? "x" : ".");
                }
            }
            std::printf("\n");
        }
        std::printf("\n");
        const std::string name = "beamshot grid, " + std::to_string(static_cast<int>(voltage)) + " V";
        print_summary(name + ", all shots", one);
        print_summary(name + ", hits", one_hits);
    }
    print_summary("beamshot grid, all voltages, all shots", all);
    print_summary("beamshot grid, all voltages, hits (the readings a student gets)", all_hits);
}

void beam_near_line() {
    // Aims beside the line through the charge parallel to the beam, ten distances per decade from 0.03 mm
    // to 30 mm, in four directions each.
    Summary all, all_hits;
    std::printf("beamshot, aims close to the charge line, four directions each: worst reported - exact of the "
                "hits in um (hits of 4)\n%12s",
                "offset mm");
    for (double voltage : VOLTAGES) {
        std::printf("%14g V", voltage);
    }
    std::printf("\n");
    for (int i = 0; i <= 30; ++i) {
        const double offset = 3e-5 * std::pow(10.0, i / 10.0);
        std::printf("%12.3f", 1e3 * offset);
        for (double voltage : VOLTAGES) {
            Summary cell;
            for (int k = 0; k < 4; ++k) {
                const double angle = 0.3 + k * std::acos(-1.0) / 2;
                const double x = r_p.x + offset * std::cos(angle), y = r_p.y + offset * std::sin(angle);
                const Shot s = exact_orbit::compare_shot(x, y, voltage);
                all.add(s, x, y, voltage);
                if (s.traced_hit || s.exact_hit) {
                    cell.add(s, x, y, voltage);
                    all_hits.add(s, x, y, voltage);
                }
            }
            if (cell.crossed == 0) {
                std::printf("%16s", "no hit");
            } else {
                std::printf("%10.3f (%d/4)", 1e6 * cell.worst.difference, cell.hits);
            }
        }
        std::printf("\n");
    }
    std::printf("\n");
    print_summary("beamshot, aims close to the charge line, all shots", all);
    print_summary("beamshot, aims close to the charge line, hits", all_hits);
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
    std::printf("\n");
    beam_grid();
    beam_near_line();
    return 0;
}
