#include "charge.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iomanip>
#include <iostream>

Vector3d r_p(0.05435205, -0.0259338, -0.1150416);

Vector3d get_acc(Vector3d R) {
    // Coulomb force of the charge on the electron, divided by the electron mass.
    double r2 = R.square();
    Vector3d a = R * (-8987551792.3);
    a = a * (-8.62193e-11);
    a = a * 1.60217662e-19;
    a = a / r2;
    a = a / std::sqrt(r2);
    a = a / 9.10938356e-31;
    return a;
}

void announce(std::string outcome, double x, double y) {
    if (outcome == "MISS") {
        std::cout << "Electron not detected..." << std::endl;
    } else if (outcome == "HIT") {
        // From the first hit on, every number is printed with one decimal.
        std::cout << std::fixed << std::setprecision(1);
        std::cout << "Electron detected at (x, y) = (" << 100.0 * x << "cm, " << 100.0 * y << "cm)"
                  << std::endl;
    }
    std::cout << "------------------------------------------------" << std::endl;
}

void solver_step(Vector3d& R, Vector3d& V) {
    Vector3d A = get_acc(R);
    // Each step changes the speed by about 100 m/s.
    double h = 100.0 / A.magnitude();
    Vector3d A2 = get_acc(R + V * h);
    Vector3d Abar = (A + A2) / 2.0;
    R = R + (V * h + ((Abar * h) * h) / 2.0);
    V = V + Abar * h;
}

PathEnd trace(Vector3d position, Vector3d velocity, int budget) {
    Vector3d R = position - r_p;  // relative to the charge
    Vector3d P = position;
    Vector3d V = velocity;
    const long long max_steps = 2LL * budget;
    for (long long i = 0;; ++i) {
        if (i >= max_steps) {
            return PathEnd{PATH_BUDGET, P, V, i};
        }
        if (P.magnitude() > 1000) {
            return PathEnd{PATH_ESCAPED, P, V, i};
        }
        solver_step(R, V);
        P = R + r_p;
        if (P.z > 0) {
            return PathEnd{PATH_CROSSED, P, V, i + 1};
        }
    }
}

void solve(Vector3d position, Vector3d velocity, int budget) {
    const PathEnd end = trace(position, velocity, budget);
    const Vector3d& P = end.position;
    if (end.outcome == PATH_CROSSED && P.x >= -0.2 && P.x <= 0.2 && P.y >= -0.2 && P.y <= 0.2) {
        announce("HIT", P.x, P.y);
    } else {
        announce("MISS", 0, 0);
    }
}

void parse_and_solve(double x, double y, double voltage, int budget) {
    double speed = std::pow(((2.0 * voltage) * 1.60217662e-19) / 9.10938356e-31, 0.5);
    solve(Vector3d(x, y, -10.0), Vector3d(0, 0, speed), budget);
}

void launch_beam(Vector3d beam, double voltage) {
    parse_and_solve(beam.x, beam.y, voltage, 2000000);
}

namespace {
std::size_t number_end(const std::string& s, std::size_t start);
}

// Reads the word as the standard float extraction (no whitespace skipped) does in the "C" locale
// with the GNU C++ library, whichever C++ library the program is built with: the number text must
// make up the whole word, strtof must take all of it, and a value beyond single precision fails.
// A value too small for single precision is taken.
bool isFloat(std::string s) {
    if (s.empty() || number_end(s, 0) != s.size()) {
        return false;
    }
    char* end = nullptr;
    const float value = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(value);
}

void intended_beam(Vector3d beam, double voltage) {
    std::cout << "Electron beam fired with parameters (x, y, V) = (" << 100.0 * beam.x << "cm, "
              << 100.0 * beam.y << "cm, " << voltage << "V)" << std::endl;
}

namespace {

// End of the number text that starts at `start`, as the stream extraction of a floating-point number
// collects it in the "C" locale: an optional sign, decimal digits with at most one decimal point, then
// an exponent mark 'e' or 'E' with an optional sign and digits. No digit grouping, hexadecimal, infinity
// or not-a-number. The text up to the end may still be no number ("-", ".", "1e"); strtod tells.
std::size_t number_end(const std::string& s, std::size_t start) {
    auto digit_at = [&s](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    auto sign_at = [&s](std::size_t k) { return k < s.size() && (s[k] == '+' || s[k] == '-'); };
    std::size_t i = start;
    if (sign_at(i)) {
        ++i;
    }
    bool point_seen = false;
    for (; i < s.size() && (digit_at(i) || (s[i] == '.' && !point_seen)); ++i) {
        point_seen = point_seen || s[i] == '.';
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (sign_at(i)) {
            ++i;
        }
        while (digit_at(i)) {
            ++i;
        }
    }
    return i;
}

}  // namespace
