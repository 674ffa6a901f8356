// The room's vertices as a pure function: corners, texture layout, the frame
// on every face and the mapping onto the faces.
#include <gtest/gtest.h>

#include "framework/geometry/room.h"

namespace {

void expectVector(const Vector3& actual, const Vector3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(Room, MapToFacePermutesAndSigns) {
    const Vector3 expected[6] = {{1, 2, 3},   {-1, -3, -2}, {-2, -1, -3},
                                 {2, 3, 1},   {3, 1, 2},    {-3, -2, -1}};
    for (int32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        expectVector(mapToFace(Vector3{1, 2, 3}, face), expected[face]);
    }
}

struct FaceFrame {
    int axis;     // the axis the face is perpendicular to
    float plane;  // where it lies on that axis
    Vector3 normal, tangent, binormal;
};

TEST(Room, EveryFaceLiesOnItsPlaneWithItsFrame) {
    const FaceFrame frames[6] = {
        {1, -4.2f, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},  {2, 4.2f, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        {0, 4.2f, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {0, -4.2f, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {2, -4.2f, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {1, 4.2f, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
    };
    for (int32_t face = 0; face < 6; ++face) {
        const FaceFrame& f = frames[face];
        for (float u : {-4.0f, 0.5f, 4.0f}) {
            for (int32_t k = 0; k < 4; ++k) {
                SCOPED_TRACE(testing::Message() << "face " << face << " u " << u << " corner " << k);
                const RoomVertex v = roomVertex(face, u, -u, k);
                expectVector(v.normal, f.normal);
                expectVector(v.tangent, f.tangent);
                expectVector(v.binormal, f.binormal);
                const float c[3] = {v.position.x, v.position.y, v.position.z};
                EXPECT_FLOAT_EQ(c[f.axis], f.plane);
                // The same frame rule as the floor on every face.
                expectVector(cross(v.normal, v.tangent), v.binormal);
                expectVector(cross(v.tangent, v.binormal), v.normal);
            }
        }
    }
}

TEST(Room, TilesAreCounterClockwiseSeenFromInside) {
    for (int32_t face = 0; face < 6; ++face) {
        const RoomVertex a = roomVertex(face, 1.5f, -2.0f, 0);
        const RoomVertex b = roomVertex(face, 1.5f, -2.0f, 1);
        const RoomVertex c = roomVertex(face, 1.5f, -2.0f, 2);
        const Vector3 n = cross(subtract(b.position, a.position), subtract(c.position, a.position));
        SCOPED_TRACE(face);
        EXPECT_GT(dot(n, a.normal), 0.0f);
        // The normal points into the room, towards the centre.
        EXPECT_LT(dot(a.normal, a.position), 0.0f);
    }
}

struct CornerCase {
    int32_t face;
    float u, w;
    int32_t corner;
    float s, t;
    Vector3 position;
};

TEST(Room, CornersAndTextureCoordinates) {
    const CornerCase cases[] = {
        {0, -4, -4, 0, -0.85f, -0.85f, {-4.25f, -4.2f, -4.25f}},
        {5, -4, -4, 0, -0.85f, -0.85f, {4.25f, 4.2f, 4.25f}},
        // The last tile of the loops, centred at u = w = 4.
        {0, 4, 4, 2, 0.85f, 0.85f, {4.25f, -4.2f, 4.25f}},
        {0, 0, 0, 0, -0.05f, -0.05f, {-0.25f, -4.2f, -0.25f}},
        {0, 0, 0, 1, -0.05f, 0.05f, {-0.25f, -4.2f, 0.25f}},
        {0, 0, 0, 2, 0.05f, 0.05f, {0.25f, -4.2f, 0.25f}},
        {0, 0, 0, 3, 0.05f, -0.05f, {0.25f, -4.2f, -0.25f}},
        // Floor-space texture layout on another face, position mapped.
        {2, 1, -3, 1, 0.15f, -0.55f, {4.2f, -0.75f, 2.75f}},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " (" << c.u << ", " << c.w
                                        << ") corner " << c.corner);
        const RoomVertex v = roomVertex(c.face, c.u, c.w, c.corner);
        EXPECT_NEAR(v.s, c.s, 1e-6f);
        EXPECT_NEAR(v.t, c.t, 1e-6f);
        expectVector(v.position, c.position);
    }
}

TEST(Room, CornerTablesHoldTheFloorTile) {
    const Vector3 offsets[4] = {{-4, -40, -4}, {-4, -40, 4}, {4, -40, 4}, {4, -40, -4}};
    for (int k = 0; k < 4; ++k) {
        expectVector(tileCornerOffsets[k], offsets[k]);
        expectVector(tileCornerNormals[k], {0, 1, 0});
        expectVector(tileCornerTangents[k], {-1, 0, 0});
        expectVector(tileCornerBinormals[k], {0, 0, 1});
    }
    const int32_t axes[6][4] = {{0, 1, 2, 1},  {0, 2, 1, -1}, {1, 0, 2, -1},
                                {1, 2, 0, 1},  {2, 0, 1, 1},  {2, 1, 0, -1}};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(roomFaceAxes[f][i], axes[f][i]) << f << "," << i;
}

}  // namespace
