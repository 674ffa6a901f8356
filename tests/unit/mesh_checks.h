// Checks on prepared vectors that the mesh tests share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "framework/geometry/vector3.h"

inline void expectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Whether tangent, binormal and normal are unit and at right angles.
inline bool orthonormal(const Vector3& t, const Vector3& b, const Vector3& n, float tolerance) {
    return std::fabs(dot(t, t) - 1) < tolerance && std::fabs(dot(b, b) - 1) < tolerance &&
           std::fabs(dot(n, n) - 1) < tolerance && std::fabs(dot(t, b)) < tolerance &&
           std::fabs(dot(t, n)) < tolerance && std::fabs(dot(b, n)) < tolerance;
}

// The direction of increasing t = atan2(y, z) at p, within the plane across n.
inline Vector3 alongIncreasingT(const Vector3& p, const Vector3& n) {
    const Vector3 around = {0, p.z, -p.y};
    Vector3 inPlane = subtract(around, scaled(n, dot(around, n)));
    normalize(inPlane);
    return inPlane;
}
