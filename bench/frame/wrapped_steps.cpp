// The scene's steps the frame benchmark intercepts, named as the sources
// name them. The build reads each one's linker name from this file's object
// (wrap_names.cmake) for --wrap and for the benchmark's __wrap_ and __real_
// definitions: a changed signature is followed, and a renamed step stops the
// build here instead of leaving a wrap that silently catches nothing.
// Compiled, never linked.
#include "framework/geometry/mesh_draw.h"
#include "framework/geometry/mesh_load.h"
#include "framework/geometry/room.h"
#include "framework/gl/gl_extensions.h"
#include "framework/resources/dib_load.h"
#include "framework/resources/gpu_program.h"
#include "framework/resources/texture.h"
#include "framework/scene/key_overlay.h"
#include "framework/shell/hooks.h"
#if FRAME_BENCH_FRAGMENT_PROGRAM
#include "phongdemo/phong_programs.h"
#endif

void frameBenchWrappedSteps(Texture& texture) {
    initScene();
    drawLitScene();
    loadKeyOverlay(nullptr);
    texture.loadBmp(nullptr);
    loadDibImage(nullptr);
    loadMesh(nullptr);
    initExtensions();
    loadVertexProgram();
#if FRAME_BENCH_FRAGMENT_PROGRAM
    loadFragmentProgram();
#endif
    drawRoom();
    drawMesh();
}
