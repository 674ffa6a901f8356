// Mesh preparation over arrays: fitting to the view, normals, the tangent
// frame and the texture coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/geometry/mesh_prepare.h"
#include "unit/mesh_checks.h"

namespace {

const float kPi = 3.14159265358979f;

Mesh meshOf(const std::vector<Vector3>& positions, const std::vector<uint32_t>& indices) {
    Mesh m;
    m.vertexCount = uint32_t(positions.size());
    m.triangleCount = uint32_t(indices.size() / 3);
    m.positions = positions;
    for (size_t i = 0; i < indices.size(); i += 3)
        m.triangles.push_back(MeshTriangle{{indices[i], indices[i + 1], indices[i + 2]}, {}, 0.0f});
    return m;
}

// ---- preparation --------------------------------------------------------

TEST(MeshFit, CentresAndScalesTheLargestSideTo4_5) {
    std::vector<Vector3> p = {{-1, 0, 0}, {8, 2, 1}};
    fitMeshToView(p.data(), 2);
    expectVector(p[0], {-2.25f, -0.5f, -0.25f});
    expectVector(p[1], {2.25f, 0.5f, 0.25f});
    // A second fitting, as the loader makes, changes nothing.
    const std::vector<Vector3> once = p;
    fitMeshToView(p.data(), 2);
    expectVector(p[0], once[0]);
    expectVector(p[1], once[1]);
}

TEST(MeshFit, LeavesPositionsWithoutSizeAlone) {
    struct Case {
        const char* what;
        std::vector<Vector3> positions;
        uint32_t count;
    };
    const Case cases[] = {
        {"count 0", {{5, 6, 7}}, 0},
        {"one vertex", {{5, 6, 7}}, 1},
        {"all coincide", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vector3> p = c.positions;
        fitMeshToView(p.data(), c.count);
        for (size_t i = 0; i < p.size(); ++i) expectVector(p[i], c.positions[i], 0.0f);
        EXPECT_EQ(largestExtent(p.data(), c.count) > 0.0f, c.count == 0);
    }
}

// The parser refuses such meshes; fitting them on its own must not collapse
// them to a point either.
TEST(MeshFit, LeavesPositionsTooLargeOrTooSmallToScaleAlone) {
    const std::vector<Vector3> cases[] = {
        {{-3e38f, 0, 0}, {3e38f, 1, 1}},  // the largest side overflows to infinity
        {{0, 0, 0}, {1e-45f, 0, 0}},      // 4.5 over the largest side overflows
    };
    for (const std::vector<Vector3>& positions : cases) {
        SCOPED_TRACE(positions[1].x);
        EXPECT_FALSE(fitsTheView(largestExtent(positions.data(), 2)));
        std::vector<Vector3> p = positions;
        fitMeshToView(p.data(), 2);
        for (size_t i = 0; i < p.size(); ++i) expectVector(p[i], positions[i], 0.0f);
    }
}

TEST(MeshPrepare, FaceNormalIsE1CrossE2AndItsLengthTwiceTheArea) {
    Mesh m = meshOf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2});
    prepareMesh(m);
    EXPECT_FLOAT_EQ(m.triangles[0].normalLength, 4.0f);
    expectVector(m.triangles[0].faceNormal, {0, 0, 1});
    for (uint32_t i = 0; i < 3; ++i) expectVector(m.normals[i], {0, 0, 1});

    // The same corners the other way round face the other way.
    Mesh flipped = meshOf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 2, 1});
    prepareMesh(flipped);
    expectVector(flipped.normals[0], {0, 0, -1});
}

TEST(MeshPrepare, VertexNormalsAreWeightedByArea) {
    // Vertex 0 is shared by a triangle with face normal (0, 0, 4) and one with (3, 0, 0).
    Mesh m = meshOf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 3}}, {0, 1, 2, 0, 3, 4});
    prepareMesh(m);
    expectVector(m.triangles[1].faceNormal, {1, 0, 0});
    EXPECT_FLOAT_EQ(m.triangles[1].normalLength, 3.0f);
    expectVector(m.normals[0], {0.6f, 0, 0.8f});
    expectVector(m.tangents[0], {0, 1, 0});
}

TEST(MeshPrepare, TangentIsZeroWhereTheNormalRunsAlongZ) {
    for (bool flip : {false, true}) {
        Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, flip ? std::vector<uint32_t>{0, 2, 1}
                                                                 : std::vector<uint32_t>{0, 1, 2});
        prepareMesh(m);
        SCOPED_TRACE(flip ? "normal -z" : "normal +z");
        for (uint32_t i = 0; i < 3; ++i) {
            expectVector(m.tangents[i], {0, 0, 0}, 0.0f);
            EXPECT_FALSE(std::isnan(m.binormals[i].x));
        }
    }
}

TEST(MeshPrepare, TextureCoordinatesAreCylindricalAboutX) {
    // Twice the fitted positions below, moved by (3, 1, -2): the coordinates
    // come from the positions after fitting.
    Mesh m = meshOf({{4, 3, -2}, {7, 1, -4}, {-1.5f, 1, -2}, {7.5f, 1, -2}, {3, -1, -2}, {3, 1, 0}}, {});
    prepareMesh(m);
    struct Case {
        uint32_t vertex;
        float s, t;
    };
    const Case cases[] = {{0, 0.5f, kPi / 2}, {1, 2.0f, kPi}, {4, 0.0f, -kPi / 2}, {5, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        EXPECT_FLOAT_EQ(m.texCoords[2 * c.vertex], c.s);
        EXPECT_NEAR(m.texCoords[2 * c.vertex + 1], c.t, 1e-6f);
    }
}

TEST(MeshPrepare, WithoutTrianglesEveryFrameVectorIsZero) {
    Mesh m = meshOf({{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}}, {});
    prepareMesh(m);
    ASSERT_EQ(m.normals.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        expectVector(m.normals[i], {0, 0, 0}, 0.0f);
        expectVector(m.tangents[i], {0, 0, 0}, 0.0f);
        expectVector(m.binormals[i], {0, 0, 0}, 0.0f);
    }
}

// A closed tube around the x axis, triangles counter-clockwise from outside.
Mesh cylinderAboutX(int around, int rings) {
    std::vector<Vector3> p;
    std::vector<uint32_t> idx;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < around; ++j) {
            const float a = 2 * kPi * float(j) / float(around) + 0.1f;  // no vertex exactly on y = 0
            // Rings run towards -x: going round, then along, is then counter-clockwise outside.
            p.push_back({2.0f - 4.0f * float(i) / float(rings), std::sin(a), std::cos(a)});
        }
    auto at = [around](int i, int j) { return uint32_t(i * around + (j % around)); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < around; ++j) {
            idx.insert(idx.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            idx.insert(idx.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    return meshOf(p, idx);
}
TEST(MeshPrepare, FrameOnACylinderAboutXIsOrthonormalAndTheFloorsOnTop) {
    Mesh m = cylinderAboutX(24, 6);
    prepareMesh(m);
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        SCOPED_TRACE(i);
        const Vector3& p = m.positions[i];
        const Vector3& n = m.normals[i];
        // Outward normals (the tube's triangles face out).
        EXPECT_GT(n.y * p.y + n.z * p.z, 0.0f);
        EXPECT_TRUE(orthonormal(m.tangents[i], m.binormals[i], n, 1e-5f));
        // Above, the tangent is the floor's decreasing s and the binormal
        // increasing t. Below, the tangent rule turns the frame half round.
        const float side = p.y > 0 ? 1.0f : -1.0f;
        expectVector(m.tangents[i], {-side, 0, 0}, 1e-5f);
        EXPECT_GT(side * dot(m.binormals[i], alongIncreasingT(p, n)), 0.999f);
    }
}
TEST(MeshPrepare, BinormalRule) {
    struct Case {
        Vector3 normal, tangent, binormal;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        // The floor's normal and tangent: the mesh's upper side, where
        // increasing t = atan2(y, z) runs towards -z.
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
        {{0, r, r}, {-1, 0, 0}, {0, r, -r}},
        // No tangent: (-1, 0, 0) x n.
        {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {0, 0, 0}, {0, -1, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal.x << ", " << c.normal.y << ", " << c.normal.z);
        expectVector(binormalFor(c.normal, c.tangent), c.binormal);
    }
}

}  // namespace
