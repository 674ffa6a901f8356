/*
 * Answers whether the alpha a window draws can show on screen, by asking the window system that
 * SDL reports for it. On X11 the window's visual decides; on Wayland the current EGL context's
 * config and draw surface do. X and EGL functions are both looked up at run time. A lookup or
 * query that fails mostly counts as alpha shown, so a false answer rests on something actually
 * found.
 */
#include "platform/sdl/window_alpha.h"

#include <SDL_egl.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/sdl/x11_calls.h"

namespace sdl_layer {

namespace {

bool xVisualHasAlpha(Display* display, Window xWindow) {
    const XCalls* x = xCalls(libX11);
    XWindowAttributes attributes;
    if (!x || !x->XGetWindowAttributes(display, xWindow, &attributes)) {
        return true;
    }
    // Asks for both libraries, so a missing XRender gives null here although the libX11 calls
    // above worked, and the depth then decides: 32 gives true, 24 false.
    const XCalls* render = xCalls(libX11 | libXrender);
    const XRenderPictFormat* format =
        render ? render->XRenderFindVisualFormat(display, attributes.visual) : nullptr;
    if (!format) {
        // Without XRender no compositor can blend it either; a 32-deep
        // visual is the one that would carry alpha.
        return attributes.depth == 32;
    }
    return format->type == PictTypeDirect && format->direct.alphaMask != 0;
}

bool eglSurfaceHasAlpha() {
    constexpr EGLint presentOpaque = 0x31DF;  // EGL_PRESENT_OPAQUE_EXT
    // Copies the address bytes into the slot, as C++ has no portable cast from an object pointer
    // to a function pointer.
    auto load = [](const char* name, auto* slot) {
        void* address = SDL_GL_GetProcAddress(name);
        std::memcpy(slot, &address, sizeof address);
        return address != nullptr;
    };
    EGLDisplay (*currentDisplay)() = nullptr;
    EGLContext (*currentContext)() = nullptr;
    EGLSurface (*currentSurface)(EGLint) = nullptr;
    EGLBoolean (*queryContext)(EGLDisplay, EGLContext, EGLint, EGLint*) = nullptr;
    EGLBoolean (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
    EGLBoolean (*configAttribute)(EGLDisplay, EGLConfig, EGLint, EGLint*) = nullptr;
    const char* (*queryString)(EGLDisplay, EGLint) = nullptr;
    EGLBoolean (*querySurface)(EGLDisplay, EGLSurface, EGLint, EGLint*) = nullptr;
    if (!load("eglGetCurrentDisplay", &currentDisplay) ||
        !load("eglGetCurrentContext", &currentContext) ||
        !load("eglGetCurrentSurface", &currentSurface) ||
        !load("eglQueryContext", &queryContext) || !load("eglChooseConfig", &chooseConfig) ||
        !load("eglGetConfigAttrib", &configAttribute) || !load("eglQueryString", &queryString) ||
        !load("eglQuerySurface", &querySurface)) {
        return true;
    }
    EGLDisplay display = currentDisplay();
    EGLint configId = 0;
    if (display == EGL_NO_DISPLAY ||
        !queryContext(display, currentContext(), EGL_CONFIG_ID, &configId)) {
        return true;
    }
    // A config id in the list makes EGL ignore other criteria, so the one match is the context's
    // own config.
    const EGLint wanted[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    EGLint alphaSize = 0;
    if (!chooseConfig(display, wanted, &config, 1, &found) || found != 1 ||
        !configAttribute(display, config, EGL_ALPHA_SIZE, &alphaSize)) {
        return true;
    }
    if (alphaSize == 0) {
        return false;
    }
    // A surface presented opaque is shown without its alpha.
    const char* extensions = queryString(display, EGL_EXTENSIONS);
    // Queried only where the extension is listed, since the attribute is otherwise unknown to EGL;
    // a failed query leaves the config's alpha to decide.
    EGLint opaque = EGL_FALSE;
    if (extensions && std::strstr(extensions, "EGL_EXT_present_opaque") &&
        querySurface(display, currentSurface(EGL_DRAW), presentOpaque, &opaque)) {
        return opaque != EGL_TRUE;
    }
    return true;
}

}  // namespace

bool windowAlphaIsShown(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn which struct layout the caller was built with, so it must be
    // set before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) {
        return true;
    }
    switch (info.subsystem) {
    case SDL_SYSWM_X11:
        return xVisualHasAlpha(info.info.x11.display, info.info.x11.window);
    case SDL_SYSWM_WAYLAND:
        return eglSurfaceHasAlpha();
    default:
        return true;
    }
}

}  // namespace sdl_layer
