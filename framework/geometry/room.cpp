#include "framework/geometry/room.h"

#include <cassert>

#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"
#include "framework/gl/scene_steps.h"

bool flushAfterRoom = true;

namespace {

constexpr int32_t roomFaceVertexCount = 17 * 17 * 4;

// The vertices never change, so they are computed once, in drawing order,
// and every pass only replays them.
const RoomVertex* roomFaceVertices(int32_t face) {
    static RoomVertex* const vertices = [] {
        static RoomVertex all[6 * roomFaceVertexCount];
        RoomVertex* next = all;
        for (int32_t f = 0; f < 6; ++f)
            for (float u = -4.0f; u <= 4.0f; u += 0.5f)
                for (float w = -4.0f; w <= 4.0f; w += 0.5f)
                    for (int32_t k = 0; k < 4; ++k) *next++ = roomVertex(f, u, w, k);
        // The float loops, not the array, decide how many records there are.
        assert(next == all + 6 * roomFaceVertexCount);
        return all;
    }();
    return vertices + face * roomFaceVertexCount;
}

}  // namespace

void drawRoomFace(int32_t face) {
    // Without the multitexture entry points the scene's start-up check has
    // already ended the program; nothing is sent rather than calling null.
    if (!glExtensions.glMultiTexCoord2fARB || !glExtensions.glMultiTexCoord3fvARB) return;
    const RoomVertex* vertices = roomFaceVertices(face);
    for (int32_t i = 0; i < roomFaceVertexCount; ++i) {
        const RoomVertex& v = vertices[i];
        glExtensions.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, v.s, v.t);
        glExtensions.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, &v.tangent.x);
        glExtensions.glMultiTexCoord3fvARB(GL_TEXTURE2_ARB, &v.binormal.x);
        glNormal3fv(&v.normal.x);
        glVertex3fv(&v.position.x);
    }
}

namespace {

// The room's batch as a display list of the context it was compiled in. A
// driver may cut an immediate stream into batches at other places in each
// pass, depending on what earlier draws left in its buffers, and a triangle
// clipped in one cut then rounds a step deeper than in the other: the second
// light lost whole triangles, and a pixel where two faces meet changed its
// winner from frame to frame. A list is sent the same way every time. A new
// context (F8) has no lists, so the name is asked of the current one.
GLuint roomList = 0;

}  // namespace

void drawRoom() {
    reportStep(SceneStep::roomDraw, false);
    if (!roomList || !glIsList(roomList)) {
        roomList = glGenLists(1);
        glNewList(roomList, GL_COMPILE);
        glBegin(GL_QUADS);
        for (int32_t face = 0; face < 6; ++face) drawRoomFace(face);
        glEnd();
        glEndList();
    }
    glCallList(roomList);
    // The room fills the view: the driver can shade it while the mesh is issued.
    if (flushAfterRoom) glFlush();
    reportStep(SceneStep::roomDraw, true);
}
