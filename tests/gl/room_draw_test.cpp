// The room as OpenGL receives it: the number of tiles, chosen corners with
// their texture coordinate, tangent, binormal and normal, on a real context.
#include <gtest/gtest.h>

#include "framework/geometry/room.h"
#include "gl/attribute_capture.h"

namespace {

class RoomDraw : public testing::Test {
protected:
    static void SetUpTestSuite() { initExtensions(); }
    void SetUp() override {
        ASSERT_TRUE(glExtensions.hasARBVertexProgram);
        ASSERT_NE(glExtensions.glMultiTexCoord2fARB, nullptr);
        ASSERT_NE(glExtensions.glMultiTexCoord3fvARB, nullptr);
    }
};

// The area OpenGL covers, in room units squared: split quads or not, the
// polygons of the six faces must add up to 6 x 289 tiles of 0.25.
float totalArea(const std::vector<CapturedPolygon>& polygons) {
    float area = 0;
    for (const CapturedPolygon& p : polygons)
        for (size_t k = 2; k < p.size(); ++k) {
            const Vector3 n = cross(subtract(p[k - 1].position, p[0].position),
                                    subtract(p[k].position, p[0].position));
            area += std::sqrt(dot(n, n)) / 2;
        }
    return area;
}

struct Expected {
    Vector3 position;
    float coord[3];  // on the captured unit
    int unit;
    Vector3 normal;
};

TEST_F(RoomDraw, SendsEveryTileWithItsAttributes) {
    const Expected cases[] = {
        // Face 0, tile (-4, -4), corner 0.
        {{-4.25f, -4.2f, -4.25f}, {-0.85f, -0.85f, 0}, 0, {0, 1, 0}},
        {{-4.25f, -4.2f, -4.25f}, {-1, 0, 0}, 1, {0, 1, 0}},
        {{-4.25f, -4.2f, -4.25f}, {0, 0, 1}, 2, {0, 1, 0}},
        // The same corner on the ceiling.
        {{4.25f, 4.2f, 4.25f}, {-0.85f, -0.85f, 0}, 0, {0, -1, 0}},
        {{4.25f, 4.2f, 4.25f}, {0, 0, 1}, 1, {0, -1, 0}},
        {{4.25f, 4.2f, 4.25f}, {-1, 0, 0}, 2, {0, -1, 0}},
        // The last tile of the floor (centre u = w = 4), corner 2.
        {{4.25f, -4.2f, 4.25f}, {0.85f, 0.85f, 0}, 0, {0, 1, 0}},
        // A wall: face 2 (x = 4.2), floor-space corner (0.75, -4.2, -2.75).
        {{4.2f, -0.75f, 2.75f}, {0.15f, -0.55f, 0}, 0, {-1, 0, 0}},
        {{4.2f, -0.75f, 2.75f}, {0, 1, 0}, 1, {-1, 0, 0}},
    };
    for (int unit = 0; unit < 3; ++unit) {
        const std::vector<CapturedPolygon> polygons = capturePolygons(unit, [] { drawRoom(); });
        EXPECT_NEAR(totalArea(polygons), 6 * 289 * 0.25f, 0.5f);
        // Exactly 6 x 289 quads, whether they arrive whole or as two triangles.
        size_t triangles = 0;
        for (const CapturedPolygon& p : polygons) triangles += p.size() - 2;
        EXPECT_EQ(triangles, 6u * 289u * 2u);
        for (const Expected& e : cases) {
            if (e.unit != unit) continue;
            SCOPED_TRACE(testing::Message() << "unit " << unit << " at (" << e.position.x << ", "
                                            << e.position.y << ", " << e.position.z << ")");
            bool found = false;
            for (const CapturedPolygon& p : polygons)
                for (const CapturedVertex& v : p)
                    if (near(v.position, e.position, 2e-3f) && near(v.normal, e.normal, 0.01f) &&
                        near(Vector3{v.coord[0], v.coord[1], v.coord[2]},
                             Vector3{e.coord[0], e.coord[1], e.coord[2]}, 1e-5f))
                        found = true;
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(RoomDraw, OneFaceIs289TilesOnItsPlane) {
    const std::vector<CapturedPolygon> polygons = capturePolygons(0, [] {
        glBegin(GL_QUADS);
        drawRoomFace(3);
        glEnd();
    });
    EXPECT_NEAR(totalArea(polygons), 289 * 0.25f, 0.1f);
    for (const CapturedPolygon& p : polygons)
        for (const CapturedVertex& v : p) {
            ASSERT_NEAR(v.position.x, -4.2f, 2e-3f);
            ASSERT_TRUE(near(v.normal, {1, 0, 0}, 0.01f));
        }
}

}  // namespace
