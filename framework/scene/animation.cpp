/*
 * Maps the clock to points on circles around the y axis, radius 4 for the eye and 3 for the
 * lights, with the second light driven by the first one's rounded angle, not the tick.
 */
#include "framework/scene/animation.h"

#include <cmath>

// The factor is rounded to float before widening, so a plain double literal would shift the path
// slightly. Tick 3000 gives about 1 radian, an eye near (2.16, 2, 3.37).
double cameraAngle(uint32_t tick) {
    return static_cast<double>(tick) * static_cast<double>(0.00033333333f);
}

Vector3 eyePositionAt(uint32_t tick) {
    double c = cameraAngle(tick);
    return Vector3{static_cast<float>(4.0 * std::cos(c)), 2.0f,
                   static_cast<float>(4.0 * std::sin(c))};
}

float firstLightAngle(uint32_t tick) {
    // The exact product, rounded once to float; converting the tick to float
    // first would round twice once the uptime passes 2^24 ms.
    return static_cast<float>(static_cast<double>(tick) * static_cast<double>(0.001f));
}

Vector3 firstLightPositionAt(float angle) {
    double a = angle;
    return Vector3{static_cast<float>(3.0 * std::cos(a)), 1.0f,
                   static_cast<float>(3.0 * std::sin(a))};
}

double secondLightAngle(float firstAngle) {
    return static_cast<double>(firstAngle) * static_cast<double>(1.452f);
}

// The height swings between 0 and 2 at 1.231 times the circling rate.
Vector3 secondLightPositionAt(float firstAngle) {
    double b = secondLightAngle(firstAngle);
    return Vector3{static_cast<float>(3.0 * std::cos(b)),
                   static_cast<float>(1.0 + std::sin(b * 1.231)),
                   static_cast<float>(3.0 * std::sin(b))};
}
