// The swap's alpha fill, on screens of each depth (the screen in DISPLAY; the
// tier runs this on 16-, 24- and 30-bit ones). A compositor blends a window
// by its alpha only where its visual carries alpha: 32 deep, which SDL's GL
// visual is on 16- and 30-bit screens. There the swap makes every pixel
// opaque, whatever scissor box the program left on; elsewhere it spends
// nothing on it.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <cstring>

#include "framework/gl/gl_api.h"
#include "platform/sdl/sdl_layer.h"
#include "support/keep_gl_driver.h"
#include "support/message_recorder.h"
#include "support/test_window.h"
#include "support/xlib_calls.h"

// The fill is a clear with only alpha written; the linker routes the
// layer's glClear here (--wrap) so that the test can count them.
int alphaOnlyClears = 0;
extern "C" void __real_glClear(GLbitfield mask);
extern "C" void __wrap_glClear(GLbitfield mask) {
    GLboolean writes[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, writes);
    if ((mask & GL_COLOR_BUFFER_BIT) && !writes[0] && !writes[1] && !writes[2] && writes[3]) {
        ++alphaOnlyClears;
    }
    __real_glClear(mask);
}

namespace {

const char* const className = "SwapAlphaTestClass";
const int width = 64;
const int height = 48;

TEST(SwapAlpha, FilledOnlyWhereTheVisualShowsIt) {
    struct ScreenCase {
        int screenDepth;
        int windowDepth;
        int fillsPerSwap;
    };
    const ScreenCase cases[] = {
        {16, 32, 1},
        {24, 24, 0},
        {30, 32, 1},
    };
    const XCalls* x = xCalls();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(registerTestWindowClass(className, recordingProc));
    HWND window = CreateWindowExA(0, className, "swap alpha test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, width, height, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const X11Window x11 = x11WindowOf(window->sdlWindow);
    ASSERT_NE(x11.display, nullptr);
    Display* display = x11.display;
    const int screenDepth = DefaultDepth(display, DefaultScreen(display));
    const ScreenCase* expected = nullptr;
    for (const ScreenCase& c : cases) {
        if (c.screenDepth == screenDepth) expected = &c;
    }
    ASSERT_NE(expected, nullptr) << "no case for a " << screenDepth << "-bit screen";

    const Window xWindow = x11.window;
    XWindowAttributes attributes;
    ASSERT_TRUE(x->XGetWindowAttributes(display, xWindow, &attributes));
    EXPECT_EQ(attributes.depth, expected->windowDepth);

    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR request = testPixelFormatRequest(16, 4);
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &request), &request));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    gl_driver_pin::keepGLDriverLoaded();
    for (int frame = 0; frame < 3; ++frame) {
        // A see-through picture, and a scissor box of one pixel left on.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(1, 1, 1, 1);
        glEnable(GL_SCISSOR_TEST);
        alphaOnlyClears = 0;
        ASSERT_TRUE(SwapBuffers(dc));
        EXPECT_EQ(alphaOnlyClears, expected->fillsPerSwap) << "swap " << frame;
    }
    glFinish();

    // Zink over lavapipe shows nothing in a 32-deep window on Xvfb (its
    // pictures never reach the window), so there is no alpha to read.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool presents = !(renderer && std::strstr(renderer, "zink"));
    if (expected->windowDepth == 32 && presents) {
        // What a compositor would read, once the last picture is there (a
        // driver may present after the swap returns).
        int translucent = 0;
        int grey = 0;
        for (int attempt = 0; attempt < 50 && grey < width * height; ++attempt) {
            if (attempt > 0) SDL_Delay(20);
            x->XSync(display, False);
            XImage* image = x->XGetImage(display, xWindow, 0, 0, width, height, AllPlanes, ZPixmap);
            ASSERT_NE(image, nullptr);
            translucent = 0;
            grey = 0;
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < width; ++column) {
                    const unsigned long pixel = XGetPixel(image, column, row);
                    translucent += (pixel >> 24) != 0xff;
                    grey += (pixel & 0xffffff) != 0;
                }
            }
            XDestroyImage(image);
        }
        EXPECT_EQ(grey, width * height) << "the picture did not reach the window";
        EXPECT_EQ(translucent, 0) << "of " << width * height << " pixels";
    }

    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA(className, GetModuleHandleA(nullptr)));
}

}  // namespace
