// The key-help picture added over the bottom-right 256 x 256 pixels.
#pragma once

#include "framework/resources/texture.h"

extern Texture* overlayTexture;

void loadKeyOverlay(const char* path);

// Expects unit 0 active, 2D texturing on and GL_MODULATE; leaves blending on
// (GL_ONE, GL_ONE), the depth test off and the projection in pixels.
void drawKeyOverlay();
