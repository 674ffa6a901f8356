// The thread's message queue. SDL's events become the messages Windows
// would produce: input is posted and comes out of PeekMessageA; size,
// activation and close are sent to the window procedure from inside
// PeekMessageA, as Windows dispatches its sent messages there.
#include <deque>

#include "platform/sdl/display_connection.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/x11_window_loss.h"

namespace sdl_layer {

namespace {

std::deque<MSG> postedMessages;
bool quitPosted = false;
int quitCode = 0;

bool passesFilter(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

void postKey(HWND window, const SDL_KeyboardEvent& key) {
    int virtualKey = virtualKeyFor(key.keysym.scancode, key.keysym.sym);
    if (virtualKey == 0) {
        return;
    }
    bool down = key.state == SDL_PRESSED;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Alt with Ctrl is AltGr on Windows and gives ordinary key messages.
    bool system = (alt && !ctrl) || virtualKey == VK_F10 ||
                  (virtualKey == VK_MENU && !ctrl);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                        : (system ? WM_SYSKEYUP : WM_KEYUP);
    postToQueue(window, message, static_cast<WPARAM>(virtualKey),
                keyMessageParam(down, key.repeat != 0, alt && !ctrl));
}

void setMinimised(HWND window, bool minimised) {
    if (window->minimised == minimised) {
        return;
    }
    window->minimised = minimised;
    if (minimised) {
        sendToWindow(window, WM_SIZE, SIZE_MINIMIZED, 0);
        sendToWindow(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    } else {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window->sdlWindow, &width, &height);
        sendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        sendToWindow(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    }
}

void translateWindowEvent(HWND window, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int width = event.data1;
        int height = event.data2;
        keepSizeWithinBounds(window, &width, &height);
        if (!window->minimised) {
            sendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        }
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        setMinimised(window, true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        setMinimised(window, false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!window->minimised) {
            sendToWindow(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!window->minimised) {
            sendToWindow(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box: the system menu's Close, which sends WM_CLOSE.
        sendToWindow(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

HWND windowOverXWindow(unsigned long xWindow) {
    for (HWND live : liveWindowList()) {
        if (!live->xWindowGone && xWindowOf(live->sdlWindow) == xWindow) {
            return live;
        }
    }
    return nullptr;
}

// Another client destroyed the window: Windows knows no such thing, so it
// goes as by its close box, and nothing draws into it any more.
void noteWindowDestroyedOutside(unsigned long xWindow) {
    HWND window = windowOverXWindow(xWindow);
    if (!window) {
        return;
    }
    window->xWindowGone = true;
    noteXWindowGone(xWindow);
    sendToWindow(window, WM_CLOSE, 0, 0);
}

void pumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_SYSWMEVENT:
            if (unsigned long destroyed = destroyedXWindow(event)) {
                noteWindowDestroyedOutside(destroyed);
            }
            break;
        case SDL_WINDOWEVENT: {
            HWND window = windowForSdlId(event.window.windowID);
            if (window) {
                translateWindowEvent(window, event.window);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND window = windowForSdlId(event.key.windowID);
            if (window) {
                postKey(window, event.key);
            }
            break;
        }
        default:
            break;
        }
    }
    endIfWaylandConnectionLost();
}

}  // namespace

LPARAM keyMessageParam(bool down, bool repeated, bool altHeld) {
    DWORD param = 1;  // repeat count
    if (altHeld) {
        param |= 1u << 29;
    }
    if (!down || repeated) {
        param |= 1u << 30;
    }
    if (!down) {
        param |= 1u << 31;
    }
    return static_cast<LPARAM>(param);
}

LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!isLiveWindow(window)) {
        return 0;
    }
    return window->windowProc(window, message, wParam, lParam);
}

void postToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt.x = 0;
    msg.pt.y = 0;
    postedMessages.push_back(msg);
}

void dropMessagesFor(HWND window) {
    for (auto it = postedMessages.begin(); it != postedMessages.end();) {
        if (it->hwnd == window) {
            it = postedMessages.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace sdl_layer

using namespace sdl_layer;

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                         UINT removeFlags) {
    if (!msg) {
        return FALSE;
    }
    pumpEvents();
    for (auto it = postedMessages.begin(); it != postedMessages.end(); ++it) {
        if (passesFilter(*it, window, filterMin, filterMax)) {
            *msg = *it;
            if (removeFlags & PM_REMOVE) {
                postedMessages.erase(it);
            }
            return TRUE;
        }
    }
    // WM_QUIT comes only once nothing else is waiting, as on Windows.
    bool quitInRange = (filterMin == 0 && filterMax == 0) ||
                       (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    if (quitPosted && quitInRange) {
        msg->hwnd = nullptr;
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(quitCode);
        msg->lParam = 0;
        msg->time = GetTickCount();
        msg->pt.x = 0;
        msg->pt.y = 0;
        if (removeFlags & PM_REMOVE) {
            quitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    // No character messages: nothing in the programs reads WM_CHAR.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    // Thread messages (no window) are not dispatched.
    if (!msg || !isLiveWindow(msg->hwnd)) {
        return 0;
    }
    return sendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !isLiveWindow(window)) {
        return FALSE;
    }
    postToQueue(window, message, wParam, lParam);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendToWindow(window, message, wParam, lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
}
