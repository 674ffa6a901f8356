// The layer's own X calls (platform/sdl/x11_calls.h, loaded at run time, so
// that no test links libX11 itself): for a GL test to ask the X server what
// it holds, make X errors of its own and play another client; and the X
// display and window under one of the layer's windows.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/x11_calls.h"

using sdl_layer::XCalls;

// Xlib's calls, or null if the library or any of its functions is missing.
inline const XCalls* xCalls() {
    return sdl_layer::xCalls(sdl_layer::libX11);
}

// The X display and window SDL made for a window; a null display when SDL
// gives none or the window is no X11 window.
struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

inline X11Window x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}
