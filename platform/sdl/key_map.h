// The one mapping from SDL keys to Windows virtual-key codes.
#pragma once

#include <SDL.h>

namespace sdl_layer {

// The virtual-key code of a key, 0 for keys Windows has no code for.
// Letters follow the keyboard layout (the keycode), as virtual-key codes do
// on Windows; every other key goes by its position (the scancode).
int virtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode);

}  // namespace sdl_layer
