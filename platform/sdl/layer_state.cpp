// What the files of the layer share: SDL's video, the live windows and the
// thread's current context.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/x11_window_loss.h"

namespace sdl_layer {

namespace {

bool videoTried = false;
bool videoReady = false;

std::vector<HWND> liveWindows;
HDC currentDeviceContext = nullptr;
HGLRC currentRenderingContext = nullptr;

// Without a display SDL falls back to drivers that draw nowhere; a program
// started there would run unseen for ever. They count only when asked for.
bool showsWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        return false;
    }
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) {
        return true;
    }
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return requested && std::strstr(requested, driver) != nullptr;
}

void shutDownVideo() {
    // Leaving a changed display mode behind would outlive the process.
    SDL_Quit();
}

}  // namespace

bool ensureVideo() {
    if (!videoTried) {
        videoTried = true;
        // Ctrl+C and kill end the process as for any Linux program; the
        // Win32 programs have no console to receive them anyway.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A full-screen window that loses the focus stays as it is.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (videoReady && !showsWindows()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            videoReady = false;
            SDL_SetError("no display to show windows on");
        }
        if (videoReady) {
            watchX11();
            std::atexit(shutDownVideo);
        } else {
            std::fprintf(stderr, "(no window can be opened: %s)\n", SDL_GetError());
            std::fflush(stderr);
        }
    }
    return videoReady;
}

const std::vector<HWND>& liveWindowList() {
    return liveWindows;
}

bool isLiveWindow(HWND window) {
    if (!window) {
        return false;
    }
    for (HWND live : liveWindows) {
        if (live == window) {
            return true;
        }
    }
    return false;
}

bool isLiveDc(HDC dc) {
    if (!dc) {
        return false;
    }
    for (HWND live : liveWindows) {
        if (&live->dc == dc) {
            return true;
        }
    }
    return false;
}

HWND windowForSdlId(Uint32 id) {
    for (HWND live : liveWindows) {
        if (live->sdlWindow && SDL_GetWindowID(live->sdlWindow) == id) {
            return live;
        }
    }
    return nullptr;
}

void registerWindow(HWND window) {
    liveWindows.push_back(window);
}

void unregisterWindow(HWND window) {
    for (size_t i = 0; i < liveWindows.size(); ++i) {
        if (liveWindows[i] == window) {
            liveWindows.erase(liveWindows.begin() + static_cast<long>(i));
            return;
        }
    }
}

HDC currentDc() {
    return currentDeviceContext;
}

HGLRC currentContext() {
    return currentRenderingContext;
}

void setCurrent(HDC dc, HGLRC context) {
    currentDeviceContext = dc;
    currentRenderingContext = context;
}

void releaseContextsOf(HWND window) {
    if (currentDeviceContext && currentDeviceContext->window == window) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        setCurrent(nullptr, nullptr);
    }
}

}  // namespace sdl_layer
