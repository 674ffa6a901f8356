// The frame benchmark's interception: the scene's steps reached through the
// linker's --wrap, timed at start-up, flushed after at the points a row asks
// for, and the lighting pass swapped for the floor (plain fixed-function
// texturing) or, for dot3demo, its own pass with the DOT3 combiner turned
// into plain modulation. The scene code itself is the shipped one.
#include "bench/frame/frame_bench.h"

#include "framework/geometry/mesh_draw.h"
#include "framework/geometry/room.h"
#include "framework/gl/gl_extensions.h"
#include "framework/resources/dib_image.h"
#include "framework/resources/gpu_program.h"
#include "framework/resources/texture.h"
#include "framework/scene/frame.h"
#include "framework/scene/scene_setup.h"
#include "frame_bench_symbols.h"
#if FRAME_BENCH_FRAGMENT_PROGRAM
#include "phongdemo/phong_programs.h"
#endif

// The linker's names for a wrapped step's original and its stand-in, by the
// step's source name (the build reads them from wrapped_steps.cpp).
#define FRAME_BENCH_PASTE(a, b) a##b
#define FRAME_BENCH_JOIN(a, b) FRAME_BENCH_PASTE(a, b)
#define REAL(name) FRAME_BENCH_JOIN(__real_, FRAME_BENCH_SYMBOL_##name)
#define WRAP(name) FRAME_BENCH_JOIN(__wrap_, FRAME_BENCH_SYMBOL_##name)

namespace frame_bench {

StartupSteps steps;

namespace {

int wrapDepth = 0;
bool inMapLoad = false;

template <typename F>
void timedStep(double& bucket, F call) {
    if (wrapDepth > 0) {
        call();
        return;
    }
    ++wrapDepth;
    const double start = wallMs();
    call();
    bucket += wallMs() - start;
    --wrapDepth;
}

}  // namespace

Pass pass = Pass::program;

GLuint fragmentOverride = 0;
PFNGLBINDPROGRAMARBPROC bindProgram = nullptr;

GLuint ownFragmentProgram() {
#if FRAME_BENCH_FRAGMENT_PROGRAM
    return fragmentProgramId;
#else
    return 0;
#endif
}

unsigned flushPoints = 0;
int passesInFrame = 0;
int roomsInFrame = 0;

void setOwnFlushes(bool on) { flushAfterRoom = on; }

bool wrapsReached = false;

}  // namespace frame_bench

using namespace frame_bench;

extern "C" {
void REAL(initScene)();
void REAL(drawLitScene)();
void REAL(loadKeyOverlay)(const char* path);
bool REAL(Texture_loadBmp)(Texture* self, const char* path);
DibImage* REAL(loadDibImage)(const char* path);
void REAL(loadMesh)(const char* base);
void REAL(initExtensions)();
void REAL(loadVertexProgram)();
void REAL(drawRoom)();
void REAL(drawMesh)();
#if FRAME_BENCH_FRAGMENT_PROGRAM
void REAL(loadFragmentProgram)();
#endif

void WRAP(initScene)() {
    wrapsReached = true;
    const double start = wallMs();
    REAL(initScene)();
    steps.initScene += wallMs() - start;
}

void WRAP(loadKeyOverlay)(const char* path) {
    timedStep(steps.overlay, [&] { REAL(loadKeyOverlay)(path); });
}

bool WRAP(Texture_loadBmp)(Texture* self, const char* path) {
    bool result = false;
    const bool outermost = wrapDepth == 0;
    inMapLoad = outermost;
    timedStep(steps.maps, [&] { result = REAL(Texture_loadBmp)(self, path); });
    inMapLoad = false;
    return result;
}

DibImage* WRAP(loadDibImage)(const char* path) {
    const double start = wallMs();
    DibImage* image = REAL(loadDibImage)(path);
    if (inMapLoad) steps.mapDecode += wallMs() - start;
    return image;
}

void WRAP(loadMesh)(const char* base) {
    timedStep(steps.mesh, [&] { REAL(loadMesh)(base); });
}

void WRAP(initExtensions)() {
    timedStep(steps.extensions, [&] { REAL(initExtensions)(); });
}

void WRAP(loadVertexProgram)() {
    timedStep(steps.programs, [&] { REAL(loadVertexProgram)(); });
}

#if FRAME_BENCH_FRAGMENT_PROGRAM
void WRAP(loadFragmentProgram)() {
    timedStep(steps.programs, [&] { REAL(loadFragmentProgram)(); });
}
#endif

void WRAP(drawRoom)() {
    REAL(drawRoom)();
    const bool first = roomsInFrame++ == 0;
    if ((flushPoints & afterRoom) || (first && (flushPoints & afterFirstRoom))) glFlush();
}

void WRAP(drawMesh)() {
    REAL(drawMesh)();
    if (flushPoints & afterMesh) glFlush();
}

// The floor keeps the frame around the pass (clear, camera, blending of the
// second light, markers, overlay) and the geometry, and textures with the
// base map alone, trilinear like the program's maps.
void WRAP(drawLitScene)() {
    if (passesInFrame++ == 1 && (flushPoints & afterFirstPass)) glFlush();
    if (pass == Pass::program) {
        if (fragmentOverride) bindProgram(GL_FRAGMENT_PROGRAM_ARB, fragmentOverride);
        REAL(drawLitScene)();
        if (fragmentOverride) bindProgram(GL_FRAGMENT_PROGRAM_ARB, ownFragmentProgram());
        return;
    }
    if (pass == Pass::twoMapsModulated) {
        // dot3demo's own pass, its DOT3 combiner turned into plain
        // modulation by the wrapped glTexEnvi below.
        REAL(drawLitScene)();
        return;
    }
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    baseMap->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (pass == Pass::floorVertexProgram) {
        glExtensions.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, lightPosition.x,
                                                lightPosition.y, lightPosition.z, 1.0f);
        glExtensions.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, eyePosition.x,
                                                eyePosition.y, eyePosition.z, 1.0f);
        glEnable(GL_VERTEX_PROGRAM_ARB);
    }
    drawRoom();
    drawMesh();
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Two maps modulated: unit 0's combiner, asked for by dot3demo's pass, set to
// GL_MODULATE; the combiner's own settings then go unused.
void __real_glTexEnvi(GLenum target, GLenum name, GLint value);
void __wrap_glTexEnvi(GLenum target, GLenum name, GLint value) {
    if (pass == Pass::twoMapsModulated && name == GL_TEXTURE_ENV_MODE && value == GL_COMBINE_EXT) {
        value = GL_MODULATE;
    }
    __real_glTexEnvi(target, name, value);
}
}  // extern "C"
