/*
 * Sets the OpenGL state both scenes share and fills their three material maps, which the lighting
 * passes later bind.
 */
#include "framework/scene/scene_setup.h"

#include "framework/gl/gl_api.h"
#include "framework/gl/scene_steps.h"

// Null until the first load; on a later context they still hold the old context's records, which
// loadTextureAnew frees.
Texture* bumpMap = nullptr;
Texture* glossMap = nullptr;
Texture* baseMap = nullptr;

namespace {

// Trilinear minification replaces the nearest-mipmap filter that create sets, and belongs to the
// texture object, so it must follow each load.
void loadMap(Texture*& map, const char* path) {
    loadTextureAnew(map, path);
    // loadBmp leaves the new texture bound on the active unit.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

}  // namespace

void setFixedSceneState() {
    const WatchedStep watched(SceneStep::fixedState);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_POLYGON_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
}

void loadSceneMaps() {
    loadMap(bumpMap, "./data/mbumpmap.bmp");
    loadMap(glossMap, "./data/mglossmap.bmp");
    loadMap(baseMap, "./data/mbasemap.bmp");
}
