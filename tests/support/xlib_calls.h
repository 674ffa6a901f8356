// Xlib, loaded as the layer loads it (libX11.so.6, opened through SDL at run
// time, so that no test links libX11 itself): for a GL test to ask the X
// server what it holds, make X errors of its own and play another client;
// and the X display and window under one of the layer's windows.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

struct XCalls {
    Display* (*openDisplay)(const char*);
    int (*closeDisplay)(Display*);
    int (*destroyWindow)(Display*, Window);
    int (*mapWindow)(Display*, Window);
    int (*sync)(Display*, Bool);
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*);
    XImage* (*getImage)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
};

// Every call loaded, or null if the library or any of them is missing.
inline const XCalls* xCalls() {
    static XCalls calls = {};
    static bool loaded = [] {
        void* library = SDL_LoadObject("libX11.so.6");
        if (!library) return false;
        auto load = [library](auto& slot, const char* name) {
            void* address = SDL_LoadFunction(library, name);
            std::memcpy(&slot, &address, sizeof address);
            return address != nullptr;
        };
        return load(calls.openDisplay, "XOpenDisplay") &&
               load(calls.closeDisplay, "XCloseDisplay") &&
               load(calls.destroyWindow, "XDestroyWindow") && load(calls.mapWindow, "XMapWindow") &&
               load(calls.sync, "XSync") &&
               load(calls.getWindowAttributes, "XGetWindowAttributes") &&
               load(calls.getImage, "XGetImage");
    }();
    return loaded ? &calls : nullptr;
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
