// The three material maps of a scene; each program defines them and its
// initScene fills them on every new rendering context.
#pragma once

#include "framework/resources/texture.h"

extern Texture* bumpMap;
extern Texture* glossMap;
extern Texture* baseMap;
