#ifndef BEAMSHOT_3D_VECTOR_H
#define BEAMSHOT_3D_VECTOR_H

// A three-component vector of doubles: every position, velocity and acceleration of the beam.
class Vector3d {
public:
    double x;
    double y;
    double z;

    Vector3d();  // (1, 0, 0)
    Vector3d(double x, double y, double z);
    Vector3d(const Vector3d& other);
    Vector3d& operator=(const Vector3d& other);

    Vector3d operator+(const Vector3d& other) const;
    Vector3d operator-(const Vector3d& other) const;
    Vector3d operator*(double value) const;
    Vector3d operator/(double value) const;
    Vector3d& operator+=(const Vector3d& other);
    Vector3d& operator-=(const Vector3d& other);
    Vector3d& operator*=(double value);
    Vector3d& operator/=(double value);

    double dot_product(const Vector3d& other) const;
    Vector3d cross_product(const Vector3d& other) const;
    double square() const;
    double magnitude() const;
    Vector3d norm();  // normalises this vector in place and returns a copy
    double distance(const Vector3d& other) const;

    double get_x() const;
    double get_y() const;
    double get_z() const;

    void disp() const;
};

#endif
