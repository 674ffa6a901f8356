// A real OpenGL context for the GL tier, made through the platform layer the
// programs use, so that wglGetCurrentDC and wglGetProcAddress answer as they
// do in the programs.
#pragma once

#include "support/test_window.h"

// The context made by main() before the tests run; current for every test.
const TestGLContext& testGLContext();

// Reads back the back buffer's pixels (RGB, bottom row first) of the whole
// 640 x 480 client area.
void readFramePixels(unsigned char* rgb, int width = 640, int height = 480);
