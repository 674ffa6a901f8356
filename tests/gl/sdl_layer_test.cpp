// The SDL layer's windows and contexts on a real display: the messages
// Windows sends from inside window calls, pixel formats, and contexts that
// become current only when asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gl/gl_api.h"
#include "platform/sdl/sdl_layer.h"
#include "support/gl_context.h"
#include "support/message_recorder.h"
#include "support/xlib_calls.h"

namespace {

// The fixture registers this name before each test and unregisters it after, so a test that leaves
// a window of the class alive would also break the next one's registration.
const char* const className = "SdlLayerTestClass";

// Gives each test a fresh window class and window whose procedure records what it receives in
// `seen`. A test that gets its window destroyed must set `window` to null, or TearDown would
// destroy it a second time.
class SdlLayerWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registerTestWindowClass(className, recordingProc));
        // Cleared before the window is created, not after: the messages sent from inside
        // CreateWindowExA are what the first test reads.
        seen.clear();
        window = CreateWindowExA(0, className, "layer test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        // The window has to go before its class, since unregistering fails while a window of the
        // class exists. It is null here if the test destroyed it or creation failed.
        if (window) {
            DestroyWindow(window);
        }
        EXPECT_TRUE(UnregisterClassA(className, GetModuleHandleA(nullptr)));
        // Give the other tests their context back.
        const TestGLContext& fixture = testGLContext();
        ASSERT_TRUE(wglMakeCurrent(fixture.dc, fixture.context));
    }

    HWND window = nullptr;
};

// No message loop runs before the checks, so whatever is in `seen` was sent straight to the
// procedure from inside the window call.
TEST_F(SdlLayerWindow, CreationAndShowingSendTheirMessagesAtOnce) {
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_SIZE));
    // The low word is the width and the high word the height, both of the client area.
    EXPECT_EQ(seen[1].lParam, MAKELPARAM(320, 240));

    seen.clear();
    ShowWindow(window, SW_SHOW);
    std::vector<UINT> messages;
    for (const SeenMessage& s : seen) {
        messages.push_back(s.message);
    }
    const std::vector<UINT> expected = {WM_SHOWWINDOW, WM_SIZE, WM_ACTIVATE};
    EXPECT_EQ(messages, expected);
    // The comparison above lets the test go on when it fails, so the count is asserted before
    // `seen[2]` is read.
    ASSERT_EQ(seen.size(), 3u);
    // Active and not minimised: the shell draws.
    EXPECT_EQ(LOWORD(seen[2].wParam), WA_ACTIVE);
    EXPECT_EQ(HIWORD(seen[2].wParam), 0);

    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    // The client area has the full size asked of CreateWindowExA; the layer takes no frame from
    // it.
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 240);

    // None of them was left in the queue for the loop to take.
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
        EXPECT_NE(msg.message, static_cast<UINT>(WM_SIZE));
        EXPECT_NE(msg.message, static_cast<UINT>(WM_ACTIVATE));
    }
}

TEST_F(SdlLayerWindow, DestroyedWindowIsGoneForGood) {
    // Refused because the fixture's window still uses the class; it also leaves the class
    // registered for TearDown to remove.
    EXPECT_FALSE(UnregisterClassA(className, GetModuleHandleA(nullptr)));
    // Posted while the window lives, so that its queue holds something for the destruction to
    // drop.
    PostMessageA(window, WM_KEYDOWN, VK_F8, 0);
    seen.clear();
    ASSERT_TRUE(DestroyWindow(window));
    // Destroying directly sends no WM_CLOSE first; that message belongs to closing through the
    // default handling.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetDC(window), nullptr);
    // Its posted messages went with it.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    window = nullptr;
}

// X errors go to standard error in Xlib's words, except those on a window
// of the layer's that another client destroyed: requests still made on it
// before its DestroyNotify is handled fail, and that is expected.
TEST_F(SdlLayerWindow, XErrorsAreToldExceptOnAWindowAnotherClientDestroyed) {
    const XCalls* x = xCalls();
    ASSERT_NE(x, nullptr);
    // The X id is copied while the handle is valid, because `window->sdlWindow` can't be read once
    // the window has been destroyed.
    const X11Window xWindow = x11WindowOf(window->sdlWindow);
    ASSERT_NE(xWindow.display, nullptr);
    Display* display = xWindow.display;
    const Window own = xWindow.window;

    // MapWindow (request 8) of None: BadWindow (3) on resource 0.
    testing::internal::CaptureStderr();
    x->XMapWindow(display, 0);
    // XMapWindow has no reply, so its error comes back only when the connection is synchronised.
    // Without this the capture would end before the message was written.
    x->XSync(display, False);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "(the X server refused a request of the program's: BadWindow (invalid Window "
              "parameter), in X_MapWindow, on resource 0x0; the program goes on)\n");

    // A second connection counts as another client to the X server, so the layer does not learn of
    // the destruction until it reads its own events.
    Display* other = x->XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    x->XDestroyWindow(other, own);
    // The server keeps order only within one connection. This makes sure the window is gone before
    // the request on the layer's connection arrives.
    x->XSync(other, False);
    testing::internal::CaptureStderr();
    // The layer has not read its events yet, so it still holds this window, and the BadWindow this
    // causes must stay silent.
    x->XMapWindow(display, own);
    x->XSync(display, False);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Once the layer reads the event the window closes as by its close box
    // (whose default handling destroys it), and letting go of it brings no
    // error either.
    testing::internal::CaptureStderr();
    seen.clear();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
    // Called while stderr is still captured, so an X error from it would show in the check below.
    // It returns false because dispatching WM_CLOSE has already destroyed the window.
    const bool destroyedAgain = DestroyWindow(window);
    window = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(destroyedAgain);
    std::vector<UINT> messages;
    for (const SeenMessage& m : seen) messages.push_back(m.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    x->XCloseDisplay(other);
}

// Once the layer has let go of a window, however it went, an error on it
// comes from a request that should not have been made: it is told.
TEST_F(SdlLayerWindow, XErrorsOnAWindowTheLayerLetGoAreTold) {
    const XCalls* x = xCalls();
    ASSERT_NE(x, nullptr);
    for (const bool destroyedOutside : {false, true}) {
        SCOPED_TRACE(destroyedOutside ? "destroyed by another client" : "destroyed by the layer");
        // The first round uses the fixture's window and leaves `window` null, so the second round
        // makes its own.
        if (!window) {
            window = CreateWindowExA(0, className, "layer test", WS_OVERLAPPEDWINDOW, 0, 0, 320,
                                     240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            ASSERT_NE(window, nullptr);
        }
        const X11Window xWindow = x11WindowOf(window->sdlWindow);
        ASSERT_NE(xWindow.display, nullptr);
        Display* display = xWindow.display;
        const Window own = xWindow.window;
        if (destroyedOutside) {
            Display* other = x->XOpenDisplay(nullptr);
            ASSERT_NE(other, nullptr);
            x->XDestroyWindow(other, own);
            x->XSync(other, False);
            x->XCloseDisplay(other);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&msg);
            }
        }
        // The result is not checked: in the second round the loop above has already destroyed the
        // window, and this call fails.
        DestroyWindow(window);
        window = nullptr;

        testing::internal::CaptureStderr();
        x->XMapWindow(display, own);
        x->XSync(display, False);
        char expected[160];
        // With an id of eight hex digits the text is 149 characters and a terminator, which fits
        // the 160.
        std::snprintf(expected, sizeof expected,
                      "(the X server refused a request of the program's: BadWindow (invalid "
                      "Window parameter), in X_MapWindow, on resource 0x%lx; the program goes "
                      "on)\n",
                      own);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
}

TEST_F(SdlLayerWindow, DefaultHandlingClosesOnAltF4Only) {
    HDC dc = GetDC(window);
    EXPECT_EQ(GetDC(window), dc);  // the window's own DC
    seen.clear();
    // Bit 29 of a key message's lParam is the context code, set while Alt is down.
    const LPARAM altHeld = 1L << 29;
    MSG f10 = {window, WM_SYSKEYDOWN, VK_F10, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&f10), 0);
    EXPECT_EQ(SendMessageA(window, WM_SYSKEYDOWN, VK_F4, 0), 0);
    ASSERT_EQ(seen.size(), 2u);  // F10 and F4 without Alt: nothing more
    // The calls nest: the key message's default handling sends WM_CLOSE, whose own sends
    // WM_DESTROY, all before this returns. That adds three entries to the two already there, with
    // the key itself at index 2.
    SendMessageA(window, WM_SYSKEYDOWN, VK_F4, altHeld);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[3].message, static_cast<UINT>(WM_CLOSE));
    // An unhandled WM_CLOSE destroys the window, as on Windows.
    EXPECT_EQ(seen[4].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(DestroyWindow(window));
    window = nullptr;
}

TEST_F(SdlLayerWindow, PixelFormatIsChosenFromTheRequestAndSetOnce) {
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR shellRequest = testPixelFormatRequest(16, 4);
    int format = ChoosePixelFormat(dc, &shellRequest);
    ASSERT_NE(format, 0);
    PIXELFORMATDESCRIPTOR tooDeep = testPixelFormatRequest(48, 0);
    EXPECT_EQ(ChoosePixelFormat(dc, &tooDeep), 0);
    PIXELFORMATDESCRIPTOR tooMuchStencil = testPixelFormatRequest(16, 16);
    EXPECT_EQ(ChoosePixelFormat(dc, &tooMuchStencil), 0);
    PIXELFORMATDESCRIPTOR badSize = shellRequest;
    // nSize must hold the size of the descriptor; a request that does not state it is refused.
    badSize.nSize = 0;
    EXPECT_EQ(ChoosePixelFormat(dc, &badSize), 0);

    // No context before the format is set.
    EXPECT_EQ(wglCreateContext(dc), nullptr);
    // Tried before the valid call, which also shows that a refused format leaves the window free
    // to take one.
    EXPECT_FALSE(SetPixelFormat(dc, 0, &shellRequest));
    ASSERT_TRUE(SetPixelFormat(dc, format, &shellRequest));
    // Setting the same format again succeeds and changes nothing; a different one is refused,
    // since a window's format is fixed once set.
    EXPECT_TRUE(SetPixelFormat(dc, format, &shellRequest));
    EXPECT_FALSE(SetPixelFormat(dc, format + 1, &shellRequest));
}

TEST_F(SdlLayerWindow, ContextIsCurrentOnlyWhenMadeSo) {
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR shellRequest = testPixelFormatRequest(16, 4);
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &shellRequest), &shellRequest));

    // Another test's context may be current here, so creation is checked against this value and
    // not against null.
    HGLRC before = wglGetCurrentContext();
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), before);

    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    GLint depthBits = 0;
    GLint stencilBits = 0;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    // The request gives minimums, so a deeper buffer than asked for is also right.
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(stencilBits, 4);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    // Fixed-function state works: a compatibility context.
    glMatrixMode(GL_PROJECTION);
    // A core profile would raise GL_INVALID_OPERATION for glMatrixMode.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress("wglGetExtensionsStringARB"), nullptr);
    EXPECT_TRUE(SwapBuffers(dc));

    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    // A handle that wglCreateContext did not return must be refused.
    EXPECT_FALSE(wglMakeCurrent(dc, reinterpret_cast<HGLRC>(dc)));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_FALSE(wglDeleteContext(context));
    EXPECT_EQ(ReleaseDC(window, dc), 1);
}

TEST_F(SdlLayerWindow, SwapLeavesTheStateTheProgramSet) {
    // The swap makes the shown picture opaque with GL calls of its own; what
    // the program set before must still hold after it.
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR shellRequest = testPixelFormatRequest(16, 4);
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &shellRequest), &shellRequest));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));

    // The state set before a swap and expected unchanged after it.
    struct StateCase {
        GLboolean mask[4];
        GLfloat clear[4];
        bool scissor;
        GLenum drawBuffer;
    };
    // The second case masks out alpha and the third masks out every channel, so a swap that writes
    // alpha must change the mask and then put it back. The third also draws to the front buffer.
    const StateCase cases[] = {
        {{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}, {0.2f, 0.2f, 0.3f, 0.0f}, false, GL_BACK},
        {{GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}, {1.0f, 0.0f, 0.5f, 0.25f}, true, GL_BACK},
        {{GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE}, {0.0f, 0.0f, 0.0f, 1.0f}, true, GL_FRONT},
    };
    for (const StateCase& c : cases) {
        glColorMask(c.mask[0], c.mask[1], c.mask[2], c.mask[3]);
        glClearColor(c.clear[0], c.clear[1], c.clear[2], c.clear[3]);
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // Set even when the scissor test is off, because the box is state of its own and must
        // survive either way.
        glScissor(10, 20, 30, 40);
        glDrawBuffer(c.drawBuffer);
        ASSERT_TRUE(SwapBuffers(dc));

        GLboolean mask[4];
        GLfloat clear[4];
        GLint scissorBox[4];
        GLint drawBuffer = 0;
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(mask[i], c.mask[i]) << "colour mask " << i;
            // Compared exactly: the values must come back as they were set, with no rounding on
            // the way.
            EXPECT_EQ(clear[i], c.clear[i]) << "clear colour " << i;
        }
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.scissor ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(scissorBox[0], 10);
        EXPECT_EQ(scissorBox[1], 20);
        EXPECT_EQ(scissorBox[2], 30);
        EXPECT_EQ(scissorBox[3], 40);
        EXPECT_EQ(drawBuffer, static_cast<GLint>(c.drawBuffer));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Released before it is deleted, so that no deleted context stays current when TearDown
    // restores the shared one.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
}

}  // namespace
