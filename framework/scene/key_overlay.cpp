/*
 * Holds the one overlay picture, reloaded for each rendering context, and draws it as a textured
 * quad in window pixels on top of the finished scene.
 */
#include "framework/scene/key_overlay.h"

#include "framework/gl/gl_api.h"
#include "framework/gl/scene_steps.h"
#include "framework/shell/app_window.h"

Texture* overlayTexture = nullptr;

void loadKeyOverlay(const char* path) {
    const WatchedStep watched(SceneStep::keyOverlay);
    loadTextureAnew(overlayTexture, path);
}

void drawKeyOverlay() {
    overlayTexture->bind();

    // Window pixels, (0, 0) at the bottom-left of the client area.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The scale reaches vertices before this shift, so x becomes 2x / viewWidth - 1: at width 640,
    // 384 gives 0.2 and 640 gives 1.
    glTranslatef(-1.0f, -1.0f, 0.0f);
    glScalef(2.0f / static_cast<float>(viewWidth), 2.0f / static_cast<float>(viewHeight), 1.0f);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Added to the frame: black in the picture is see-through.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // White keeps the texels unchanged; the light marker's colour would tint them.
    glColor4ub(255, 255, 255, 255);
    glDisable(GL_LIGHTING);

    // This corner order is counter-clockwise, so face culling keeps the quad.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3i(viewWidth - 256, 0, 0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3i(viewWidth, 0, 0);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3i(viewWidth - 256, 256, 0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3i(viewWidth, 256, 0);
    glEnd();
}
