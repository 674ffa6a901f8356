// The camera and light paths as functions of the clock, without a context.
#include <cmath>
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "framework/scene/animation.h"

namespace {

const double pi = 3.14159265358979323846;

float distance(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace

TEST(Animation, StartsOnThePositiveXAxis) {
    EXPECT_EQ(cameraAngle(0), 0.0);
    EXPECT_EQ(firstLightAngle(0), 0.0f);
    expectNear(eyePositionAt(0), Vector3{4.0f, 2.0f, 0.0f}, 0.0f, "eye");
    expectNear(firstLightPositionAt(0.0f), Vector3{3.0f, 1.0f, 0.0f}, 0.0f, "first light");
    expectNear(secondLightPositionAt(0.0f), Vector3{3.0f, 1.0f, 0.0f}, 0.0f, "second light");
}

// The tick nearest each quarter turn: 1/3000 rad per ms for the camera,
// 1/1000 for the first light, 1.452/1000 for the second; all turn from +x
// towards +z.
TEST(Animation, QuarterTurns) {
    struct Case {
        const char* what;
        uint32_t tick;
        int object;  // 0 eye, 1 first light, 2 second light
        Vector3 expected;
    };
    const float secondHeight = static_cast<float>(1.0 + std::sin(1.231 * pi / 2.0));
    const Case cases[] = {
        {"camera quarter", 4712, 0, {0.0f, 2.0f, 4.0f}},
        {"camera half", 9425, 0, {-4.0f, 2.0f, 0.0f}},
        {"camera three quarters", 14137, 0, {0.0f, 2.0f, -4.0f}},
        {"first light quarter", 1571, 1, {0.0f, 1.0f, 3.0f}},
        {"first light half", 3142, 1, {-3.0f, 1.0f, 0.0f}},
        {"second light quarter", 1082, 2, {0.0f, secondHeight, 3.0f}},
    };
    for (const Case& c : cases) {
        Vector3 actual;
        if (c.object == 0) {
            actual = eyePositionAt(c.tick);
        } else if (c.object == 1) {
            actual = firstLightPositionAt(firstLightAngle(c.tick));
        } else {
            actual = secondLightPositionAt(firstLightAngle(c.tick));
        }
        expectNear(actual, c.expected, 2e-3f, c.what);
    }
}

// The light angle is a float, so late in the tick counter's range it moves in
// coarse steps; the camera angle is not rounded so.
TEST(Animation, LightAngleResolutionFallsWithUptime) {
    struct Case {
        const char* what;
        uint32_t start;
        double step;
    };
    const Case cases[] = {
        {"one day", 86400000u, 1.0 / 128.0},
        {"near the end of the range", 4200000000u, 0.5},
    };
    for (const Case& c : cases) {
        std::set<float> angles;
        float previous = firstLightAngle(c.start);
        for (uint32_t t = c.start; t < c.start + 2000u; ++t) {
            float a = firstLightAngle(t);
            double multiple = a / c.step;
            EXPECT_EQ(multiple, std::floor(multiple)) << c.what << " tick " << t;
            EXPECT_TRUE(a == previous || a - previous == static_cast<float>(c.step))
                << c.what << " tick " << t;
            previous = a;
            angles.insert(a);
        }
        // 2 s of clock move the angle by 2 rad, in steps of exactly c.step.
        EXPECT_NEAR(static_cast<double>(angles.size()), 2.0 / c.step, 1.0) << c.what;
    }

    // The second light moves with the float angle: it stands still while the
    // first light's angle does.
    uint32_t day = 86400000u;
    for (uint32_t t = day; t < day + 200u; ++t) {
        if (firstLightAngle(t) == firstLightAngle(t + 1)) {
            Vector3 a = secondLightPositionAt(firstLightAngle(t));
            Vector3 b = secondLightPositionAt(firstLightAngle(t + 1));
            EXPECT_EQ(distance(a, b), 0.0f) << "tick " << t;
        }
    }

    double cameraStep = cameraAngle(day + 1) - cameraAngle(day);
    EXPECT_NEAR(cameraStep, 1.0 / 3000.0, 1e-9);
    EXPECT_NEAR(cameraAngle(4200000001u) - cameraAngle(4200000000u), 1.0 / 3000.0, 1e-8);
}

TEST(Animation, JumpsOnceWhenTheTickCountWraps) {
    const uint32_t last = 0xFFFFFFFFu;
    // Before the wrap the camera moves by its usual 4/3000 units per ms.
    EXPECT_LT(distance(eyePositionAt(last - 1), eyePositionAt(last)), 2e-3f);
    EXPECT_GT(distance(eyePositionAt(last), eyePositionAt(0)), 1.0f);
    EXPECT_GT(distance(firstLightPositionAt(firstLightAngle(last)),
                       firstLightPositionAt(firstLightAngle(0))),
              1.0f);
    EXPECT_GT(distance(secondLightPositionAt(firstLightAngle(last)),
                       secondLightPositionAt(firstLightAngle(0))),
              1.0f);
    // After it, everything starts again from the +x axis.
    expectNear(eyePositionAt(0), Vector3{4.0f, 2.0f, 0.0f}, 0.0f, "eye after the wrap");
}

TEST(Animation, PathsKeepTheirRadiusAndHeight) {
    float lowest = 2.0f, highest = 0.0f;
    // 7 s covers two up-and-down cycles of the second light.
    for (uint32_t t = 0; t < 7000u; t += 3u) {
        Vector3 eye = eyePositionAt(t);
        Vector3 first = firstLightPositionAt(firstLightAngle(t));
        Vector3 second = secondLightPositionAt(firstLightAngle(t));
        EXPECT_NEAR(std::hypot(eye.x, eye.z), 4.0f, 1e-5f);
        EXPECT_EQ(eye.y, 2.0f);
        EXPECT_NEAR(std::hypot(first.x, first.z), 3.0f, 1e-5f);
        EXPECT_EQ(first.y, 1.0f);
        EXPECT_NEAR(std::hypot(second.x, second.z), 3.0f, 1e-5f);
        EXPECT_GE(second.y, 0.0f);
        EXPECT_LE(second.y, 2.0f);
        lowest = std::fmin(lowest, second.y);
        highest = std::fmax(highest, second.y);
    }
    EXPECT_LT(lowest, 1e-3f);
    EXPECT_GT(highest, 2.0f - 1e-3f);
}
