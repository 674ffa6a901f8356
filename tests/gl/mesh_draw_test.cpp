// The mesh as OpenGL receives it: strip or triangles by useStrips, every
// attribute on its unit with its size, and the client state left as found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "framework/geometry/mesh_draw.h"
#include "framework/geometry/mesh_load.h"
#include "framework/geometry/mesh_prepare.h"
#include "gl/attribute_capture.h"

namespace {

class MeshDraw : public testing::Test {
protected:
    static void SetUpTestSuite() { initExtensions(); }
    void SetUp() override {
        ASSERT_TRUE(glExtensions.hasARBVertexProgram);
        ASSERT_NE(glExtensions.glClientActiveTextureARB, nullptr);
        saved = mesh;
        // A square of two triangles in the plane x = 0.7, facing +x, and a
        // strip over it that draws only the first one.
        Mesh m;
        m.vertexCount = 4;
        m.triangleCount = 2;
        m.positions = {{0.7f, -1, -1}, {0.7f, 1, -1}, {0.7f, 1, 1}, {0.7f, -1, 1}};
        m.triangles = {MeshTriangle{{0, 1, 2}, {}, 0}, MeshTriangle{{0, 2, 3}, {}, 0}};
        prepareMesh(m);
        m.triangleIndices = {0, 1, 2, 0, 2, 3};
        m.stripIndices = {0, 1, 2};
        m.stripIndexCount = 3;
        m.useStrips = 1;
        mesh = m;
    }
    void TearDown() override { mesh = saved; }
    Mesh saved;
};

TEST_F(MeshDraw, DrawsTheStripOrTheTrianglesByUseStrips) {
    struct Case {
        int32_t useStrips;
        size_t polygons;
    };
    for (const Case c : {Case{1, 1}, Case{0, 2}, Case{2, 2}}) {
        mesh.useStrips = c.useStrips;
        SCOPED_TRACE(c.useStrips);
        EXPECT_EQ(capturePolygons(0, [] { drawMesh(); }).size(), c.polygons);
    }
    // No triangles in triangle mode: a draw of count 0.
    mesh.useStrips = 0;
    mesh.triangleCount = 0;
    EXPECT_EQ(capturePolygons(0, [] { drawMesh(); }).size(), 0u);
}

TEST_F(MeshDraw, EveryAttributeArrivesOnItsUnit) {
    mesh.useStrips = 0;
    for (int unit = 0; unit < 3; ++unit) {
        SCOPED_TRACE(unit);
        const std::vector<CapturedPolygon> polygons = capturePolygons(unit, [] { drawMesh(); });
        ASSERT_EQ(polygons.size(), 2u);
        int seen = 0;
        for (const CapturedPolygon& p : polygons)
            for (const CapturedVertex& v : p)
                for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
                    if (!near(v.position, mesh.positions[i], 2e-3f)) continue;
                    ++seen;
                    EXPECT_TRUE(near(v.normal, mesh.normals[i], 0.01f));
                    const Vector3 sent = {v.coord[0], v.coord[1], v.coord[2]};
                    if (unit == 0) {
                        // Two coordinates: r and q take their defaults 0 and 1.
                        EXPECT_TRUE(near(sent, {mesh.texCoords[2 * i], mesh.texCoords[2 * i + 1], 0}, 1e-5f));
                    } else {
                        EXPECT_TRUE(near(sent, unit == 1 ? mesh.tangents[i] : mesh.binormals[i], 1e-5f));
                    }
                    EXPECT_FLOAT_EQ(v.coord[3], 1.0f);
                }
        EXPECT_EQ(seen, 6);
    }
    // The square's frame, so the units cannot be told apart by chance.
    EXPECT_TRUE(near(mesh.normals[0], {1, 0, 0}, 1e-6f));
    EXPECT_TRUE(near(mesh.tangents[0], {0, 1, 0}, 1e-6f));
    EXPECT_TRUE(near(mesh.binormals[0], {0, 0, -1}, 1e-6f));
}

TEST_F(MeshDraw, LeavesEveryClientArrayOffAndUnitZeroActive) {
    // A frame where the binormal is not zero, so unit 2 carries something.
    mesh.positions = {{0, 0.7f, -1}, {1, 0.7f, -1}, {1, 0.7f, 1}, {0, 0.7f, 1}};
    prepareMesh(mesh);
    drawMesh();
    GLint active = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    const GLenum units[] = {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB};
    const GLint sizes[] = {2, 3, 3};
    const void* arrays[] = {mesh.texCoords.data(), mesh.tangents.data(), mesh.binormals.data()};
    for (int u = 0; u < 3; ++u) {
        glExtensions.glClientActiveTextureARB(units[u]);
        SCOPED_TRACE(u);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        GLint size = 0, stride = -1;
        void* pointer = nullptr;
        glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
        glGetIntegerv(GL_TEXTURE_COORD_ARRAY_STRIDE, &stride);
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
        // The pointers stay set; tightly packed.
        EXPECT_EQ(size, sizes[u]);
        EXPECT_EQ(stride, 0);
        EXPECT_EQ(pointer, arrays[u]);
    }
    glExtensions.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What loadMesh does after the files: the extension detection runs again
// (the record is filled anew and the report rewritten) and the vertex
// arrays are locked over the whole mesh.
TEST(MeshLoad, DetectsTheExtensionsAgainAndLocksTheVertexArrays) {
    initExtensions();
    ASSERT_TRUE(glExtensions.hasEXTCompiledVertexArray);
    const Mesh saved = mesh;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    char folder[] = "/tmp/velmora-mesh-load-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);

    glExtensions = GLExtensions{};
    loadMesh(VELMORA_SOURCE_DIR "/data/tric");
    const bool reported = std::filesystem::exists("extension.txt");
    ASSERT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);

    EXPECT_TRUE(reported);
    EXPECT_TRUE(glExtensions.hasEXTCompiledVertexArray);
    EXPECT_NE(glExtensions.glLockArraysEXT, nullptr);
    GLint first = -1, count = -1;
    glGetIntegerv(GL_ARRAY_ELEMENT_LOCK_FIRST_EXT, &first);
    glGetIntegerv(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT, &count);
    EXPECT_EQ(first, 0);
    EXPECT_GT(mesh.vertexCount, 1000u);
    EXPECT_EQ(count, GLint(mesh.vertexCount));

    if (glExtensions.glUnlockArraysEXT) glExtensions.glUnlockArraysEXT();
    mesh = saved;
}

}  // namespace
