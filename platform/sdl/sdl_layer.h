// What the files of the Win32 subset on SDL2 share: the records behind the
// handles, and the helpers one file offers the others. Every call checks
// that a handle is still live before using it, as Windows rejects stale
// handles instead of crashing.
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
    bool glCapable;   // false when the driver gave no GL window: no context can be made
    bool xWindowGone;  // another client destroyed the X window under it
    // Whether the swap must make the picture opaque: decided at the first
    // swap of each SDL window, -1 until then.
    signed char fillsAlpha;
};

struct HGLRC__ {
    SDL_GLContext sdlContext;
    HWND window;  // the window it was created for
};

namespace sdl_layer {

// The pixel formats offered, best first, all RGBA 8-8-8-8 and
// double-buffered; format n is entry n - 1. A window starts with the first,
// so that a program asking for no more needs no second SDL window.
const PixelFormatAttributes offeredFormats[] = {
    {24, 8},
    {32, 8},
};
const int offeredFormatCount = sizeof offeredFormats / sizeof offeredFormats[0];

// layer_state.cpp: SDL's video, the live windows and the current context.

// Initialises SDL's video subsystem once; false when there is no display.
bool ensureVideo();

bool isLiveWindow(HWND window);
const std::vector<HWND>& liveWindowList();
bool isLiveDc(HDC dc);
HWND windowForSdlId(Uint32 id);
void registerWindow(HWND window);
void unregisterWindow(HWND window);

// The thread's current device and rendering context, as wglMakeCurrent
// left them.
HDC currentDc();
HGLRC currentContext();
void setCurrent(HDC dc, HGLRC context);
// Makes nothing current if the current context draws into the window
// (before its SDL window goes away).
void releaseContextsOf(HWND window);

// window_class.cpp

WNDPROC classWindowProc(const std::string& className, HICON* icon);

// window.cpp

// (Re)creates the SDL window of a window record with the GL attributes of
// the given pixel format, hidden unless the record is visible.
bool buildSdlWindow(HWND window, const PixelFormatAttributes& format);
// Another client may size the window far past the screen (X takes up to
// 32767 x 32767), and the driver would render every pixel of it: a size
// past the desktop and the driver's largest viewport is put back within
// them, never below the size the window was made with. True when the size
// was changed.
bool keepSizeWithinBounds(HWND window, int* width, int* height);

// display.cpp

// Whether a mode the display offers meets a DEVMODE request's fields.
bool modeMatches(const SDL_DisplayMode& offered, const DEVMODEA& request);

// A pending full-screen mode from ChangeDisplaySettingsA, used by the next
// WS_POPUP window; false when none is set.
bool pendingFullscreenMode(SDL_DisplayMode* mode);
// Later mode changes look for modes on the display the window is on.
void noteWindowDisplay(HWND window);

// messages.cpp

// Sent messages: the window procedure called directly.
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void postToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void dropMessagesFor(HWND window);
// A window just shown gets the keyboard, as Windows activates it, and hears
// at once of the keys held down (before the program's set-up keeps it from
// taking its messages).
void noteWindowShown();
// The lParam of a key message: repeat count 1, bit 29 with Alt held, bit 30
// the previous key state, bit 31 set for a release.
LPARAM keyMessageParam(bool down, bool repeated, bool altHeld);

}  // namespace sdl_layer
