// The room as OpenGL receives it: the number of tiles, chosen corners with
// their texture coordinate, tangent, binormal and normal, the display list
// each context compiles it into once, and the flush that follows it, on a
// real context.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/geometry/room.h"
#include "gl/attribute_capture.h"
#include "support/gl_context.h"

// glBegin, glEnd, glFlush and the display list calls as this program makes them: defined here, they
// take the place of the driver's for every caller linked into the tests, log
// themselves while a test asks, and hand on to the driver's own.
namespace {
bool logGlCalls = false;
std::vector<std::string> glCallLog;

template <typename Function>
Function driversOwn(const char* name) {
    static_assert(sizeof(Function) == sizeof(void*), "a function pointer");
    void* address = dlsym(RTLD_NEXT, name);
    if (address == nullptr) std::abort();
    Function function;
    std::memcpy(&function, &address, sizeof function);
    return function;
}

void logCall(const char* name) {
    if (logGlCalls) glCallLog.push_back(name);
}
}  // namespace

extern "C" void glBegin(GLenum mode) {
    static const auto real = driversOwn<void (*)(GLenum)>("glBegin");
    logCall("glBegin");
    real(mode);
}

extern "C" void glEnd() {
    static const auto real = driversOwn<void (*)()>("glEnd");
    logCall("glEnd");
    real();
}

extern "C" void glFlush() {
    static const auto real = driversOwn<void (*)()>("glFlush");
    logCall("glFlush");
    real();
}

extern "C" void glNewList(GLuint list, GLenum mode) {
    static const auto real = driversOwn<void (*)(GLuint, GLenum)>("glNewList");
    logCall("glNewList");
    real(list, mode);
}

extern "C" void glEndList() {
    static const auto real = driversOwn<void (*)()>("glEndList");
    logCall("glEndList");
    real();
}

extern "C" void glCallList(GLuint list) {
    static const auto real = driversOwn<void (*)(GLuint)>("glCallList");
    logCall("glCallList");
    real(list);
}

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

// What a vertex program reads of each attribute a room vertex sends.
struct SentAttribute {
    const char* attribute;
    float (*component)(const RoomVertex& v, int i);
};

float component(const Vector3& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : 1.0f;
}

const SentAttribute sentAttributes[] = {
    {"vertex.texcoord[0]",
     [](const RoomVertex& v, int i) { return i == 0 ? v.s : i == 1 ? v.t : i == 2 ? 0.0f : 1.0f; }},
    {"vertex.texcoord[1]", [](const RoomVertex& v, int i) { return component(v.tangent, i); }},
    {"vertex.texcoord[2]", [](const RoomVertex& v, int i) { return component(v.binormal, i); }},
    {"vertex.normal", [](const RoomVertex& v, int i) { return component(v.normal, i); }},
    {"vertex.position", [](const RoomVertex& v, int i) { return component(v.position, i); }},
};

// Every vertex of every tile, in drawing order, with each attribute exactly
// as roomVertex gives it, and every tile wound as the floor is.
TEST_F(RoomDraw, SendsEveryVertexExactlyAndInOrder) {
    std::vector<RoomVertex> expected;
    for (int32_t face = 0; face < 6; ++face)
        for (float u = -4.0f; u <= 4.0f; u += 0.5f)
            for (float w = -4.0f; w <= 4.0f; w += 0.5f)
                for (int32_t k = 0; k < 4; ++k) expected.push_back(roomVertex(face, u, w, k));
    ASSERT_EQ(expected.size(), 6936u);
    for (const SentAttribute& sent : sentAttributes) {
        SCOPED_TRACE(sent.attribute);
        const std::vector<CapturedPolygon> polygons =
            capturePolygons(sent.attribute, [] { drawRoom(); });
        std::vector<bool> seen(expected.size(), false);
        size_t tile = 0;
        int wrong = 0, outOfOrder = 0, wound = 0;
        for (const CapturedPolygon& p : polygons) {
            // Quads may arrive split, but never mixed with the next tile;
            // neighbouring tiles share corner positions.
            auto cornerIn = [&](size_t t, const CapturedVertex& v) -> int {
                for (int k = 0; k < 4 && 4 * t + k < expected.size(); ++k)
                    if (near(v.position, expected[4 * t + k].position, 2e-3f)) return k;
                return -1;
            };
            if (std::any_of(p.begin(), p.end(),
                            [&](const CapturedVertex& v) { return cornerIn(tile, v) < 0; }))
                ++tile;
            for (const CapturedVertex& v : p) {
                const int k = cornerIn(tile, v);
                if (k < 0) {
                    ++outOfOrder;
                    continue;
                }
                const RoomVertex& e = expected[4 * tile + size_t(k)];
                seen[4 * tile + size_t(k)] = true;
                for (int i = 0; i < 4; ++i) wrong += v.coord[i] != sent.component(e, i);
            }
            const Vector3 n = cross(subtract(p[1].position, p[0].position),
                                    subtract(p[2].position, p[0].position));
            wound += dot(n, expected[4 * tile].normal) <= 0;
        }
        EXPECT_EQ(tile, expected.size() / 4 - 1);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
        EXPECT_EQ(outOfOrder, 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wound, 0) << "polygons wound against the floor";
    }
}

// The calls of one drawRoom, and whether GL saw an error among them.
std::vector<std::string> roomCalls() {
    while (glGetError() != GL_NO_ERROR) continue;
    glCallLog.clear();
    logGlCalls = true;
    drawRoom();
    logGlCalls = false;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return glCallLog;
}

const std::vector<std::string> compiledAndCalled = {"glNewList", "glBegin",    "glEnd",
                                                    "glEndList", "glCallList", "glFlush"};
const std::vector<std::string> called = {"glCallList", "glFlush"};

// Each rendering context compiles the room's one batch into a list the first
// time it draws it, and every later pass only calls that list. A context made
// after another (the full-screen switch) holds none of its lists, and going
// back to the first one finds its list still there.
TEST_F(RoomDraw, EachContextCompilesItsBatchOnceAndCallsItInEveryPass) {
    const TestGLContext& test = testGLContext();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "a new context" : "a new context after that one went");
        HGLRC context = wglCreateContext(test.dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(wglMakeCurrent(test.dc, context));
        EXPECT_EQ(roomCalls(), compiledAndCalled);
        EXPECT_EQ(roomCalls(), called);
        EXPECT_EQ(roomCalls(), called);
        ASSERT_TRUE(wglMakeCurrent(test.dc, test.context));
        wglDeleteContext(context);
        roomCalls();
        EXPECT_EQ(roomCalls(), called) << "the suite's own context";
    }
}

// The room goes to the driver as soon as its list is called: one flush,
// after it. Without the comparison's switch there is none.
TEST_F(RoomDraw, FlushesOnceRightAfterItsBatch) {
    struct Case {
        bool flush;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, {"glCallList", "glFlush"}},
        {false, {"glCallList"}},
    };
    drawRoom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flush ? "flushAfterRoom" : "no flushAfterRoom");
        flushAfterRoom = c.flush;
        std::vector<std::string> calls = roomCalls();
        flushAfterRoom = true;
        EXPECT_EQ(calls, c.calls);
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
