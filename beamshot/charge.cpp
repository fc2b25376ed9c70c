// The hidden charge and the beam's path through its field: the solver, the shot and its announcement, the number test.
#include "charge.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "number_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Vector3d r_p(0.05435205, -0.0259338, -0.1150416);
double q_p = FIXED_CHARGE;

namespace {

#if defined(__SSE2__)

// A vector with x and y in the two lanes of one SSE2 register and z beside it. Each lane performs the
// very IEEE operation that Vector3d performs on that component, so every result is identical; the gain
// is that x and y share one multiplication or division.
struct Lanes {
    __m128d xy;
    double z;
};

using Vec = Lanes;

inline Vec to_vec(const Vector3d& v) { return {_mm_loadu_pd(&v.x), v.z}; }

inline Vector3d from_vec(const Vec& v) {
    Vector3d result;
    _mm_storeu_pd(&result.x, v.xy);
    result.z = v.z;
    return result;
}

inline Lanes operator+(const Lanes& a, const Lanes& b) { return {_mm_add_pd(a.xy, b.xy), a.z + b.z}; }

inline Lanes operator*(const Lanes& a, double value) {
    return {_mm_mul_pd(a.xy, _mm_set1_pd(value)), a.z * value};
}

// Callers make sure that value is not zero, as Vector3d's operator/ asserts.
inline Lanes operator/(const Lanes& a, double value) {
    return {_mm_div_pd(a.xy, _mm_set1_pd(value)), a.z / value};
}

// (x*x + y*y) + z*z, as Vector3d::square adds.
inline double square(const Lanes& a) {
    const __m128d products = _mm_mul_pd(a.xy, a.xy);
    const double xy = _mm_cvtsd_f64(_mm_add_sd(products, _mm_unpackhi_pd(products, products)));
    return xy + a.z * a.z;
}

inline double magnitude(const Vec& v) { return std::sqrt(square(v)); }

#else

// Without SSE2 the solver works on Vector3d itself.
using Vec = Vector3d;
inline Vec to_vec(const Vector3d& v) { return v; }
inline Vector3d from_vec(const Vec& v) { return v; }
inline double square(const Vec& v) { return v.square(); }
inline double magnitude(const Vec& v) { return v.magnitude(); }

#endif

// Coulomb force of the charge on the electron, divided by the electron mass, for R relative to the
// charge.
inline Vec acc(const Vec& R) {
    double r2 = square(R);
#if defined(__SSE2__)
    if (r2 == 0) {
        // At the charge itself: stop through Vector3d's division assertion. Otherwise neither r2 nor its
        // square root is zero, and the constant divisors never are.
        return to_vec(from_vec(R) / r2);
    }
#endif
    Vec a = R * (-COULOMB_CONSTANT);
    a = a * q_p;
    a = a * ELEMENTARY_CHARGE;
    a = a / r2;
    a = a / std::sqrt(r2);
    a = a / ELECTRON_MASS;
    return a;
}

// One step of the integration (Heun's method with the predictor at R + V*h).
inline void step(Vec& R, Vec& V) {
    Vec A = acc(R);
    // Each step changes the speed by about 100 m/s.
    double h = 100.0 / magnitude(A);
    Vec A2 = acc(R + V * h);
    Vec Abar = (A + A2) / 2.0;
    R = R + (V * h + ((Abar * h) * h) / 2.0);
    V = V + Abar * h;
}

}  // namespace

Vector3d get_acc(Vector3d R) { return from_vec(acc(to_vec(R))); }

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
    Vec r = to_vec(R);
    Vec v = to_vec(V);
    step(r, v);
    R = from_vec(r);
    V = from_vec(v);
}

PathEnd trace(Vector3d position, Vector3d velocity, int budget) {
    Vec R = to_vec(position - r_p);  // relative to the charge
    Vec V = to_vec(velocity);
    Vector3d P = position;
    const long long max_steps = 2LL * budget;
    for (long long i = 0;; ++i) {
        if (i >= max_steps) {
            return PathEnd{PATH_BUDGET, P, from_vec(V), i};
        }
        // |P| > 1000 without the square root: sqrt(s) > 1000 holds for exactly the doubles s > 1e6
        // (the double after 1e6 is 1e6 + 2^-33, whose root lies above 1000 + 2^-44, halfway to the
        // next double; 1e6 itself has the root 1000).
        if (P.square() > 1e6) {
            return PathEnd{PATH_ESCAPED, P, from_vec(V), i};
        }
        step(R, V);
        P = from_vec(R) + r_p;
        if (P.z > 0) {
            return PathEnd{PATH_CROSSED, P, from_vec(V), i + 1};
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

double start_speed(double voltage) {
    return std::pow(((2.0 * voltage) * ELEMENTARY_CHARGE) / ELECTRON_MASS, 0.5);
}

void parse_and_solve(double x, double y, double voltage, int budget) {
    solve(Vector3d(x, y, -10.0), Vector3d(0, 0, start_speed(voltage)), budget);
}

void launch_beam(Vector3d beam, double voltage) { parse_and_solve(beam.x, beam.y, voltage, 2000000); }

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
