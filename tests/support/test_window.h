// One window with an OpenGL context, made through the Win32 subset as the
// programs' shell makes it, for the test and check programs that need a
// context of their own.
#pragma once

#include "platform/win32.h"

struct TestGLContext {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
};

// A double-buffered RGBA request of 32 colour and 4 alpha bits, with the
// given depth and stencil bits.
PIXELFORMATDESCRIPTOR testPixelFormatRequest(int depthBits, int stencilBits);

// Registers an own-DC class of that name for proc; false when it cannot.
bool registerTestWindowClass(const char* className, WNDPROC proc);

// Registers className, makes a popup window of the given client size, sets
// the requested format (16 depth and 4 stencil bits) and makes a context
// current. Null when a step fails, naming the step.
const char* makeTestGLContext(const char* className, int width, int height,
                              TestGLContext& made);

// Waits for the last frame, then releases the context, the device context,
// the window and the class: llvmpipe may still be drawing, and a context left
// current while the X connection closes at exit can leave the driver's
// teardown waiting on its own rasteriser threads for ever.
void endTestGLContext(const char* className, TestGLContext& made);
