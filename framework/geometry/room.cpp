#include "framework/geometry/room.h"

#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"

bool flushAfterRoom = true;

const Vector3 tileCornerOffsets[4] = {
    {-4.0f, -40.0f, -4.0f},
    {-4.0f, -40.0f, 4.0f},
    {4.0f, -40.0f, 4.0f},
    {4.0f, -40.0f, -4.0f},
};
const Vector3 tileCornerNormals[4] = {
    {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
const Vector3 tileCornerTangents[4] = {
    {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
const Vector3 tileCornerBinormals[4] = {
    {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};

// Each row is a rotation, so every face keeps the floor's winding and frame.
const int32_t roomFaceAxes[6][4] = {
    {0, 1, 2, 1},   // floor, y = -4.2
    {0, 2, 1, -1},  // z = 4.2
    {1, 0, 2, -1},  // x = 4.2
    {1, 2, 0, 1},   // x = -4.2
    {2, 0, 1, 1},   // z = -4.2
    {2, 1, 0, -1},  // ceiling, y = 4.2
};

Vector3 mapToFace(Vector3 v, int32_t face) {
    const float c[3] = {v.x, v.y, v.z};
    const int32_t* row = roomFaceAxes[face];
    Vector3 mapped = {c[row[0]], c[row[1]], c[row[2]]};
    scaleBy(mapped, float(row[3]));
    return mapped;
}

RoomVertex roomVertex(int32_t face, float u, float w, int32_t corner) {
    Vector3 p = {u, -1.7f, w};
    addTo(p, scaled(tileCornerOffsets[corner], 0.0625f));
    RoomVertex vertex;
    // Floor-space texture coordinates: every face gets the same layout.
    vertex.s = p.x * 0.2f;
    vertex.t = p.z * 0.2f;
    vertex.tangent = mapToFace(tileCornerTangents[corner], face);
    vertex.binormal = mapToFace(tileCornerBinormals[corner], face);
    vertex.normal = mapToFace(tileCornerNormals[corner], face);
    vertex.position = mapToFace(p, face);
    return vertex;
}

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

void drawRoom() {
    glBegin(GL_QUADS);
    for (int32_t face = 0; face < 6; ++face) drawRoomFace(face);
    glEnd();
    // The room fills the view: the driver can shade it while the mesh is issued.
    if (flushAfterRoom) glFlush();
}
