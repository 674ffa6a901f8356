// State shared by the pieces of the Win32 subset on SDL2. Handles are
// pointers to these records; every call checks that a handle is still live
// before using it, as Windows rejects stale handles instead of crashing.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/win32.h"

struct PixelFormatAttributes {
    int depthBits;
    int stencilBits;
    bool operator==(const PixelFormatAttributes& other) const {
        return depthBits == other.depthBits && stencilBits == other.stencilBits;
    }
};

struct HINSTANCE__ {
    int unused;
};

struct HICON__ {
    SDL_Surface* surface;
};

struct HCURSOR__ {
    int unused;
};

struct HDC__ {
    HWND window;
    int chosenFormat;  // set by ChoosePixelFormat on this DC
};

struct HWND__ {
    SDL_Window* sdlWindow;
    std::string className;
    WNDPROC windowProc;
    HICON icon;
    DWORD style;
    std::string caption;
    int x;
    int y;
    int width;
    int height;
    bool visible;
    bool fullscreen;
    bool minimised;
    int pixelFormat;  // 0 until SetPixelFormat
    PixelFormatAttributes builtWith;
    HDC__ dc;
    bool dcHandedOut;
    bool glCapable;   // false when the driver gave no GL window: no context can be made
    bool xWindowGone;  // another client destroyed the X window under it
};

struct HGLRC__ {
    SDL_GLContext sdlContext;
    HWND window;  // the window it was created for
};

namespace sdl_layer {

// Initialises SDL's video subsystem once; false when there is no display.
bool ensureVideo();

HINSTANCE moduleHandle();

bool isLiveWindow(HWND window);
const std::vector<HWND>& liveWindowList();
bool isLiveDc(HDC dc);
bool isLiveContext(HGLRC context);
HWND windowForSdlId(Uint32 id);
void registerWindow(HWND window);
void unregisterWindow(HWND window);
bool classHasWindows(const std::string& className);
WNDPROC classWindowProc(const std::string& className, HICON* icon);

// (Re)creates the SDL window of a window record with the GL attributes of
// the given pixel format, hidden unless the record is visible.
bool buildSdlWindow(HWND window, const PixelFormatAttributes& format);

// The pixel formats offered: 1-based index into a small fixed table.
bool pixelFormatAttributes(int format, PixelFormatAttributes* attributes);

// Whether a mode the display offers meets a DEVMODE request's fields.
bool modeMatches(const SDL_DisplayMode& offered, const DEVMODEA& request);

// A pending full-screen mode from ChangeDisplaySettingsA, used by the next
// WS_POPUP window; false when none is set.
bool pendingFullscreenMode(SDL_DisplayMode* mode);
int lastDisplayIndex();
void noteWindowDisplay(HWND window);

// Releases whatever current context belongs to the window (before its SDL
// window goes away).
void releaseContextsOf(HWND window);

// Sent messages: the window procedure called directly.
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void postToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void dropMessagesFor(HWND window);

}  // namespace sdl_layer

namespace sdl_layer {

// The lParam of a key message: repeat count 1, bit 29 with Alt held, bit 30
// the previous key state, bit 31 set for a release.
LPARAM keyMessageParam(bool down, bool repeated, bool altHeld);

}  // namespace sdl_layer
