// The application window with its device and OpenGL rendering context.
#pragma once

#include <cstdint>

#include "platform/win32.h"

extern HINSTANCE instanceHandle;
extern HWND windowHandle;
extern HDC deviceContext;
extern HGLRC renderingContext;
extern bool fullscreen;
extern int32_t viewWidth;
extern int32_t viewHeight;

// Set when a creation ended because the user declined to go on windowed:
// that is the user's choice, not a failure.
extern bool windowSetupDeclined;

// The pixel format every creation asks for, built by the first one.
extern PIXELFORMATDESCRIPTOR pixelFormatRequest;

bool createAppWindow(const char* caption, int width, int height, int colourBits,
                     bool fullscreenRequest);
void destroyAppWindow();
void resizeViewport(int width, int height);
bool initRendering();
void releaseScene();

// The mode request of a full-screen creation (148 bytes in use).
DEVMODEA displayModeRequest(int width, int height, int colourBits);
