// The camera and light paths as functions of the millisecond clock, kept free
// of OpenGL so that their rounding can be checked on its own.
#pragma once

#include <cstdint>

#include "framework/geometry/vector3.h"

// t * 0.00033333333f, widened to double and never rounded to single.
double cameraAngle(uint32_t tick);

// (4 cos c, 2, 4 sin c) of the camera angle, each component a float.
Vector3 eyePositionAt(uint32_t tick);

// t * 0.001f held as a float: its resolution falls as the uptime grows.
float firstLightAngle(uint32_t tick);

// (3 cos a, 1, 3 sin a).
Vector3 firstLightPositionAt(float angle);

// a * 1.452f in double, from the float angle of the first light.
double secondLightAngle(float firstAngle);

// (3 cos b, 1 + sin(1.231 b), 3 sin b) with b = secondLightAngle(firstAngle).
Vector3 secondLightPositionAt(float firstAngle);
