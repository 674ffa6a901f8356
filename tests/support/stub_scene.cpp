// Scene hooks for test executables that link no program's scene.
#include "framework/shell/scene_hooks.h"

void initScene() {}
void drawLitScene() {}

// The program file the shared vertex program loader reads, as in phongdemo.
#include "framework/resources/gpu_program.h"

const char* const vertexProgramPath = "./programs/phong.vp";
