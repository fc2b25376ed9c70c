// The exact path of an electron past the charge, for checking the solver: a repulsive Coulomb orbit is one
// branch of a hyperbola, fixed by the start state's angular momentum and Laplace-Runge-Lenz vector. All of it
// is computed in long double from the start state, independently of the solver's step rule.
#ifndef BEAMSHOT_TESTS_EXACT_ORBIT_H
#define BEAMSHOT_TESTS_EXACT_ORBIT_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "3D_vector.h"
#include "charge.h"

namespace exact_orbit {

using real = long double;

struct Vec {
    real x, y, z;
};

inline Vec vec(const Vector3d& v) { return {v.x, v.y, v.z}; }
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, real s) { return {a.x * s, a.y * s, a.z * s}; }
inline real dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline real length(Vec a) { return std::sqrt(dot(a, a)); }

// Strength K of the repulsion: the field is a = K R / |R|^3 (m^3/s^2), from the same physical constants.
// Read at each use: a test may set another charge.
inline real strength() {
    return real(COULOMB_CONSTANT) * -real(q_p) * real(ELEMENTARY_CHARGE) / real(ELECTRON_MASS);
}

// The start speed of an electron accelerated through voltage, as the gun gives it.
using ::start_speed;

// The orbit in its plane: distance from the charge rho(theta) = p / (e cos(theta) - 1), with theta measured
// from the Laplace-Runge-Lenz direction e1 towards e2 = (L/|L|) x e1, the way the electron moves.
struct Orbit {
    Vec charge;        // absolute position of the charge (m)
    real p;            // semi-latus rectum L^2 / K (m)
    real e;            // eccentricity |A| / K, above 1
    Vec e1, e2;        // orthonormal basis of the orbit plane
    real theta_start;  // orbit angle of the start point
    real theta_limit;  // asymptote angle acos(1/e): theta stays below it

    real rho(real theta) const { return p / (e * std::cos(theta) - 1); }
    Vec at(real theta) const { return charge + (e1 * std::cos(theta) + e2 * std::sin(theta)) * rho(theta); }
};

// The orbit through an absolute start position and velocity; false for a shot straight at the charge
// (no angular momentum), which is turned back on its own line.
inline bool orbit_of(const Vector3d& position, const Vector3d& velocity, Orbit& orbit) {
    const Vec charge = vec(r_p);
    const Vec R = vec(position) - charge;
    const Vec V = vec(velocity);
    const Vec L = cross(R, V);
    const real l = length(L);
    if (l == 0) {
        return false;
    }
    // Laplace-Runge-Lenz vector of the repulsive problem: A = V x L + K R/|R|, conserved along the path.
    const Vec A = cross(V, L) + R * (strength() / length(R));
    const real a = length(A);
    orbit.charge = charge;
    orbit.p = l * l / strength();
    orbit.e = a / strength();
    orbit.e1 = A * (1 / a);
    orbit.e2 = cross(L * (1 / l), orbit.e1);
    orbit.theta_start = std::atan2(dot(R, orbit.e2), dot(R, orbit.e1));
    orbit.theta_limit = std::acos(1 / orbit.e);
    return true;
}

struct Crossing {
    bool crosses;  // the path reaches the screen plane z = 0
    real x, y;     // where it first does (m)
};

// First crossing of z = 0 after the start. On the orbit, z(theta) = 0 is
//   (c_z e + p e1_z) cos(theta) + p e2_z sin(theta) = c_z   (c the charge's position),
// solved in closed form and then refined by Newton steps on z(theta) itself.
inline Crossing first_crossing(const Vector3d& position, const Vector3d& velocity) {
    Orbit o;
    if (!orbit_of(position, velocity, o)) {
        return {false, 0, 0};
    }
    const real pi = std::acos(real(-1));
    const real a = o.charge.z * o.e + o.p * o.e1.z;
    const real b = o.p * o.e2.z;
    const real amplitude = std::hypot(a, b);
    if (std::fabs(o.charge.z) > amplitude) {
        return {false, 0, 0};
    }
    const real phase = std::atan2(b, a);
    const real half = std::acos(o.charge.z / amplitude);
    std::vector<real> candidates;
    for (int turn = -2; turn <= 2; ++turn) {
        for (real theta : {phase - half + 2 * pi * turn, phase + half + 2 * pi * turn}) {
            if (theta > o.theta_start && theta < o.theta_limit) {
                candidates.push_back(theta);
            }
        }
    }
    if (candidates.empty()) {
        return {false, 0, 0};
    }
    real theta = *std::min_element(candidates.begin(), candidates.end());
    for (int i = 0; i < 4; ++i) {
        const real c = std::cos(theta), s = std::sin(theta);
        const real d = o.e * c - 1;
        const real rho = o.p / d;
        const real drho = o.p * o.e * s / (d * d);
        const real z = o.charge.z + rho * (c * o.e1.z + s * o.e2.z);
        const real dz = drho * (c * o.e1.z + s * o.e2.z) + rho * (c * o.e2.z - s * o.e1.z);
        theta -= z / dz;
    }
    const Vec point = o.at(theta);
    return {true, point.x, point.y};
}

inline bool on_detector(real x, real y) { return x >= -0.2 && x <= 0.2 && y >= -0.2 && y <= 0.2; }

// One shot without aiming error, as the solver traces it and as the exact orbit runs.
struct Shot {
    Crossing exact;
    PathEnd traced;
    bool exact_hit;
    bool traced_hit;
    double difference;       // distance in the screen plane between traced and exact crossing (m)
    double overshoot_bound;  // how far past the crossing the reported point may lie (m), see compare_shot
    double back_projected;   // the same distance after moving the traced point back to z = 0 along its
                             // velocity: what remains is integration error (m)
};

inline Shot compare_shot(double x, double y, double voltage) {
    const Vector3d start(x, y, -10.0), velocity(0, 0, start_speed(voltage));
    Shot shot{first_crossing(start, velocity), trace(start, velocity, 2000000), false, false, 0, 0, 0};
    shot.exact_hit = shot.exact.crosses && on_detector(shot.exact.x, shot.exact.y);
    const Vector3d& P = shot.traced.position;
    const Vector3d& V = shot.traced.velocity;
    shot.traced_hit = shot.traced.outcome == PATH_CROSSED && on_detector(P.x, P.y);
    if (!shot.exact.crosses || shot.traced.outcome != PATH_CROSSED) {
        return shot;
    }
    shot.difference = static_cast<double>(std::hypot(P.x - shot.exact.x, P.y - shot.exact.y));
    // The reported point is the first one past the screen: it lies up to one step beyond the crossing,
    // sideways by at most (sideways speed) x (step length). The step length 100 m/s / |a| is taken at the
    // reported point; over one step the distance to the charge changes by |V| h, so the last step was at
    // most (1 + |V| h / r)^2 as long; the sideways speed changed by about 100 m/s within it (twice that
    // allowed).
    const Vector3d R = P - r_p;
    const double h = 100.0 / get_acc(R).magnitude();
    const double reach = V.magnitude() * h / R.magnitude();
    const double last_step = h * (1 + reach) * (1 + reach);
    shot.overshoot_bound = (std::hypot(V.x, V.y) + 200.0) * last_step;
    const double back = P.z / V.z;
    shot.back_projected =
        static_cast<double>(std::hypot(P.x - V.x * back - shot.exact.x, P.y - V.y * back - shot.exact.y));
    return shot;
}

}  // namespace exact_orbit

#endif
