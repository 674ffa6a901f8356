#include "support/gl_context.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "framework/gl/gl_api.h"
#include "support/keep_gl_driver.h"

namespace {

TestGLContext context;

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

bool makeContext() {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = testWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "GLTestWindowClass";
    if (!RegisterClassA(&windowClass)) {
        return false;
    }
    context.window = CreateWindowExA(0, "GLTestWindowClass", "gl tests", WS_POPUP, 0, 0, 640, 480,
                                     nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!context.window) {
        return false;
    }
    context.dc = GetDC(context.window);
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 4;
    pfd.cDepthBits = 16;
    pfd.cStencilBits = 4;
    int format = ChoosePixelFormat(context.dc, &pfd);
    if (!format || !SetPixelFormat(context.dc, format, &pfd)) {
        return false;
    }
    context.context = wglCreateContext(context.dc);
    return context.context && wglMakeCurrent(context.dc, context.context);
}

}  // namespace

const TestGLContext& testGLContext() {
    return context;
}

void readFramePixels(unsigned char* rgb, int width, int height) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (!makeContext()) {
        std::fprintf(stderr, "gl tests: no OpenGL context (is DISPLAY an X server?)\n");
        return 1;
    }
    gl_driver_pin::keepGLDriverLoaded();
    int result = RUN_ALL_TESTS();
    // llvmpipe may still be drawing the last test's frame: a context left
    // current while the X connection closes at exit can leave the driver's
    // teardown waiting on its own rasteriser threads for ever.
    glFinish();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context.context);
    ReleaseDC(context.window, context.dc);
    DestroyWindow(context.window);
    return result;
}
