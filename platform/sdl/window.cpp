// Windows of the subset: one SDL window per HWND, created hidden so that
// the GL visual can still be chosen by SetPixelFormat.
#include <algorithm>
#include <cstring>

#include <GL/gl.h>

#include "platform/held_signal.h"
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/standard_error.h"
#include "platform/sdl/text_encoding.h"
#include "platform/sdl/x11_mode_restore.h"
#include "platform/sdl/x11_window_loss.h"

namespace sdl_layer {

namespace {

void setGlAttributes(const PixelFormatAttributes& format) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The programs use the fixed-function pipeline and ARB programs.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

void clientSize(HWND window, int* width, int* height) {
    if (window->sdlWindow) {
        SDL_GetWindowSize(window->sdlWindow, width, height);
        keepSizeWithinBounds(window, width, height);
    } else {
        *width = window->width;
        *height = window->height;
    }
}

LPARAM sizeParam(int width, int height) {
    return MAKELPARAM(width, height);
}

// SDL 2.26 crashes in its libdecor code on Wayland when a window is made
// after another was destroyed, which is what every F8 does. There the SDL
// window of a destroyed HWND is kept and given to the next one. It stays
// mapped: shown again after a hide it stays black once it was full screen.
SDL_Window* keptWindow = nullptr;
PixelFormatAttributes keptWindowFormat;

bool windowsAreKept() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

bool keepSdlWindow(HWND window) {
    if (keptWindow || !window->glCapable || !windowsAreKept()) {
        return false;
    }
    if (window->fullscreen) {
        SDL_SetWindowFullscreen(window->sdlWindow, 0);
    }
    // What it reported belongs to the window that is gone.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    keptWindow = window->sdlWindow;
    keptWindowFormat = window->builtWith;
    return true;
}

// The kept window made over for a new HWND, or null.
SDL_Window* reuseKeptWindow(HWND window, const PixelFormatAttributes& format, Uint32 flags) {
    if (!keptWindow) {
        return nullptr;
    }
    SDL_Window* reused = keptWindow;
    keptWindow = nullptr;
    if (!(keptWindowFormat == format)) {
        SDL_DestroyWindow(reused);
        return nullptr;
    }
    SDL_SetWindowTitle(reused, window->caption.c_str());
    SDL_SetWindowBordered(reused, (flags & SDL_WINDOW_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(reused, (flags & SDL_WINDOW_RESIZABLE) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(reused, window->width, window->height);
    SDL_SetWindowPosition(reused, window->x, window->y);
    SDL_DisplayMode mode;
    if ((flags & SDL_WINDOW_FULLSCREEN) && pendingFullscreenMode(&mode)) {
        // The mode first: a window already on screen keeps the one it goes
        // full screen with.
        SDL_SetWindowDisplayMode(reused, &mode);
        SDL_SetWindowFullscreen(reused, SDL_WINDOW_FULLSCREEN);
    }
    return reused;
}

}  // namespace

bool keepSizeWithinBounds(HWND window, int* width, int* height) {
    int maxWidth = 0;
    int maxHeight = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) {
            maxWidth = std::max(maxWidth, bounds.x + bounds.w);
            maxHeight = std::max(maxHeight, bounds.y + bounds.h);
        }
    }
    if (SDL_GL_GetCurrentContext()) {
        GLint largest[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
        if (largest[0] > 0 && largest[1] > 0) {
            maxWidth = maxWidth > 0 ? std::min(maxWidth, int(largest[0])) : int(largest[0]);
            maxHeight = maxHeight > 0 ? std::min(maxHeight, int(largest[1])) : int(largest[1]);
        }
    }
    if (maxWidth <= 0 || maxHeight <= 0) {
        return false;
    }
    maxWidth = std::max(maxWidth, window->width);
    maxHeight = std::max(maxHeight, window->height);
    if (*width <= maxWidth && *height <= maxHeight) {
        return false;
    }
    *width = std::min(*width, maxWidth);
    *height = std::min(*height, maxHeight);
    if (window->sdlWindow) {
        SDL_SetWindowSize(window->sdlWindow, *width, *height);
    }
    return true;
}

bool buildSdlWindow(HWND window, const PixelFormatAttributes& format) {
    if (window->sdlWindow) {
        destroySdlWindow(window->sdlWindow, window->xWindowGone);
        window->sdlWindow = nullptr;
    }
    setGlAttributes(format);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!(window->style & WS_POPUP)) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    SDL_DisplayMode mode;
    bool fullscreenMode = (window->style & WS_POPUP) && pendingFullscreenMode(&mode);
    if (fullscreenMode) {
        flags |= SDL_WINDOW_FULLSCREEN;
    } else if (window->style & WS_POPUP) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    // The GL driver opens its shader cache here, and would be ended by a
    // file size limit at the first byte.
    const HeldSignal fileSizeHeld(SIGXFSZ);
    window->sdlWindow = reuseKeptWindow(window, format, flags);
    if (!window->sdlWindow) {
        window->sdlWindow = SDL_CreateWindow(window->caption.c_str(), window->x, window->y,
                                             window->width, window->height, flags);
    }
    window->glCapable = window->sdlWindow != nullptr;
    if (!window->sdlWindow) {
        // Without a usable GL driver the window itself can still be made;
        // it is the rendering context that then cannot, as on Windows.
        tellStandardError("(no OpenGL window: %s)\n", SDL_GetError());
        window->sdlWindow = SDL_CreateWindow(window->caption.c_str(), window->x, window->y,
                                             window->width, window->height,
                                             flags & ~Uint32(SDL_WINDOW_OPENGL));
    }
    if (!window->sdlWindow) {
        return false;
    }
    if (fullscreenMode) {
        SDL_SetWindowDisplayMode(window->sdlWindow, &mode);
    }
    window->fullscreen = fullscreenMode;
    window->builtWith = format;
    window->fillsAlpha = -1;
    if (window->icon && window->icon->surface) {
        SDL_SetWindowIcon(window->sdlWindow, window->icon->surface);
    }
    noteOwnXWindow(xWindowOf(window->sdlWindow));
    if (window->visible) {
        SDL_ShowWindow(window->sdlWindow);
    }
    noteWindowDisplay(window);
    return true;
}

}  // namespace sdl_layer

using namespace sdl_layer;

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND, HMENU, HINSTANCE, void*) {
    if (!className) {
        return nullptr;
    }
    HICON icon = nullptr;
    WNDPROC windowProc = classWindowProc(className, &icon);
    if (!windowProc || !ensureVideo()) {
        return nullptr;
    }

    HWND window = new HWND__();
    window->sdlWindow = nullptr;
    window->className = className;
    window->windowProc = windowProc;
    window->icon = icon;
    window->style = style;
    window->caption = windows1252ToUtf8(windowName);
    window->x = x;
    window->y = y;
    window->width = width > 0 ? width : 1;
    window->height = height > 0 ? height : 1;
    window->visible = false;
    window->fullscreen = false;
    window->minimised = false;
    window->pixelFormat = 0;
    window->dc.window = window;
    window->glCapable = false;
    window->xWindowGone = false;

    if (!buildSdlWindow(window, offeredFormats[0])) {
        delete window;
        return nullptr;
    }
    registerWindow(window);

    // The messages Windows sends from inside CreateWindowEx.
    sendToWindow(window, WM_CREATE, 0, 0);
    int clientWidth = 0;
    int clientHeight = 0;
    clientSize(window, &clientWidth, &clientHeight);
    sendToWindow(window, WM_SIZE, SIZE_RESTORED, sizeParam(clientWidth, clientHeight));

    if (style & WS_VISIBLE) {
        ShowWindow(window, SW_SHOW);
    }
    return isLiveWindow(window) ? window : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window) {
    if (!isLiveWindow(window)) {
        return FALSE;
    }
    sendToWindow(window, WM_DESTROY, 0, 0);
    releaseContextsOf(window);
    dropMessagesFor(window);
    unregisterWindow(window);
    if (window->sdlWindow && (window->xWindowGone || !keepSdlWindow(window))) {
        destroySdlWindow(window->sdlWindow, window->xWindowGone);
    }
    if (window->fullscreen) {
        // SDL put the desktop's mode back with the window.
        modeRestoreDone();
    }
    delete window;
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    if (!isLiveWindow(window)) {
        return FALSE;
    }
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        if (window->visible) {
            window->visible = false;
            SDL_HideWindow(window->sdlWindow);
            sendToWindow(window, WM_SHOWWINDOW, FALSE, 0);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        window->visible = true;
        SDL_ShowWindow(window->sdlWindow);
        SDL_MinimizeWindow(window->sdlWindow);
        break;
    default: {
        if (window->visible && command != SW_RESTORE) {
            break;
        }
        window->visible = true;
        sendToWindow(window, WM_SHOWWINDOW, TRUE, 0);
        SDL_ShowWindow(window->sdlWindow);
        if (command == SW_RESTORE) {
            SDL_RestoreWindow(window->sdlWindow);
        }
        // Showing a top-level window activates it, and Windows reports the
        // client size once more on the way.
        SDL_RaiseWindow(window->sdlWindow);
        noteWindowShown();
        int clientWidth = 0;
        int clientHeight = 0;
        clientSize(window, &clientWidth, &clientHeight);
        sendToWindow(window, WM_SIZE, SIZE_RESTORED, sizeParam(clientWidth, clientHeight));
        sendToWindow(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        break;
    }
    }
    return wasVisible;
}

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) {
    // On X11 the window manager adds the frame around the window SDL makes,
    // so the outer size asked for is the client size: nothing to add.
    return rect ? TRUE : FALSE;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    if (!isLiveWindow(window) || !rect) {
        return FALSE;
    }
    int width = 0;
    int height = 0;
    clientSize(window, &width, &height);
    if (window->minimised) {
        width = 0;
        height = 0;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = width;
    rect->bottom = height;
    return TRUE;
}

HWND WINAPI GetFocus() {
    if (!ensureVideo()) {
        return nullptr;
    }
    SDL_Window* focused = SDL_GetKeyboardFocus();
    return focused ? windowForSdlId(SDL_GetWindowID(focused)) : nullptr;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window, as the system menu's default does.
        if (wParam == VK_F4 && (lParam & (1L << 29))) {
            sendToWindow(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}
