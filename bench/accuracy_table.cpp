// How accurate the readings are, over the full grids: prints tables, asserts nothing.
//
// beamshot: every aim on the 2.5 cm grid over -20..20 cm in x and y at each decade of voltage from 1 V to
// 10 kV, and aims close to the line through the charge, traced by the solver without aiming error and
// compared with the exact crossing of the screen by the Coulomb hyperbola.
//
// Then the worst case over the whole detector: electrons aimed so close to the charge line that they are
// scattered onto the detector's far corner, and the bands along the detector's edges in which the exact
// path hits and the reported point misses, or the other way round.
//
// springbox: noise-free motor force readings of a few sequences against a fine classical Runge-Kutta
// integration of the same equations, and how late a collision is reported.
//
// Arguments choose parts: springbox, grid, line, corner, edges (all of them without arguments).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../beamshot/tests/exact_orbit.h"
#include "../springbox/main.h"
#include "../springbox/tests/fine_integration.h"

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
                1e6 * quantile(s.differences, 0.5), 1e6 * quantile(s.differences, 0.95),
                1e6 * s.worst.difference);
    const Vector3d& V = s.worst.traced.velocity;
    std::printf(
        "  worst: aim (%.4f, %.4f) cm at %g V, exact crossing (%.4f, %.4f) cm, %lld steps, sideways "
        "speed %.3g m/s = %.3g of the speed,\n    overshoot bound v_perp h %.3f um, left after moving "
        "the reported point back to the screen %.4f um\n",
        100 * s.worst_x, 100 * s.worst_y, s.worst_voltage, 100 * static_cast<double>(s.worst.exact.x),
        100 * static_cast<double>(s.worst.exact.y), s.worst.traced.steps, std::hypot(V.x, V.y),
        std::hypot(V.x, V.y) / V.magnitude(), 1e6 * s.worst.overshoot_bound, 1e6 * s.worst.back_projected);
    std::printf(
        "  largest integration error (left after moving back) %.4f um; largest excess of the difference "
        "over the overshoot bound %.4f um\n\n",
        1e6 * s.largest_back_projected, 1e6 * s.largest_excess);
}

void beam_grid() {
    Summary all, all_hits;
    for (double voltage : VOLTAGES) {
        Summary one, one_hits;
        std::printf(
            "beamshot, %g V: reported - exact crossing in um per aim (rows y, columns x, in cm); "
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
    std::printf(
        "beamshot, aims close to the charge line, four directions each: worst reported - exact of the "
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
        {"long free oscillation: 0.05 s at +20, 0.05 s at -20, 60 s at rest",
         {{50, 20}, {50, -20}, {60000, 0}}},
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
                    run.name, c.readings, c.largest_difference, c.largest_difference / SENSOR_NOISE,
                    c.at_time);
        if (c.status != STATUS_OK || c.fine_status != STATUS_OK) {
            const double late = c.reported_time - c.crossing_time;
            latest = std::max(latest, late);
            earliest = std::min(earliest, late);
            std::printf(
                "    collision: program status %d at %.4f s, fine status %d crossing at %.7f s: "
                "reported %.2f us late\n",
                c.status, c.reported_time, c.fine_status, c.crossing_time, 1e6 * late);
        }
    }
    std::printf(
        "  largest force difference %.3g N = %.2g of the sensor noise; collisions reported %.2f to %.2f us "
        "after the fine solution's crossing\n",
        worst, worst / SENSOR_NOISE, 1e6 * earliest, 1e6 * latest);
}

// Aim at distance d (m) from the line through the charge, in direction phi (rad).
struct Aim {
    double x, y;
};
Aim aim_beside_charge(double d, double phi) { return {r_p.x + d * std::cos(phi), r_p.y + d * std::sin(phi)}; }

bool exact_hit(Aim aim, double voltage) {
    const exact_orbit::Crossing c = exact_orbit::first_crossing(
        Vector3d(aim.x, aim.y, -10.0), Vector3d(0, 0, exact_orbit::start_speed(voltage)));
    return c.crosses && exact_orbit::on_detector(c.x, c.y);
}

bool traced_hit(Aim aim, double voltage) {
    const PathEnd end =
        trace(Vector3d(aim.x, aim.y, -10.0), Vector3d(0, 0, exact_orbit::start_speed(voltage)), 2000000);
    return end.outcome == PATH_CROSSED && exact_orbit::on_detector(end.position.x, end.position.y);
}

// Distances d from the charge line, along direction phi, at which the exact path changes between hit and
// miss: 300 aims from 1 um to 63 cm, each change then narrowed by bisection.
std::vector<double> exact_edges(double phi, double voltage) {
    std::vector<double> edges;
    const int n = 300;
    double previous_d = 0;
    bool previous = false;
    for (int i = 0; i <= n; ++i) {
        const double d = 1e-6 * std::pow(10.0, 5.8 * i / n);
        const bool hit = exact_hit(aim_beside_charge(d, phi), voltage);
        if (i > 0 && hit != previous) {
            double low = previous_d, high = d;
            for (int k = 0; k < 80; ++k) {
                const double middle = 0.5 * (low + high);
                (exact_hit(aim_beside_charge(middle, phi), voltage) == previous ? low : high) = middle;
            }
            edges.push_back(0.5 * (low + high));
        }
        previous = hit;
        previous_d = d;
    }
    return edges;
}

void beam_far_corner() {
    // The overshoot grows with the step, which grows with the square of the distance from the charge, and
    // with the sideways speed: it is largest for the electrons scattered onto the corner of the detector
    // farthest from the charge, (-20, 20) cm. In that direction (and up to 2 degrees to either side), the
    // shots just outside the innermost change between miss and hit: scattered through the largest angle that
    // still reaches the detector, they cross it near that corner.
    std::printf(
        "beamshot, aims scattered onto the detector's far corner (-20, 20) cm: reported - exact crossing\n");
    const double pi = std::acos(-1.0);
    const double towards = std::atan2(0.2 - r_p.y, -0.2 - r_p.x);
    for (double voltage : {10000.0, 5000.0, 2000.0, 1000.0, 100.0, 10.0, 1.0}) {
        Summary summary;
        double largest_bound = 0, worst_d = 0;
        for (int i = -10; i <= 10; ++i) {
            const double phi = towards + i * 0.2 * pi / 180;
            const std::vector<double> edges = exact_edges(phi, voltage);
            if (edges.empty()) {
                continue;
            }
            for (int k = 0; k < 12; ++k) {
                const double d = edges.front() * (1 + 0.0005 * k * k);
                const Aim aim = aim_beside_charge(d, phi);
                const Shot s = exact_orbit::compare_shot(aim.x, aim.y, voltage);
                if (!(s.traced_hit || s.exact_hit)) {
                    continue;
                }
                if (s.traced.outcome == PATH_CROSSED && s.exact.crosses) {
                    largest_bound = std::max(largest_bound, s.overshoot_bound);
                    if (summary.crossed == 0 || s.difference > summary.worst.difference) {
                        worst_d = d;
                    }
                }
                summary.add(s, aim.x, aim.y, voltage);
            }
        }
        if (summary.crossed == 0) {
            std::printf("%6g V: no hit\n", voltage);
            continue;
        }
        const Vector3d& V = summary.worst.traced.velocity;
        std::printf(
            "%6g V: %d hits, %d of them a hit for one and a miss for the other; worst %.3f mm at aim (%.17g, "
            "%.17g) m, %.4f mm from the charge line,\n        exact crossing (%.2f, %.2f) cm, %s, deflected "
            "%.0f deg, %lld steps; its bound v_perp h %.3f mm, largest bound %.3f mm, largest excess over "
            "the bound %.4f um\n",
            voltage, summary.crossed, summary.disagree, 1e3 * summary.worst.difference, summary.worst_x,
            summary.worst_y, 1e3 * worst_d, 100 * static_cast<double>(summary.worst.exact.x),
            100 * static_cast<double>(summary.worst.exact.y),
            summary.worst.traced_hit ? "reported as a hit" : "reported as a miss",
            std::acos(V.z / V.magnitude()) * 180 / pi, summary.worst.traced.steps,
            1e3 * summary.worst.overshoot_bound, 1e3 * largest_bound, 1e6 * summary.largest_excess);
        std::fflush(stdout);
    }
    std::printf("\n");
}

void beam_edge_bands() {
    // Along 96 directions from the charge line, every change between hit and miss of the exact path, and the
    // nearest change of the reported point: between the two the exact path and the program disagree.
    std::printf("beamshot, bands along the detector's edges where the exact path and the program disagree\n");
    const double pi = std::acos(-1.0);
    for (double voltage : VOLTAGES) {
        int bands = 0, exact_only = 0, traced_only = 0;
        double narrowest = 1e9, widest = 0, widest_on_screen = 0;
        Aim narrowest_at{}, widest_at{};
        for (int i = 0; i < 96; ++i) {
            const double phi = 2 * pi * (i + 0.5) / 96;
            for (double exact_d : exact_edges(phi, voltage)) {
                // Widen a bracket around the exact change until the reported hit changes within it.
                double low = exact_d, high = exact_d;
                bool found = false;
                for (double w = 1e-9 + 1e-6 * exact_d; !found && w < 0.5 * exact_d; w *= 2) {
                    low = exact_d - w;
                    high = exact_d + w;
                    found = traced_hit(aim_beside_charge(low, phi), voltage) !=
                            traced_hit(aim_beside_charge(high, phi), voltage);
                }
                if (!found) {
                    continue;
                }
                const bool low_hit = traced_hit(aim_beside_charge(low, phi), voltage);
                for (int k = 0; k < 36; ++k) {
                    const double middle = 0.5 * (low + high);
                    (traced_hit(aim_beside_charge(middle, phi), voltage) == low_hit ? low : high) = middle;
                }
                const double traced_d = 0.5 * (low + high);
                const double width = std::fabs(traced_d - exact_d);
                ++bands;
                const Aim inside = aim_beside_charge(0.5 * (exact_d + traced_d), phi);
                const bool e = exact_hit(inside, voltage), t = traced_hit(inside, voltage);
                exact_only += e && !t;
                traced_only += t && !e;
                const Vector3d velocity(0, 0, exact_orbit::start_speed(voltage));
                const Aim a = aim_beside_charge(exact_d, phi), b = aim_beside_charge(traced_d, phi);
                const exact_orbit::Crossing ca =
                    exact_orbit::first_crossing(Vector3d(a.x, a.y, -10), velocity);
                const exact_orbit::Crossing cb =
                    exact_orbit::first_crossing(Vector3d(b.x, b.y, -10), velocity);
                widest_on_screen =
                    std::max(widest_on_screen, static_cast<double>(std::hypot(ca.x - cb.x, ca.y - cb.y)));
                if (width < narrowest) {
                    narrowest = width;
                    narrowest_at = a;
                }
                if (width > widest) {
                    widest = width;
                    widest_at = a;
                }
            }
        }
        if (bands == 0) {
            std::printf("%6g V: no band\n", voltage);
            continue;
        }
        std::printf(
            "%6g V: %d bands (an exact hit reported as a miss in %d, the other way round in %d); in aim "
            "%.2f um (at (%.4f, %.4f) cm) to %.2f um (at (%.4f, %.4f) cm) wide, on the screen up to %.3f "
            "mm\n",
            voltage, bands, exact_only, traced_only, 1e6 * narrowest, 100 * narrowest_at.x,
            100 * narrowest_at.y, 1e6 * widest, 100 * widest_at.x, 100 * widest_at.y, 1e3 * widest_on_screen);
        std::fflush(stdout);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    auto chosen = [argc, argv](const char* part) {
        if (argc < 2) {
            return true;
        }
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], part) == 0) {
                return true;
            }
        }
        return false;
    };
    if (chosen("springbox")) {
        springbox_runs();
        std::printf("\n");
    }
    if (chosen("grid")) {
        beam_grid();
    }
    if (chosen("line")) {
        beam_near_line();
    }
    if (chosen("corner")) {
        beam_far_corner();
    }
    if (chosen("edges")) {
        beam_edge_bands();
    }
    return 0;
}
