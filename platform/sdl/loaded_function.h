// The one way the layer fills its tables of calls from libraries it opens
// with SDL_LoadObject (Xlib and its extensions, libxcb, libwayland-client).
#pragma once

#include <SDL.h>

#include <cstring>

namespace sdl_layer {

// The address of name in library, into a typed pointer; false, and the
// pointer null, when the library has no such symbol.
template <typename Pointer>
bool loadFunction(void* library, Pointer& slot, const char* name) {
    static_assert(sizeof(Pointer) == sizeof(void*), "not a pointer");
    void* address = SDL_LoadFunction(library, name);
    std::memcpy(&slot, &address, sizeof address);
    return address != nullptr;
}

}  // namespace sdl_layer
