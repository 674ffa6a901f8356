#include "framework/gl/gl_api.h"
#include "framework/scene/scene_hooks.h"

void renderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawLitScene();
    glFlush();
}
