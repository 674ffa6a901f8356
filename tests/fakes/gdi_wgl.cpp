// The fake GDI and WGL calls: device contexts, pixel formats, rendering contexts.
#include "fakes/fake_state.h"

#include <cstring>

using namespace fakewin;
using namespace fakewin::detail;

// Device contexts and pixel formats.

HDC WINAPI GetDC(HWND window) {
    // Follows a window's path to a current rendering context through the shared state. GetDC gives
    // the window a device context, SetPixelFormat stores a format in it, wglCreateContext demands
    // that format, and wglMakeCurrent makes the pair current for SwapBuffers to check. Functions
    // that ask stepFails themselves do so after recording the call and before checking handles, so
    // a failure made on purpose still shows in the record and is not noted as misuse.
    uintptr_t w = key(window);
    record("GetDC", {w});
    if (stepFails(Step::GetDC)) {
        return nullptr;
    }
    if (!requireLive("GetDC", w, Kind::Window, "window not alive")) {
        return nullptr;
    }
    Window& win = state.windows[w];
    // A window keeps one device context for as long as that handle is live, so repeated calls
    // return the same one. After ReleaseDC a new handle is made with pixel format 0, and
    // wglCreateContext refuses it until SetPixelFormat has run again.
    if (win.dc == 0 || !isLive(win.dc, Kind::DC)) {
        win.dc = newHandle(Kind::DC);
        state.dcs[win.dc] = DeviceContext{w, 0};
    }
    return handle<HDC>(win.dc);
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    uintptr_t w = key(window);
    uintptr_t d = key(dc);
    record("ReleaseDC", {w, d});
    // Comes before the checks, so that refused and repeated releases are counted too.
    countRelease(d);
    if (stepFails(Step::ReleaseDC)) {
        return 0;
    }
    // The entry in state.dcs outlasts the release and still names its window, so only isLive can
    // tell a second release from the first.
    if (!isLive(d, Kind::DC) || state.dcs[d].window != w) {
        noteMisuse("ReleaseDC", "device context not alive or not the window's", d);
        return 0;
    }
    // A class's own DC stays usable on Windows; here it counts as given up,
    // so that any later use of it shows.
    state.live.erase(d);
    return 1;
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    uintptr_t d = key(dc);
    record("ChoosePixelFormat", {d});
    PixelFormatCall rec{"ChoosePixelFormat", dc, 0, PIXELFORMATDESCRIPTOR()};
    // Copied before the step can fail, so a refused call leaves its request behind too. The
    // descriptor must not be null.
    std::memcpy(&rec.request, descriptor, sizeof rec.request);
    state.pixelFormatCalls.push_back(rec);
    if (stepFails(Step::ChoosePixelFormat)) {
        return 0;
    }
    if (!requireLive("ChoosePixelFormat", d, Kind::DC, "device context not alive")) {
        return 0;
    }
    // The answer is set in the state beforehand; the descriptor has no influence on it.
    return state.chosenFormat;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    uintptr_t d = key(dc);
    record("SetPixelFormat", {d, static_cast<uintptr_t>(format)});
    PixelFormatCall rec{"SetPixelFormat", dc, format, PIXELFORMATDESCRIPTOR()};
    std::memcpy(&rec.request, descriptor, sizeof rec.request);
    state.pixelFormatCalls.push_back(rec);
    if (stepFails(Step::SetPixelFormat)) {
        return FALSE;
    }
    if (!requireLive("SetPixelFormat", d, Kind::DC, "device context not alive")) {
        return FALSE;
    }
    // A window's pixel format can be set once.
    DeviceContext& context = state.dcs[d];
    // Zero stands for no format yet. After format 7 is set, asking for 7 again succeeds, while 8
    // is refused and 7 stays.
    if (context.pixelFormat != 0 && context.pixelFormat != format) {
        return FALSE;
    }
    context.pixelFormat = format;
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC dc) {
    uintptr_t d = key(dc);
    record("SwapBuffers", {d});
    if (!requireLive("SwapBuffers", d, Kind::DC, "device context not alive")) {
        return FALSE;
    }
    // Noted as misuse, yet the call still reports success; only a dead device context makes it
    // fail.
    if (state.currentDC != d || state.currentContext == 0) {
        noteMisuse("SwapBuffers", "no context current on", d);
    }
    return TRUE;
}

// Rendering contexts.

HGLRC WINAPI wglCreateContext(HDC dc) {
    uintptr_t d = key(dc);
    record("wglCreateContext", {d});
    if (stepFails(Step::CreateContext)) {
        return nullptr;
    }
    if (!isLive(d, Kind::DC) || state.dcs[d].pixelFormat == 0) {
        noteMisuse("wglCreateContext", "device context not alive or without pixel format", d);
        return nullptr;
    }
    return handle<HGLRC>(newHandle(Kind::Context));
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context) {
    uintptr_t d = key(dc);
    uintptr_t c = key(context);
    record("wglMakeCurrent", {d, c});
    // Letting go takes two nulls and has a failure step of its own, apart from MakeCurrent. A
    // single null goes on to the checks below.
    if (d == 0 && c == 0) {
        if (stepFails(Step::ReleaseCurrent)) {
            return FALSE;
        }
        state.currentDC = 0;
        state.currentContext = 0;
        return TRUE;
    }
    if (stepFails(Step::MakeCurrent)) {
        return FALSE;
    }
    if (!isLive(d, Kind::DC) || !isLive(c, Kind::Context)) {
        noteMisuse("wglMakeCurrent", "device or rendering context not alive", c);
        return FALSE;
    }
    // Reached only when both handles are live, so a refused call leaves the earlier pair current.
    state.currentDC = d;
    state.currentContext = c;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    uintptr_t c = key(context);
    if (!beginRelease("wglDeleteContext", c, Step::DeleteContext, Kind::Context,
                      "rendering context not alive")) {
        return FALSE;
    }
    // Deleting the current context also lets go of its device context, so both getters return null
    // afterwards. Deleting another context leaves the current pair alone.
    if (state.currentContext == c) {
        state.currentDC = 0;
        state.currentContext = 0;
    }
    state.live.erase(c);
    return TRUE;
}

HDC WINAPI wglGetCurrentDC() {
    return handle<HDC>(state.currentDC);
}

HGLRC WINAPI wglGetCurrentContext() {
    return handle<HGLRC>(state.currentContext);
}

PROC WINAPI wglGetProcAddress(LPCSTR name) {
    // The name is recorded, but no function is ever found, so callers see each entry point as
    // absent.
    record("wglGetProcAddress", {}, name ? name : "");
    return nullptr;
}
