// dot3demo's scene: an ARB vertex program packs the tangent-space light
// direction into the primary colour, the combiner's DOT3 on unit 0 takes it
// against the bump map, and unit 1 modulates by the base map.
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

void initScene() {
    setFixedSceneState();

    // Before the checks, so the picture is loaded even when one of them ends
    // the process.
    loadKeyOverlay("./data/keys1.bmp");

    initExtensions();
    requireExtension(glExtensions.hasARBVertexProgram, "ARB_vertex_program");
    requireExtension(glExtensions.hasEXTTextureEnvDot3, "GL_EXT_texture_env_dot3");
    requireMultitexture();

    // The gloss map is loaded like the others but never bound here.
    loadSceneMaps();

    loadMesh("./data/tric");

    // Stays bound to its target for the life of the context.
    loadVertexProgram();
}

void drawLitScene() {
    // Rejected as an invalid enumerant on a driver without fragment programs,
    // which changes nothing.
    glDisable(GL_FRAGMENT_PROGRAM_ARB);

    // Unit 0: 4 ((c - 1/2) . (n - 1/2)) of the packed light vector from the
    // vertex program and the packed bump normal, into all four channels.
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    bumpMap->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_DOT3_RGBA_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_PREVIOUS_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);

    // Unit 1: times the base colour.
    glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    baseMap->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    glExtensions.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, lightPosition.x,
                                            lightPosition.y, lightPosition.z, 1.0f);

    glEnable(GL_VERTEX_PROGRAM_ARB);

    drawRoom();
    drawMesh();

    // The overlay draws on unit 0 and needs it back in GL_MODULATE.
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_VERTEX_PROGRAM_ARB);
}
