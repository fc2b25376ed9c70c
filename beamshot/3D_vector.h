// Vector3d, the three-component vector of doubles, with all its operations.
#ifndef BEAMSHOT_3D_VECTOR_H
#define BEAMSHOT_3D_VECTOR_H

#include <cassert>
#include <cmath>

// A three-component vector of doubles: every position, velocity and acceleration of the beam.
// All arithmetic is defined here, inline, so that the solver's loop compiles to plain arithmetic;
// every component operation is one IEEE double operation, in the order written.
class Vector3d {
public:
    double x;
    double y;
    double z;

    // The default is the unit vector along x, not zero: a vector made without values has a direction,
    // so normalising it or dividing by its magnitude does not meet the division assertion.
    constexpr Vector3d() : x(1.0), y(0.0), z(0.0) {}
    constexpr Vector3d(double x, double y, double z) : x(x), y(y), z(z) {}
    Vector3d(const Vector3d& other) = default;
    Vector3d& operator=(const Vector3d& other) = default;

    constexpr Vector3d operator+(const Vector3d& other) const {
        return Vector3d(x + other.x, y + other.y, z + other.z);
    }
    constexpr Vector3d operator-(const Vector3d& other) const {
        return Vector3d(x - other.x, y - other.y, z - other.z);
    }
    constexpr Vector3d operator*(double value) const { return Vector3d(x * value, y * value, z * value); }
    Vector3d operator/(double value) const {
        // An assertion's text is part of the message the program stops with: kept as written.
        // clang-format off
        assert(value!=0);
        // clang-format on
        return Vector3d(x / value, y / value, z / value);
    }
    Vector3d& operator+=(const Vector3d& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    Vector3d& operator-=(const Vector3d& other) {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }
    Vector3d& operator*=(double value) {
        x *= value;
        y *= value;
        z *= value;
        return *this;
    }
    Vector3d& operator/=(double value) {
        // clang-format off
        assert(value!=0);
        // clang-format on
        x /= value;
        y /= value;
        z /= value;
        return *this;
    }

    constexpr double dot_product(const Vector3d& other) const {
        return (x * other.x + y * other.y) + z * other.z;
    }
    constexpr Vector3d cross_product(const Vector3d& other) const {
        return Vector3d(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    }
    constexpr double square() const { return (x * x + y * y) + z * z; }
    double magnitude() const { return std::sqrt(square()); }
    // Normalises this vector in place and returns a copy.
    Vector3d norm() {
        // clang-format off
        assert(magnitude()!=0);
        // clang-format on
        *this /= magnitude();
        return *this;
    }
    double distance(const Vector3d& other) const { return (*this - other).magnitude(); }

    constexpr double get_x() const { return x; }
    constexpr double get_y() const { return y; }
    constexpr double get_z() const { return z; }

    void disp() const;
};

#endif
