// The thread's message queue. SDL's events become the messages Windows
// would produce: input is posted and comes out of PeekMessageA; size,
// activation and close are sent to the window procedure from inside
// PeekMessageA, as Windows dispatches its sent messages there.
#include <SDL_syswm.h>

#include <deque>

#include "platform/sdl/display_connection.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/x11_calls.h"
#include "platform/sdl/x11_window_loss.h"

namespace sdl_layer {

namespace {

// Keyboard input is the thread's, not a window's: an entry of it whose
// window went, or that came while SDL named no window, goes to the window
// that has the keyboard when it is taken, as on Windows.
struct QueuedMessage {
    MSG msg;
    bool input;
};

std::deque<QueuedMessage> postedMessages;
// A flag instead of a queued message, so that quitting can wait behind everything posted, even
// what is posted after it.
bool quitPosted = false;
int quitCode = 0;

// A null window and a range of 0 to 0 each let everything through. With a window given, thread
// messages are held back too.
bool passesFilter(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Keys that were down when the window that had them went. SDL lets go of
// them then; the key is still held, and its next key-down in the new window
// is an auto-repeat, as Windows sends it.
bool heldOver[256] = {};
// Which keys the thread's key messages left down.
bool keyDown[256] = {};
// Key-downs made up for keys found held: SDL may still bring the press.
// Until it does, the key is watched as one held over.
bool toldDown[256] = {};

void postKey(HWND window, const SDL_KeyboardEvent& key) {
    int virtualKey = virtualKeyFor(key.keysym.scancode, key.keysym.sym);
    if (virtualKey == 0) {
        return;
    }
    bool down = key.state == SDL_PRESSED;
    bool alreadyTold = toldDown[virtualKey] && down && key.repeat == 0;
    toldDown[virtualKey] = false;
    bool repeated = key.repeat != 0 || (down && heldOver[virtualKey]);
    // From here on SDL knows the key's state and reports its release.
    heldOver[virtualKey] = false;
    if (alreadyTold) {
        return;
    }
    keyDown[virtualKey] = down;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Alt with Ctrl is AltGr on Windows and gives ordinary key messages.
    bool system = (alt && !ctrl) || virtualKey == VK_F10 ||
                  (virtualKey == VK_MENU && !ctrl);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                        : (system ? WM_SYSKEYUP : WM_KEYUP);
    postToQueue(window, message, static_cast<WPARAM>(virtualKey),
                keyMessageParam(down, repeated, alt && !ctrl));
    postedMessages.back().input = true;
}

// The window keyboard input goes to when SDL names none (until its focus
// arrives, some 200 ms after a window is shown) or it named a window that
// went: the newest one shown, which Windows activates as it shows it.
HWND keyboardWindow() {
    const std::vector<HWND>& live = liveWindowList();
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if ((*it)->visible && !(*it)->minimised && !(*it)->xWindowGone) {
            return *it;
        }
    }
    return nullptr;
}

// Which keys are physically down now, by virtual-key code, from the X
// server (SDL tells a new window of the modifiers held, never of the other
// keys), and which codes that can tell at all. False where nothing can be
// asked (another video driver).
bool keysHeldNow(SDL_Window* sdlWindow, bool held[256], bool known[256]) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XCalls* x = xCalls(libX11);
    char keymap[32];
    if (!x || !x->XQueryKeymap(info.info.x11.display, keymap)) {
        return false;
    }
    for (int code = 8; code < 256; ++code) {
        // X names most keysyms as SDL names its keys (Escape, F8, l, Return);
        // the keys it names otherwise stay unknown here.
        const char* name = x->XKeysymToString(
            x->XkbKeycodeToKeysym(info.info.x11.display, static_cast<KeyCode>(code), 0, 0));
        SDL_Keycode keycode = name ? SDL_GetKeyFromName(name) : SDLK_UNKNOWN;
        int virtualKey = keycode == SDLK_UNKNOWN
                             ? 0
                             : virtualKeyFor(SDL_GetScancodeFromKey(keycode), keycode);
        if (virtualKey != 0) {
            known[virtualKey] = true;
            held[virtualKey] = held[virtualKey] || (keymap[code / 8] & (1 << (code % 8)));
        }
    }
    return true;
}

// A window that has just got the keyboard hears of the keys pressed while
// none of the thread's windows had it, held still, as their auto-repeat
// would tell it on Windows. A key held over from a window that went is let
// go when it is no longer down: SDL never reports its release.
void tellHeldKeys(HWND window, bool gotTheKeyboard) {
    bool held[256] = {};
    bool known[256] = {};
    if (!keysHeldNow(window->sdlWindow, held, known)) {
        return;
    }
    for (int virtualKey = 1; virtualKey < 256 && gotTheKeyboard; ++virtualKey) {
        if (held[virtualKey] && !keyDown[virtualKey]) {
            keyDown[virtualKey] = true;
            toldDown[virtualKey] = true;
            heldOver[virtualKey] = true;
            postToQueue(window, WM_KEYDOWN, static_cast<WPARAM>(virtualKey),
                        keyMessageParam(true, false, false));
            postedMessages.back().input = true;
        }
    }
    for (int virtualKey = 1; virtualKey < 256; ++virtualKey) {
        if (heldOver[virtualKey] && known[virtualKey] && !held[virtualKey]) {
            heldOver[virtualKey] = false;
            toldDown[virtualKey] = false;
            keyDown[virtualKey] = false;
            postToQueue(window, WM_KEYUP, static_cast<WPARAM>(virtualKey),
                        keyMessageParam(false, false, false));
            postedMessages.back().input = true;
        }
    }
}

Uint32 keyboardWindowId = 0;

void noteKeyboardWindow() {
    HWND window = keyboardWindow();
    Uint32 id = window ? SDL_GetWindowID(window->sdlWindow) : 0;
    bool gotTheKeyboard = id != keyboardWindowId;
    keyboardWindowId = id;
    bool anyHeldOver = false;
    for (bool over : heldOver) {
        anyHeldOver = anyHeldOver || over;
    }
    if (window && (gotTheKeyboard || anyHeldOver)) {
        tellHeldKeys(window, gotTheKeyboard);
    }
}

void translateKey(const SDL_KeyboardEvent& key) {
    if (HWND window = windowForSdlId(key.windowID)) {
        postKey(window, key);
    } else if (key.windowID == 0 || key.state == SDL_PRESSED) {
        postKey(nullptr, key);
    } else {
        // SDL letting go of the keys of a window that is gone: no key went up.
        int virtualKey = virtualKeyFor(key.keysym.scancode, key.keysym.sym);
        if (virtualKey != 0) {
            heldOver[virtualKey] = true;
        }
    }
}

// The early return keeps repeated events from sending the pair of messages twice. The flag changes
// before anything is sent, because the window procedure may call PeekMessageA and so handle
// further events, which must see the new state.
void setMinimised(HWND window, bool minimised) {
    if (window->minimised == minimised) {
        return;
    }
    window->minimised = minimised;
    if (minimised) {
        sendToWindow(window, WM_SIZE, SIZE_MINIMIZED, 0);
        // The 1 in the high word says the window is minimised; the plain focus changes send 0
        // there.
        sendToWindow(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    } else {
        int width = 0;
        int height = 0;
        // This event brings no size with it, so SDL is asked for the current one.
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
        // Windows already marked as gone are passed over, so a second notice for the same X window
        // sends no second WM_CLOSE.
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
    // Marked before WM_CLOSE is sent: the window procedure may still draw while closing, and
    // SwapBuffers refuses a window with this mark. It may also destroy the window, so the record
    // is not touched after the send.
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
        case SDL_KEYUP:
            translateKey(event.key);
            break;
        default:
            break;
        }
    }
    endIfWaylandConnectionLost();
    noteKeyboardWindow();
}

}  // namespace

// A first press gives 0x00000001, a repeat 0x40000001 and a release 0xC0000001; Alt adds
// 0x20000000. Bit 30 says the key was down before, which is true of every release. The scan code
// bits stay 0.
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

// Calls the procedure directly, past the queue. The check also covers a series of sends in which
// an earlier one destroyed the window.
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
    postedMessages.push_back({msg, false});
}

void noteWindowShown() {
    noteKeyboardWindow();
}

void dropMessagesFor(HWND window) {
    // What the keyboard sent while the window was still there, before SDL
    // forgets the window and with it the keys that came for it.
    if (SDL_WasInit(SDL_INIT_VIDEO) && window->sdlWindow) {
        SDL_PumpEvents();
        SDL_Event events[64];
        int count;
        while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP)) > 0) {
            for (int i = 0; i < count; ++i) {
                translateKey(events[i].key);
            }
        }
    }
    for (auto it = postedMessages.begin(); it != postedMessages.end();) {
        if (it->msg.hwnd == window && it->input) {
            it->msg.hwnd = nullptr;
            ++it;
        } else if (it->msg.hwnd == window) {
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
    for (auto it = postedMessages.begin(); it != postedMessages.end();) {
        if (it->input && !it->msg.hwnd && !(it->msg.hwnd = keyboardWindow())) {
            it = postedMessages.erase(it);  // no window of this thread to take it
            continue;
        }
        if (!passesFilter(it->msg, window, filterMin, filterMax)) {
            ++it;
            continue;
        }
        *msg = it->msg;
        if (removeFlags & PM_REMOVE) {
            postedMessages.erase(it);
        }
        return TRUE;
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

// A null window is accepted; such a message comes out only of a peek without a window.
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

// Calling this again before WM_QUIT is taken only replaces the exit code; one message comes out.
void WINAPI PostQuitMessage(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
}
