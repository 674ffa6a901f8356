/*
 * Single-precision arithmetic on Vector3, where addTo, scaleBy and normalize change their first
 * argument in place and the others return a new value.
 */
#include "framework/geometry/vector3.h"

#include <cmath>

float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 scaled(const Vector3& v, float s) { return Vector3{s * v.x, s * v.y, s * v.z}; }

Vector3 subtract(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

void addTo(Vector3& a, const Vector3& b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}

Vector3 cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void scaleBy(Vector3& v, float s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
}

void normalize(Vector3& v) {
    const float d = dot(v, v);
    // For (3, 0, 4), d is 25 and factor 0.2, which gives (0.6, 0, 0.8).
    const float factor = d > 0.0f ? 1.0f / std::sqrt(d) : d;
    scaleBy(v, factor);
}
