// phongdemo's program files and its fragment program loader.
#include "framework/gl/gl_extensions.h"
#include "framework/resources/gpu_program.h"
#include "framework/shell/hooks.h"
#include "phongdemo/phong_programs.h"

// The extern declaration in hooks.h gives this constant external linkage; without that include the
// shared loadVertexProgram could not link to it.
const char* const vertexProgramPath = "./programs/phong.vp";

uint32_t fragmentProgramId = 0;

// Must run after initExtensions, since it passes on the extension flag.
void loadFragmentProgram() {
    loadGpuProgram(glExtensions.hasARBFragmentProgram, GL_FRAGMENT_PROGRAM_ARB,
                   "./programs/phong.fp", fragmentProgramId,
                   "error in fragment program at offset %d.\nprogram will exit...");
}
