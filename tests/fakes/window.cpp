// The fake windows: creation with the messages Windows sends from inside it,
// showing, destruction, the focus, the client size and the default window
// procedure.
#include "fakes/fake_state.h"

#include <algorithm>

using namespace fakewin;
using namespace fakewin::detail;

// Keeps each window as an entry in state.windows and a handle in state.live, and sends its
// messages from inside the call that causes them, before that call returns. AdjustWindowRectEx
// adds the frame to a client rectangle and CreateWindowExA takes it off again, so WM_SIZE reports
// the client size first asked for. DestroyWindow removes the handle but leaves the entry, so an
// entry alone does not prove that a window exists.
BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    record("AdjustWindowRectEx", {style, static_cast<uintptr_t>(menu), exStyle});
    if (hasFrame(style)) {
        rect->left -= frameSide;
        rect->right += frameSide;
        rect->top -= frameTop;
        rect->bottom += frameBottom;
    }
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, void* param) {
    std::string name = className ? className : "";
    record("CreateWindowExA", {exStyle, style, static_cast<uintptr_t>(x),
                               static_cast<uintptr_t>(y), static_cast<uintptr_t>(width),
                               static_cast<uintptr_t>(height)},
           name);
    WindowRecord rec{nullptr, exStyle, name, windowName ? windowName : "", style, x, y, width,
                     height, parent, menu, instance, param};
    // An unregistered class fails just as a scripted failure does. The attempt is kept with a null
    // handle.
    if (stepFails(Step::CreateWindow) || state.classes.count(name) == 0) {
        state.windowRecords.push_back(rec);
        return nullptr;
    }
    uintptr_t window = newHandle(Kind::Window);
    rec.handle = handle<HWND>(window);
    state.windowRecords.push_back(rec);
    // Must be stored before the messages below, which are sent to the window by its handle.
    state.windows[window] = Window{state.classes[name].proc, name, style, false, 0};

    int clientWidth = width;
    int clientHeight = height;
    if (hasFrame(style)) {
        // Undoes AdjustWindowRectEx, which widens both sides. If frameSide were 8, a client width
        // of 640 would become 656 there and 640 again here.
        clientWidth -= 2 * frameSide;
        clientHeight -= frameTop + frameBottom;
    }
    // A size set in the state overrides the one worked out from the arguments, and GetClientRect
    // reports the same numbers.
    if (state.creationSizeSet) {
        clientWidth = state.creationWidth;
        clientHeight = state.creationHeight;
    }
    // Both messages arrive before the caller has the handle, so the window procedure must use the
    // one it is passed.
    sendToWindow(window, WM_CREATE, 0, 0);
    sendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    return handle<HWND>(window);
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    uintptr_t w = key(window);
    record("ShowWindow", {w, static_cast<uintptr_t>(command)});
    if (!requireLive("ShowWindow", w, Kind::Window, "window not alive")) {
        return FALSE;
    }
    Window& win = state.windows[w];
    // Read before anything changes, because the result tells whether the window was visible
    // earlier, not whether the call worked.
    BOOL wasVisible = win.visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (win.visible) {
            sendToWindow(w, WM_SHOWWINDOW, FALSE, 0);
        }
        win.visible = false;
        return wasVisible;
    }
    if (!win.visible) {
        sendToWindow(w, WM_SHOWWINDOW, TRUE, 0);
        win.visible = true;
    }
    // The focus moves before WM_ACTIVATE goes out, so GetFocus already names this window inside
    // the procedure. Showing a window that has the focus sends no second activation.
    if (state.focus != w) {
        state.focus = w;
        sendToWindow(w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    }
    return wasVisible;
}

BOOL WINAPI DestroyWindow(HWND window) {
    uintptr_t w = key(window);
    if (!beginRelease("DestroyWindow", w, Step::DestroyWindow, Kind::Window, "window not alive")) {
        return FALSE;
    }
    // Sent while the handle is still live, so the procedure can still release its device context
    // and contexts made on it.
    sendToWindow(w, WM_DESTROY, 0, 0);
    state.live.erase(w);
    // Read after WM_DESTROY, since the procedure may have fetched a new device context meanwhile.
    uintptr_t dc = state.windows[w].dc;
    if (dc != 0) {
        // The class's own device context goes with its window.
        state.live.erase(dc);
    }
    if (state.focus == w) {
        state.focus = 0;
    }
    // Messages posted to the window go with it.
    state.queue.erase(std::remove_if(state.queue.begin(), state.queue.end(),
                                     [w](const QueuedMessage& q) {
                                         // Input stays queued because it belongs to no window
                                         // until PeekMessageA reads it.
                                         return !q.input && key(q.msg.hwnd) == w;
                                     }),
                      state.queue.end());
    return TRUE;
}

HWND WINAPI GetFocus() {
    return handle<HWND>(state.focus);
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    uintptr_t w = key(window);
    if (!requireLive("GetClientRect", w, Kind::Window, "window not alive")) {
        return FALSE;
    }
    rect->left = 0;
    rect->top = 0;
    // Without a size set in the state the rectangle is empty; the size passed to CreateWindowExA
    // is not used.
    rect->right = state.creationSizeSet ? state.creationWidth : 0;
    rect->bottom = state.creationSizeSet ? state.creationHeight : 0;
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    record("DefWindowProcA", {key(window), message, wParam, static_cast<uintptr_t>(lParam)});
    // No message gets a default action: WM_CLOSE passed on to here destroys nothing.
    return 0;
}
