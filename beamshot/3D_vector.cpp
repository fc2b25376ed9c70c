#include "3D_vector.h"

#include <cassert>
#include <cmath>
#include <iostream>

Vector3d::Vector3d() : x(1.0), y(0.0), z(0.0) {}

Vector3d::Vector3d(double x, double y, double z) : x(x), y(y), z(z) {}

Vector3d::Vector3d(const Vector3d& other) : x(other.x), y(other.y), z(other.z) {}

Vector3d& Vector3d::operator=(const Vector3d& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

Vector3d Vector3d::operator+(const Vector3d& other) const {
    return Vector3d(x + other.x, y + other.y, z + other.z);
}

Vector3d Vector3d::operator-(const Vector3d& other) const {
    return Vector3d(x - other.x, y - other.y, z - other.z);
}

Vector3d Vector3d::operator*(double value) const {
    return Vector3d(x * value, y * value, z * value);
}

Vector3d Vector3d::operator/(double value) const {
    assert(value!=0);
    return Vector3d(x / value, y / value, z / value);
}

Vector3d& Vector3d::operator+=(const Vector3d& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

Vector3d& Vector3d::operator-=(const Vector3d& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

Vector3d& Vector3d::operator*=(double value) {
    x *= value;
    y *= value;
    z *= value;
    return *this;
}

Vector3d& Vector3d::operator/=(double value) {
    assert(value!=0);
    x /= value;
    y /= value;
    z /= value;
    return *this;
}

double Vector3d::dot_product(const Vector3d& other) const {
    return (x * other.x + y * other.y) + z * other.z;
}

Vector3d Vector3d::cross_product(const Vector3d& other) const {
    return Vector3d(y * other.z - z * other.y,
                    z * other.x - x * other.z,
                    x * other.y - y * other.x);
}

double Vector3d::square() const {
    return (x * x + y * y) + z * z;
}

double Vector3d::magnitude() const {
    return std::sqrt(square());
}

Vector3d Vector3d::norm() {
    assert(magnitude()!=0);
    *this /= magnitude();
    return *this;
}

double Vector3d::distance(const Vector3d& other) const {
    return (*this - other).magnitude();
}

double Vector3d::get_x() const { return x; }
double Vector3d::get_y() const { return y; }
double Vector3d::get_z() const { return z; }

void Vector3d::disp() const {
    std::cout << x << " " << y << " " << z << std::endl;
}
