// The frame benchmark's interception: the scene's steps seen through the
// framework's seams (scene_steps.h, the frame's litPass), timed at start-up,
// flushed after at the points a row asks for, and the lighting pass swapped
// for plain texturing (the base map alone, fixed function) or, for dot3demo,
// its own pass with its DOT3 combiner turned into plain modulation. The scene code itself
// is the shipped one.
#include "bench/frame/frame_bench.h"

#include "framework/geometry/mesh_draw.h"
#include "framework/geometry/room.h"
#include "framework/gl/gl_extensions.h"
#include "framework/gl/scene_steps.h"
#include "framework/resources/texture.h"
#include "framework/scene/frame.h"
#include "framework/scene/scene_setup.h"
#include "framework/shell/hooks.h"
#if FRAME_BENCH_FRAGMENT_PROGRAM
#include "phongdemo/phong_programs.h"
#endif

namespace frame_bench {

StartupSteps steps;

namespace {

// Each start-up step is timed by its outermost report: loadMesh runs
// initExtensions again, the key overlay loads a texture.
int openSteps = 0;
double outermostStart = 0;
bool inMapLoad = false;
double pictureStart = 0;
double firstStepAt = -1;

double* bucketOf(SceneStep step) {
    switch (step) {
    case SceneStep::keyOverlay: return &steps.overlay;
    case SceneStep::extensions: return &steps.extensions;
    case SceneStep::map: return &steps.maps;
    case SceneStep::mesh: return &steps.mesh;
    case SceneStep::gpuProgram: return &steps.programs;
    default: return nullptr;
    }
}

// dot3demo's pass has set unit 0's DOT3 combiner and left unit 1 active when
// it draws the room: unit 0 turned to plain modulation there, the pass draws
// the same two maps without the combiner.
void modulateUnitZero() {
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
}

void aroundDraw(SceneStep step, bool done) {
    if (step == SceneStep::roomDraw && !done) {
        if (pass == Pass::twoMapsModulated) modulateUnitZero();
    } else if (step == SceneStep::roomDraw) {
        const bool first = roomsInFrame++ == 0;
        if ((flushPoints & afterRoom) || (first && (flushPoints & afterFirstRoom))) glFlush();
    } else if (flushPoints & afterMesh) {
        glFlush();
    }
}

// Both scenes' initScene begins with setFixedSceneState and ends with a
// program loaded, so its time runs from the first step's start to the last
// step's end.
void watchStep(SceneStep step, bool done) {
    if (step == SceneStep::roomDraw || step == SceneStep::meshDraw) {
        aroundDraw(step, done);
        return;
    }
    const double now = wallMs();
    if (firstStepAt < 0) firstStepAt = now;
    if (done) steps.initScene = now - firstStepAt;
    if (step == SceneStep::picture) {
        if (!done) pictureStart = now;
        if (done && inMapLoad) steps.mapDecode += now - pictureStart;
        return;
    }
    double* bucket = bucketOf(step);
    if (bucket == nullptr) return;
    if (!done && openSteps++ == 0) {
        outermostStart = now;
        inMapLoad = step == SceneStep::map;
    } else if (done && --openSteps == 0) {
        *bucket += now - outermostStart;
        inMapLoad = false;
    }
}

// Plain texturing keeps the frame around the pass (clear, camera, blending
// of the second light, markers, overlay) and the geometry, and textures with
// the base map alone, trilinear like the program's maps.
void plainTexturingPass() {
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    baseMap->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (pass == Pass::plainVertexProgram) {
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

void benchPass() {
    if (passesInFrame++ == 1 && (flushPoints & afterFirstPass)) glFlush();
    if (pass == Pass::program) {
        if (fragmentOverride) bindProgram(GL_FRAGMENT_PROGRAM_ARB, fragmentOverride);
        drawLitScene();
        if (fragmentOverride) bindProgram(GL_FRAGMENT_PROGRAM_ARB, ownFragmentProgram());
    } else if (pass == Pass::twoMapsModulated) {
        // dot3demo's own pass, turned to modulation as it draws the room.
        drawLitScene();
    } else {
        plainTexturingPass();
    }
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

void watchScene() {
    stepWatch = watchStep;
    litPass = benchPass;
}

}  // namespace frame_bench
