// The fake Win32 calls: module, icon, cursor, classes, display mode, windows.
#include "fakes/fake_state.h"

#include <cstring>

using namespace fakewin;
using namespace fakewin::detail;

// Module, icon and cursor.

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    record("GetModuleHandleA", {key(moduleName)});
    // Only the null name, which stands for the program itself, is known here.
    return moduleName ? nullptr : handle<HMODULE>(state.module);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    record("LoadIconA", {key(instance), key(iconName)});
    // Each load makes a new handle, even for the same icon.
    return handle<HICON>(newHandle(Kind::Icon));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    record("LoadCursorA", {key(instance), key(cursorName)});
    return handle<HCURSOR>(newHandle(Kind::Cursor));
}

int WINAPI ShowCursor(BOOL show) {
    record("ShowCursor", {static_cast<uintptr_t>(show)});
    // Calls must balance: two hides from 0 give -2, and a single show then leaves the cursor
    // hidden at -1.
    state.cursorCount += show ? 1 : -1;
    return state.cursorCount;
}

// Window classes: a name can be registered once, and unregistered only
// while no window of the class exists.

WORD WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    std::string name = windowClass->lpszClassName ? windowClass->lpszClassName : "";
    record("RegisterClassA", {key(windowClass->hInstance)}, name);
    ClassRecord rec;
    rec.fields = *windowClass;
    rec.name = name;
    rec.hadMenuName = windowClass->lpszMenuName != nullptr;
    // Stored before the outcome is known, so that a test also sees refused registrations.
    state.classRecords.push_back(rec);
    // The order matters: asking stepFails first lets a duplicate name still count as an occurrence
    // of the step.
    if (stepFails(Step::RegisterClass) || state.classes.count(name) != 0) {
        return 0;
    }
    state.classes[name] = State::RegisteredClass{windowClass->hInstance, windowClass->lpfnWndProc};
    // The number of records, refusals included, is added, so the first attempt gives 0xC001 if it
    // succeeds.
    return static_cast<WORD>(0xC000 + state.classRecords.size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    std::string name = className ? className : "";
    record("UnregisterClassA", {key(instance)}, name);
    if (stepFails(Step::UnregisterClass)) {
        return FALSE;
    }
    auto it = state.classes.find(name);
    if (it == state.classes.end() || it->second.instance != instance) {
        return FALSE;
    }
    for (const auto& entry : state.windows) {
        // Entries of destroyed windows stay in the map, so without isLive a class could not be
        // unregistered once it had had a window.
        if (entry.second.className == name && isLive(entry.first, Kind::Window)) {
            return FALSE;
        }
    }
    state.classes.erase(it);
    return TRUE;
}

// Display mode.

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    DisplayChange change;
    // Clears the mode as well, so the bytes beyond the caller's dmSize, or the whole mode for a
    // restore, read as zero.
    std::memset(&change, 0, sizeof change);
    change.hasMode = mode != nullptr;
    change.flags = flags;
    if (mode) {
        // Bounds the copy by the caller's structure and by the record, whichever is smaller.
        size_t size = std::min<size_t>(mode->dmSize, sizeof(DEVMODEA));
        std::memcpy(&change.mode, mode, size);
    }
    LONG result = DISP_CHANGE_SUCCESSFUL;
    if (mode) {
        // A restore passes no mode and does not get here, so it neither fails by script nor counts
        // as an occurrence.
        if (stepFails(Step::ChangeDisplaySettings)) {
            result = state.displayFailure;
        } else {
            state.displayChanged = true;
        }
    } else {
        state.displayChanged = false;
    }
    change.result = result;
    state.displayChanges.push_back(change);
    record("ChangeDisplaySettingsA", {key(mode), flags});
    return result;
}

// Windows.

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    record("AdjustWindowRectEx", {style, static_cast<uintptr_t>(menu), exStyle});
    if (hasFrame(style)) {
        // Grows the rectangle outwards from the client area: 800 by 600 becomes 816 by 639. A
        // style without a frame leaves it unchanged.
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
    // A class name that is not registered fails just like a scripted failure, and both leave a
    // record with a null handle.
    if (stepFails(Step::CreateWindow) || state.classes.count(name) == 0) {
        state.windowRecords.push_back(rec);
        return nullptr;
    }
    uintptr_t window = newHandle(Kind::Window);
    rec.handle = handle<HWND>(window);
    state.windowRecords.push_back(rec);
    // The procedure is copied from the class, and the entry must exist before WM_CREATE is sent.
    state.windows[window] = Window{state.classes[name].proc, name, style, false, 0};

    int clientWidth = width;
    int clientHeight = height;
    if (hasFrame(style)) {
        // Undoes AdjustWindowRectEx: 816 by 639 gives 800 by 600 again.
        clientWidth -= 2 * frameSide;
        clientHeight -= frameTop + frameBottom;
    }
    // The scripted size wins over the computed one, so a test can have WM_SIZE report something
    // other than what the shell asked for.
    if (state.creationSizeSet) {
        clientWidth = state.creationWidth;
        clientHeight = state.creationHeight;
    }
    sendToWindow(window, WM_CREATE, 0, 0);
    // Comes after WM_CREATE, so the procedure can rely on its creation work being done. MAKELPARAM
    // keeps 16 bits of each dimension.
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
    // Taken before the flag changes, since the result tells the earlier state and not success.
    BOOL wasVisible = win.visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (win.visible) {
            // Sent only on a real change; hiding a hidden window stays silent. Hiding does not
            // take the focus away.
            sendToWindow(w, WM_SHOWWINDOW, FALSE, 0);
        }
        win.visible = false;
        return wasVisible;
    }
    if (!win.visible) {
        sendToWindow(w, WM_SHOWWINDOW, TRUE, 0);
        win.visible = true;
    }
    if (state.focus != w) {
        // Set ahead of the message, so that a procedure asking for the focus gets this window.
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
    // The window must still be live here for its procedure to be reached; the handle dies right
    // after.
    sendToWindow(w, WM_DESTROY, 0, 0);
    state.live.erase(w);
    // Looked up only now, as the procedure may have obtained a device context during WM_DESTROY.
    // Erasing one already released has no effect.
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
                                         // Keyboard input is kept, because it belongs to whichever
                                         // window has the focus when it is polled.
                                         return !q.input && key(q.msg.hwnd) == w;
                                     }),
                      state.queue.end());
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    record("SetForegroundWindow", {key(window)});
    // A query in effect: state.focus is not touched.
    return isLive(key(window), Kind::Window) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND window) {
    record("SetFocus", {key(window)});
    HWND previous = handle<HWND>(state.focus);
    // Passing null returns the current focus window without clearing it.
    if (isLive(key(window), Kind::Window)) {
        state.focus = key(window);
    }
    return previous;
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
    // Width and height come from the script alone; the size given to CreateWindowExA is not used,
    // so without a script both are 0.
    rect->right = state.creationSizeSet ? state.creationWidth : 0;
    rect->bottom = state.creationSizeSet ? state.creationHeight : 0;
    return TRUE;
}
