/*
 * Opens the X libraries on demand and fills one shared table of function pointers from them. Two
 * bit masks record which libraries were tried and which resolved completely, so a failed one is
 * not tried again.
 */
#include "platform/sdl/x11_calls.h"

#include <SDL.h>
#include <X11/XKBlib.h>

#include <cstring>
#include <type_traits>

#include "platform/sdl/loaded_function.h"

namespace sdl_layer {

namespace {

// Each line as the library declares it: a wrong type fails the build here,
// not a call at run time. Nothing is linked for an unevaluated address.
#define VELMORA_X11_SAME_AS_HEADER(library, result, name, parameters)                 \
    static_assert(std::is_same<decltype(&::name), result(*) parameters>::value, #name \
                  " differs from its declaration in the X headers");
VELMORA_X11_CALLS(VELMORA_X11_SAME_AS_HEADER)
#undef VELMORA_X11_SAME_AS_HEADER

struct LibraryFile {
    XLibrary library;
    const char* file;
};

const LibraryFile libraryFiles[] = {
    {libX11, "libX11.so.6"},
    {libXrandr, "libXrandr.so.2"},
    {libXrender, "libXrender.so.1"},
};

XCalls calls = {};
unsigned tried = 0;
unsigned loaded = 0;

// The first missing function stops the remaining lookups and leaves the library's bit unset.
// Entries already filled stay in the table, so a caller must ask for each library whose members it
// uses.
void load(XLibrary library, const char* file) {
    void* handle = SDL_LoadObject(file);
    bool all = handle != nullptr;
#define VELMORA_X11_RESOLVE(entryLibrary, result, name, parameters) \
    if (all && entryLibrary == library) {                           \
        all = loadFunction(handle, calls.name, #name);              \
    }
    VELMORA_X11_CALLS(VELMORA_X11_RESOLVE)
#undef VELMORA_X11_RESOLVE
    if (all) {
        loaded |= library;
    }
}

}  // namespace

const XCalls* xCalls(unsigned libraries) {
    for (const LibraryFile& entry : libraryFiles) {
        if ((libraries & entry.library) && !(tried & entry.library)) {
            tried |= entry.library;
            load(entry.library, entry.file);
        }
    }
    // Every requested bit must be set: with only libX11 loaded, asking for libX11 | libXrender
    // compares 1 with 5 and gives null.
    return (loaded & libraries) == libraries ? &calls : nullptr;
}

bool sdlVideoIsX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace sdl_layer
