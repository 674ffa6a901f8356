// Display modes and the cursor.
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/x11_mode_restore.h"

namespace sdl_layer {

namespace {

bool modePending = false;
SDL_DisplayMode pendingMode;
int displayIndex = 0;
int cursorCounter = 0;

}  // namespace

bool modeMatches(const SDL_DisplayMode& offered, const DEVMODEA& request) {
    if ((request.dmFields & DM_PELSWIDTH) && offered.w != static_cast<int>(request.dmPelsWidth)) {
        return false;
    }
    if ((request.dmFields & DM_PELSHEIGHT) &&
        offered.h != static_cast<int>(request.dmPelsHeight)) {
        return false;
    }
    // SDL names no format for some screens (30-bit ones): the depth is then
    // unknown, and X cannot change it anyway, so it does not count against
    // the mode.
    if ((request.dmFields & DM_BITSPERPEL) && offered.format != SDL_PIXELFORMAT_UNKNOWN) {
        // X reports a 32-bit pixel as depth 24; either counts as 32 bits.
        int storedBits = SDL_BYTESPERPIXEL(offered.format) * 8;
        int significantBits = static_cast<int>(SDL_BITSPERPIXEL(offered.format));
        int wanted = static_cast<int>(request.dmBitsPerPel);
        if (wanted != storedBits && wanted != significantBits) {
            return false;
        }
    }
    if ((request.dmFields & DM_DISPLAYFREQUENCY) && request.dmDisplayFrequency > 1 &&
        offered.refresh_rate != static_cast<int>(request.dmDisplayFrequency)) {
        return false;
    }
    return true;
}

bool pendingFullscreenMode(SDL_DisplayMode* mode) {
    if (!modePending) {
        return false;
    }
    *mode = pendingMode;
    return true;
}

void noteWindowDisplay(HWND window) {
    int index = SDL_GetWindowDisplayIndex(window->sdlWindow);
    if (index >= 0) {
        displayIndex = index;
    }
}

}  // namespace sdl_layer

using namespace sdl_layer;

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    if (!mode) {
        // Back to the desktop's mode: full-screen windows leave it.
        modePending = false;
        for (HWND window : liveWindowList()) {
            if (window->fullscreen) {
                SDL_SetWindowFullscreen(window->sdlWindow, 0);
                window->fullscreen = false;
            }
        }
        modeRestoreDone();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!ensureVideo()) {
        return DISP_CHANGE_FAILED;
    }
    // The record must reach at least the fields that describe the mode.
    if (mode->dmSize < offsetof(DEVMODEA, dmDisplayFlags)) {
        return DISP_CHANGE_BADMODE;
    }
    int count = SDL_GetNumDisplayModes(displayIndex);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode offered;
        if (SDL_GetDisplayMode(displayIndex, i, &offered) == 0 && modeMatches(offered, *mode)) {
            pendingMode = offered;
            modePending = true;
            guardModeChange(displayIndex);
            return DISP_CHANGE_SUCCESSFUL;
        }
    }
    return DISP_CHANGE_BADMODE;
}

int WINAPI ShowCursor(BOOL show) {
    cursorCounter += show ? 1 : -1;
    if (ensureVideo()) {
        SDL_ShowCursor(cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return cursorCounter;
}
