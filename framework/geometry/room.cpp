#include "framework/geometry/room.h"

#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"

void drawRoomFace(int32_t face) {
    // Without the multitexture entry points the scene's start-up check has
    // already ended the program; nothing is sent rather than calling null.
    if (!glExtensions.glMultiTexCoord2fARB || !glExtensions.glMultiTexCoord3fvARB) return;
    for (float u = -4.0f; u <= 4.0f; u += 0.5f) {
        for (float w = -4.0f; w <= 4.0f; w += 0.5f) {
            for (int32_t k = 0; k < 4; ++k) {
                const RoomVertex v = roomVertex(face, u, w, k);
                glExtensions.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, v.s, v.t);
                glExtensions.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, &v.tangent.x);
                glExtensions.glMultiTexCoord3fvARB(GL_TEXTURE2_ARB, &v.binormal.x);
                glNormal3fv(&v.normal.x);
                glVertex3fv(&v.position.x);
            }
        }
    }
}

void drawRoom() {
    glBegin(GL_QUADS);
    for (int32_t face = 0; face < 6; ++face) drawRoomFace(face);
    glEnd();
}
