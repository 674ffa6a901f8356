// The entry point's loop and the window procedure's shell state.
#pragma once

#include "platform/win32.h"

extern bool keys[256];
extern bool windowActive;

extern const char* const windowCaption;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool drawFrame();
