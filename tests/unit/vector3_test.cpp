// The vector helpers: results, operand order, and which arguments change.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/geometry/vector3.h"

namespace {

// Compares vectors component by component for the tests below, which run the helpers on small
// tables of worked values. The float comparison allows a few units in the last place, so rounded
// results such as 0.6f pass. The tests also separate the helpers that change their first argument
// (normalize, addTo, scaleBy) from those that return a new value.
void expectVector(const Vector3& actual, const Vector3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

struct NormalizeCase {
    Vector3 in;
    Vector3 out;
};

TEST(Vector3, NormalizeScalesToUnitLengthAndLeavesZeroAlone) {
    // (3, 0, 4) has length 5, hence 0.6 and 0.8. The last row squares to 1e-36, still above the
    // smallest normal float of about 1.2e-38.
    const NormalizeCase cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1e-18f, 0, 0}, {1, 0, 0}},  // squared length still a normal float
    };
    for (const NormalizeCase& c : cases) {
        // normalize works in place, so it gets a copy and the table keeps the input for the trace.
        Vector3 v = c.in;
        normalize(v);
        SCOPED_TRACE(testing::Message() << "(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        expectVector(v, c.out);
    }
}

TEST(Vector3, NormalizeOfATinyVectorGivesNoNaN) {
    // Its squared length underflows to 0, so it is scaled by 0, not divided.
    Vector3 v = {1e-30f, 0, 0};
    normalize(v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FALSE(std::isnan(v.y) || std::isnan(v.z));
}

struct CrossCase {
    Vector3 a, b, expected;
};

TEST(Vector3, CrossKeepsTheLeftOperandOnTheLeft) {
    // The first two rows swap the operands and expect the opposite sign, so an exchanged order
    // cannot pass.
    const CrossCase cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},  // the floor's tangent
        {{2, 3, 4}, {5, 6, 7}, {-3, 6, -3}},
    };
    for (const CrossCase& c : cases) expectVector(cross(c.a, c.b), c.expected);
}

TEST(Vector3, ValueOperationsLeaveTheirInputsUnchanged) {
    const Vector3 a0 = {1, 2, 3};
    const Vector3 b0 = {-4, 5, 0.5f};
    Vector3 a = a0, b = b0;
    expectVector(scaled(a, 2), {2, 4, 6});
    expectVector(subtract(a, b), {5, -3, 2.5f});
    // Written out as the formula's terms; the values are (-14, -12.5, 13).
    expectVector(cross(a, b), {2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4});
    EXPECT_FLOAT_EQ(dot(a, b), -4 + 10 + 1.5f);
    // Checked after all four calls, so a change made by any of them shows.
    expectVector(a, a0);
    expectVector(b, b0);
}

TEST(Vector3, InPlaceOperationsChangeOnlyTheirFirstArgument) {
    Vector3 a = {1, 2, 3};
    const Vector3 b = {10, 20, 30};
    addTo(a, b);
    expectVector(a, {11, 22, 33});
    expectVector(b, {10, 20, 30});

    Vector3 same = {1, -2, 0.25f};
    addTo(same, same);  // one vector as both arguments doubles it
    expectVector(same, {2, -4, 0.5f});

    Vector3 s = {1, -2, 4};
    scaleBy(s, -0.5f);
    expectVector(s, {-0.5f, 1, -2});
}

}  // namespace
