#include "framework/scene/frame.h"

#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"
#include "framework/scene/animation.h"
#include "framework/scene/key_overlay.h"
#include "framework/shell/hooks.h"
#include "framework/shell/app_window.h"
#include "framework/shell/main_loop.h"

int32_t secondLightOn = 1;
Vector3 lightPosition = {0.0f, 0.0f, 0.0f};
Vector3 eyePosition = {0.0f, 0.0f, 0.0f};

FrameClock frameClock = GetTickCount;
LitPass litPass = drawLitScene;

namespace {

const int lightToggleKey = 'L';

}  // namespace

void renderFrame() {
    // Only a key-down still recorded when the frame starts counts, once.
    if (keys[lightToggleKey]) {
        keys[lightToggleKey] = false;
        secondLightOn = 1 - secondLightOn;
    }

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Undo what the previous frame's overlay left; unit 0 is active.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, static_cast<double>(viewWidth) / static_cast<double>(viewHeight),
                   static_cast<double>(0.1f), 500.0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    eyePosition = eyePositionAt(frameClock());
    gluLookAt(eyePosition.x, 2.0, eyePosition.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);

    glDepthFunc(GL_LEQUAL);

    // The lights read the clock again, apart from the camera.
    float angle = firstLightAngle(frameClock());
    lightPosition = firstLightPositionAt(angle);
    litPass();
    drawLightMarker(lightPosition);

    if (secondLightOn) {
        // The second pass redraws the same surfaces at the same depths, which
        // GL_LEQUAL lets through, and adds its light to the first.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        lightPosition = secondLightPositionAt(angle);
        litPass();
        glDisable(GL_BLEND);
        drawLightMarker(lightPosition);
    }

    glEnable(GL_TEXTURE_2D);
    drawKeyOverlay();
    glFlush();
}

void drawLightMarker(Vector3 position) {
    glExtensions.glActiveTextureARB(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_2D);
    glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);

    glColor3ub(255, 255, 155);
    glPointSize(8.0f);
    glBegin(GL_POINTS);
    glVertex3fv(&position.x);
    glEnd();
}
