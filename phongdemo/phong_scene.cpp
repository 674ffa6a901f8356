// phongdemo's scene: per-pixel Phong lighting by an ARB vertex and fragment
// program over the base (unit 0), bump (unit 1) and gloss (unit 2) maps.
#include "framework/geometry/mesh_draw.h"
#include "framework/geometry/mesh_load.h"
#include "framework/geometry/room.h"
#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"
#include "framework/resources/gpu_program.h"
#include "framework/resources/required_extensions.h"
#include "framework/resources/texture.h"
#include "framework/scene/frame.h"
#include "framework/scene/key_overlay.h"
#include "framework/shell/hooks.h"
#include "framework/scene/scene_setup.h"
#include "phongdemo/phong_programs.h"

void initScene() {
    setFixedSceneState();

    // Before the checks, so the picture is loaded even when one of them ends
    // the process.
    loadKeyOverlay("./data/keys2.bmp");

    initExtensions();
    requireExtension(glExtensions.hasARBVertexProgram, "ARB_vertex_program");
    requireExtension(glExtensions.hasARBFragmentProgram, "ARB_fragment_program");
    requireMultitexture();

    loadSceneMaps();

    loadMesh("./data/tric");

    // Both stay bound to their targets for the life of the context.
    loadVertexProgram();
    loadFragmentProgram();
}

void drawLitScene() {
    // With a fragment program enabled the program picks the units it samples,
    // so no GL_TEXTURE_2D enable is needed.
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    baseMap->bind();
    glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
    bumpMap->bind();
    glExtensions.glActiveTextureARB(GL_TEXTURE2_ARB);
    glossMap->bind();

    glEnable(GL_FRAGMENT_PROGRAM_ARB);

    // Ambient, diffuse, specular scale, exponent.
    glExtensions.glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 0.1f, 0.1f, 0.1f, 1.0f);
    glExtensions.glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 1.0f, 1.0f, 1.0f, 1.0f);
    glExtensions.glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 2.0f, 2.0f, 2.0f, 1.0f);
    glExtensions.glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 3, 24.0f, 0.0f, 0.0f, 0.0f);

    glExtensions.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, lightPosition.x,
                                            lightPosition.y, lightPosition.z, 1.0f);
    glExtensions.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, eyePosition.x,
                                            eyePosition.y, eyePosition.z, 1.0f);

    glEnable(GL_VERTEX_PROGRAM_ARB);

    drawRoom();
    drawMesh();

    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
}
