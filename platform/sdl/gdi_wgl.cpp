// Device contexts, pixel formats and rendering contexts over SDL's GL.
#include <cstring>
#include <vector>

#include "platform/held_signal.h"
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/window_alpha.h"

// After the Win32 subset, which defines what gl.h would otherwise.
#include <GL/gl.h>

namespace sdl_layer {

namespace {

std::vector<HGLRC> liveContexts;

bool pixelFormatAttributes(int format, PixelFormatAttributes* attributes) {
    if (format < 1 || format > offeredFormatCount) {
        return false;
    }
    *attributes = offeredFormats[format - 1];
    return true;
}

bool isLiveContext(HGLRC context) {
    for (HGLRC live : liveContexts) {
        if (live == context) {
            return true;
        }
    }
    return false;
}

// A window's GL alpha never makes it see-through on Windows, but a
// compositor blends a window with an alpha visual (what 16- and 30-bit
// screens give) by it, and the DOT3 combiner leaves its dot product there.
// Where the alpha can be seen, the back buffer's is made 1 before it is
// shown; elsewhere the fill would only cost time. The program's state is put
// back.
bool alphaNeedsFill(HWND window) {
    if (window->fillsAlpha < 0) {
        GLint alphaBits = 0;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        window->fillsAlpha = alphaBits > 0 && windowAlphaIsShown(window->sdlWindow);
    }
    return window->fillsAlpha != 0;
}

void makeBackBufferOpaque() {
    GLboolean colourMask[4];
    GLfloat clearColour[4];
    GLint drawBuffer = GL_BACK;
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    GLboolean scissorTest = glIsEnabled(GL_SCISSOR_TEST);

    glDisable(GL_SCISSOR_TEST);
    glDrawBuffer(GL_BACK);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glDrawBuffer(static_cast<GLenum>(drawBuffer));
    if (scissorTest) {
        glEnable(GL_SCISSOR_TEST);
    }
}

}  // namespace

}  // namespace sdl_layer

using namespace sdl_layer;

HDC WINAPI GetDC(HWND window) {
    if (!isLiveWindow(window)) {
        return nullptr;
    }
    // One DC per window for its whole life, as with CS_OWNDC.
    return &window->dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    if (!isLiveWindow(window) || dc != &window->dc) {
        return 0;
    }
    return 1;
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!isLiveDc(dc) || !descriptor || descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR) ||
        descriptor->iPixelType != PFD_TYPE_RGBA || !(descriptor->dwFlags & PFD_SUPPORT_OPENGL)) {
        return 0;
    }
    if (descriptor->cColorBits > 32 || descriptor->cAlphaBits > 8) {
        return 0;
    }
    // Offered best first: the first with the bits asked for is the closest match.
    for (int format = 1; format <= offeredFormatCount; ++format) {
        const PixelFormatAttributes& offered = offeredFormats[format - 1];
        if (offered.depthBits >= descriptor->cDepthBits &&
            offered.stencilBits >= descriptor->cStencilBits) {
            return format;
        }
    }
    return 0;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    PixelFormatAttributes attributes;
    if (!isLiveDc(dc) || !pixelFormatAttributes(format, &attributes)) {
        return FALSE;
    }
    HWND window = dc->window;
    // A window's pixel format is set once; setting the same one again is harmless.
    if (window->pixelFormat != 0) {
        return window->pixelFormat == format ? TRUE : FALSE;
    }
    // On X11 the visual is fixed when the window is made: a different format
    // needs a new (still hidden) window.
    if (!(window->builtWith == attributes) && !buildSdlWindow(window, attributes)) {
        return FALSE;
    }
    window->pixelFormat = format;
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC dc) {
    if (!isLiveDc(dc) || dc->window->pixelFormat == 0 || dc->window->xWindowGone) {
        return FALSE;
    }
    // Only the current context can be drawn with; another window's swap
    // leaves its buffer as it is.
    if (currentDc() == dc && alphaNeedsFill(dc->window)) {
        makeBackBufferOpaque();
    }
    SDL_GL_SwapWindow(dc->window->sdlWindow);
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC dc) {
    if (!isLiveDc(dc) || dc->window->pixelFormat == 0 || !dc->window->glCapable) {
        return nullptr;
    }
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext created;
    {
        // As at the window: the driver may write its shader cache.
        const HeldSignal fileSizeHeld(SIGXFSZ);
        created = SDL_GL_CreateContext(dc->window->sdlWindow);
    }
    // Creating a context does not make it current on Windows.
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (!created) {
        return nullptr;
    }
    HGLRC context = new HGLRC__();
    context->sdlContext = created;
    context->window = dc->window;
    liveContexts.push_back(context);
    return context;
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    if (!isLiveContext(context)) {
        return FALSE;
    }
    if (context == currentContext()) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        setCurrent(nullptr, nullptr);
    }
    SDL_GL_DeleteContext(context->sdlContext);
    for (size_t i = 0; i < liveContexts.size(); ++i) {
        if (liveContexts[i] == context) {
            liveContexts.erase(liveContexts.begin() + static_cast<long>(i));
            break;
        }
    }
    delete context;
    return TRUE;
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        // Releasing works with or without a DC.
        if (currentContext()) {
            SDL_GL_MakeCurrent(nullptr, nullptr);
        }
        setCurrent(nullptr, nullptr);
        return TRUE;
    }
    if (!isLiveDc(dc) || !isLiveContext(context) || dc->window->pixelFormat == 0) {
        return FALSE;
    }
    if (SDL_GL_MakeCurrent(dc->window->sdlWindow, context->sdlContext) != 0) {
        return FALSE;
    }
    setCurrent(dc, context);
    return TRUE;
}

HDC WINAPI wglGetCurrentDC() {
    return currentDc();
}

HGLRC WINAPI wglGetCurrentContext() {
    return currentContext();
}

PROC WINAPI wglGetProcAddress(LPCSTR name) {
    // There is no WGL here, and without a current context Windows answers
    // null as well.
    if (!name || !currentContext() || std::strncmp(name, "wgl", 3) == 0) {
        return nullptr;
    }
    return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
}
