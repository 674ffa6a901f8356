/*
 * Builds a hidden window and its OpenGL context in stages, each handle going into the caller's
 * TestGLContext as soon as it exists. A failed stage returns at once and leaves the earlier
 * handles there, so the teardown tests each one and also serves a half-made context.
 */
#include "support/test_window.h"

#include <cstring>

#include "framework/gl/gl_api.h"

namespace {

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

PIXELFORMATDESCRIPTOR testPixelFormatRequest(int depthBits, int stencilBits) {
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 4;
    // The field is one byte, so 256 would wrap to 0.
    pfd.cDepthBits = static_cast<BYTE>(depthBits);
    pfd.cStencilBits = static_cast<BYTE>(stencilBits);
    return pfd;
}

bool registerTestWindowClass(const char* className, WNDPROC proc) {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    // Fails while the name is still registered in this process, so a name can be reused only after
    // endTestGLContext.
    return RegisterClassA(&windowClass) != 0;
}

// Returns null on success, otherwise the name of the step that failed.
const char* makeTestGLContext(const char* className, int width, int height,
                              TestGLContext& made) {
    if (!registerTestWindowClass(className, testWindowProc)) {
        return "RegisterClass";
    }
    // A popup has no frame, so the window size is also the client size.
    made.window = CreateWindowExA(0, className, className, WS_POPUP, 0, 0, width, height,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!made.window) {
        return "CreateWindowEx";
    }
    made.dc = GetDC(made.window);
    const PIXELFORMATDESCRIPTOR pfd = testPixelFormatRequest(16, 4);
    const int format = ChoosePixelFormat(made.dc, &pfd);
    // The format must be set before wglCreateContext, which takes it from the device context.
    if (!format || !SetPixelFormat(made.dc, format, &pfd)) {
        return "pixel format";
    }
    made.context = wglCreateContext(made.dc);
    if (!made.context || !wglMakeCurrent(made.dc, made.context)) {
        return "context";
    }
    return nullptr;
}

void endTestGLContext(const char* className, TestGLContext& made) {
    if (made.context) {
        glFinish();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(made.context);
    }
    if (made.dc) {
        ReleaseDC(made.window, made.dc);
    }
    if (made.window) {
        DestroyWindow(made.window);
    }
    // A class can't be unregistered while a window of it exists, so this follows DestroyWindow.
    UnregisterClassA(className, GetModuleHandleA(nullptr));
    made = TestGLContext();
}
