// What the files of the layer share: SDL's video, the live windows and the
// thread's current context.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/sdl/display_connection.h"
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/standard_error.h"
#include "platform/sdl/x11_mode_restore.h"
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

// libwayland complains on standard error before it gives up when it has no
// socket to try, which would put its line ahead of ours.
bool waylandUnreachable() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    return !std::getenv("WAYLAND_SOCKET") && !(display && display[0] == '/') &&
           !(runtimeDir && runtimeDir[0]);
}

bool isWayland(const char* driver) {
    return strcasecmp(driver, "wayland") == 0;
}

// Unless the user names drivers, tries SDL's own order without the ones
// that cannot show a window here; false when that leaves none. Of the named
// ones only a Wayland that SDL would crash on is left out.
bool chooseVideoDrivers(bool* waylandLeftOut) {
    std::string drivers;
    bool changed = false;
    auto add = [&drivers](const std::string& driver) {
        drivers += drivers.empty() ? "" : ",";
        drivers += driver;
    };
    if (const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        std::string list = named;
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            std::string driver = list.substr(start, end - start);
            if (isWayland(driver.c_str()) && !waylandUnreachable() && !waylandServes()) {
                changed = *waylandLeftOut = true;
            } else {
                add(driver);
            }
            start = end + 1;
        }
        if (changed) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        return !drivers.empty();
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0 ||
            strcasecmp(driver, "evdev") == 0 ||
            (isWayland(driver) && (waylandUnreachable() || !waylandServes()))) {
            continue;
        }
        add(driver);
    }
    if (drivers.empty()) {
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

void shutDownVideo() {
    // Leaving a changed display mode behind would outlive the process. SDL
    // would wait for ever for replies on a lost connection.
    if (!xConnectionLost() && !waylandConnectionLost()) {
        SDL_Quit();
        modeRestoreDone();
    }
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
        bool ownChoice = !SDL_GetHint(SDL_HINT_VIDEODRIVER);
        bool waylandLeftOut = false;
        videoReady = chooseVideoDrivers(&waylandLeftOut) && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (videoReady && !showsWindows()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            videoReady = false;
        }
        if (!videoReady && (ownChoice || waylandLeftOut)) {
            const std::string cause = displayFailureCause(SDL_GetError());
            if (!cause.empty()) {
                SDL_SetError("no display to show windows on: %s", cause.c_str());
            } else if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
                SDL_SetError("no display to show windows on");
            } else {
                SDL_SetError("no display to show windows on (DISPLAY and WAYLAND_DISPLAY are "
                             "not set)");
            }
        }
        if (videoReady) {
            installXErrorHandler();
            installXConnectionLostHandler();
            std::atexit(shutDownVideo);
        } else {
            tellStandardError("(no window can be opened: %s)\n", SDL_GetError());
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
