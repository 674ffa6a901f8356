// Single-precision 3-vectors and the few operations the geometry needs.
#pragma once

struct Vector3 {
    float x, y, z;
};

float dot(const Vector3& a, const Vector3& b);
Vector3 scaled(const Vector3& v, float s);
Vector3 subtract(const Vector3& a, const Vector3& b);
void addTo(Vector3& a, const Vector3& b);
// a x b, a on the left.
Vector3 cross(const Vector3& a, const Vector3& b);
void scaleBy(Vector3& v, float s);
// Scales to unit length; the zero vector stays zero (it is scaled by its
// squared length rather than divided by it).
void normalize(Vector3& v);
