#include "framework/gl/gl_api.h"
#include "framework/scene/scene_hooks.h"

void initScene() {}

void drawLitScene() {}
