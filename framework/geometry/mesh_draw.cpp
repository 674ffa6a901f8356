/*
 * Draws the global mesh with one indexed call from client memory. Texture units 0, 1 and 2 carry
 * the texture coordinates, tangents and binormals, beside the normal and position arrays. The
 * pointers are set again on each call, so vectors replaced by a reload are picked up, and the
 * arrays enabled here are switched off before the step is reported.
 */
#include "framework/geometry/mesh_draw.h"

#include "framework/geometry/mesh_load.h"
#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"
#include "framework/gl/scene_steps.h"

void drawMesh() {
    // Without the multitexture entry point the scene's start-up check has
    // already ended the program; drawing nothing beats calling through null.
    if (!glExtensions.glClientActiveTextureARB) return;

    // glTexCoordPointer and the GL_TEXTURE_COORD_ARRAY switch act on the selected client unit, so
    // the selection has to come first.
    glExtensions.glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, mesh.binormals.data());

    glExtensions.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, mesh.tangents.data());

    glExtensions.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.texCoords.data());

    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);

    if (mesh.useStrips == 1) {
        glDrawElements(GL_TRIANGLE_STRIP, GLsizei(mesh.stripIndexCount), GL_UNSIGNED_INT,
                       mesh.stripIndices.data());
    } else {
        // Three indices per triangle: 2 triangles send 6.
        glDrawElements(GL_TRIANGLES, GLsizei(3 * mesh.triangleCount), GL_UNSIGNED_INT,
                       mesh.triangleIndices.data());
    }

    // Unit 0 is left as the client unit; nothing else selects another.
    glExtensions.glClientActiveTextureARB(GL_TEXTURE2_ARB);
    // Each unit has its own switch, so all three are visited again.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glExtensions.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glExtensions.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    reportStep(SceneStep::meshDraw, true);
}
