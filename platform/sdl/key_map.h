// The one mapping from SDL keys to Windows virtual-key codes.
#pragma once

#include <SDL.h>

namespace sdl_layer {

// The virtual-key code of a key, 0 for keys Windows has no code for here.
// As on Windows the layout decides: letters and the named keys (Escape, the
// function keys, modifiers, editing and cursor keys) go by what the key
// means in the current layout (the keycode). Digits, punctuation and the
// keypad go by their position (the scancode), and so does a key the layout
// gives no meaning at all.
int virtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode);

}  // namespace sdl_layer
