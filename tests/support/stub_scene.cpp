// Scene hooks for test executables that link no program's scene.
#include "framework/shell/hooks.h"

void initScene() {}
void drawLitScene() {}

// The program file the shared vertex program loader reads, as in phongdemo.
const char* const vertexProgramPath = "./programs/phong.vp";
