// Scene hooks for test executables that link no program's scene.
#include "framework/scene/scene_hooks.h"

void initScene() {}
void drawLitScene() {}
