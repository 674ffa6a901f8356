// Whether what a window's GL alpha holds reaches the screen.
#pragma once

#include <SDL.h>

namespace sdl_layer {

// True where a compositor may blend the window by its alpha: an X visual
// whose XRender format has an alpha mask, or on Wayland an EGL config with
// alpha whose surface is not presented opaque. Asked while the window's
// context is current; true when it cannot be told.
bool windowAlphaIsShown(SDL_Window* window);

}  // namespace sdl_layer
