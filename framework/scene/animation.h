// The camera and light paths as functions of the millisecond clock, kept free
// of OpenGL so that their rounding can be checked on its own.
#pragma once

#include <cstdint>

#include "framework/geometry/vector3.h"

double cameraAngle(uint32_t tick);
Vector3 eyePositionAt(uint32_t tick);

float firstLightAngle(uint32_t tick);
Vector3 firstLightPositionAt(float angle);

double secondLightAngle(float firstAngle);
Vector3 secondLightPositionAt(float firstAngle);
