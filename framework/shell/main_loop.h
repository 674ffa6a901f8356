// The entry point's loop and the window procedure's shell state.
#pragma once

#include "platform/win32.h"

extern bool keys[256];
extern bool windowActive;

extern const char* const windowCaption;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool drawFrame();

// One complete frame into the back buffer, which drawFrame asks for by name:
// the shared frame above the shell (framework/scene/frame.cpp) brings it, or
// a shell test's fake.
void renderFrame();
