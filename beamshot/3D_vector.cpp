// Vector3d: its printing (disp); the arithmetic is inline in the header.
#include "3D_vector.h"

#include <iostream>
#include <type_traits>

static_assert(std::is_trivially_copyable<Vector3d>::value, "Vector3d is copied as three plain doubles");

void Vector3d::disp() const { std::cout << x << " " << y << " " << z << std::endl; }
