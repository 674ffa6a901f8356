// What the two scenes' initScene share: the fixed state set first, and the
// three material maps, filled anew on every rendering context.
#pragma once

#include "framework/resources/texture.h"

extern Texture* bumpMap;
extern Texture* glossMap;
extern Texture* baseMap;

// The state neither scene changes afterwards.
void setFixedSceneState();

// Loads ./data/mbumpmap.bmp, mglossmap.bmp and mbasemap.bmp in that order,
// each with trilinear minification. A damaged map shows its message and
// leaves an empty texture in its place.
void loadSceneMaps();
