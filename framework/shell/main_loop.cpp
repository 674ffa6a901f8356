#include "framework/shell/main_loop.h"

#include <cstring>

#include "framework/shell/app_window.h"
#include "framework/shell/hooks.h"

bool keys[256];
bool windowActive = true;

const char* const windowCaption = "Velmora - vertex/fragment program demo";

namespace {

const int windowWidth = 640;
const int windowHeight = 480;
const int colourDepth = 32;

// A set-up that failed after telling the user why is a failure; declining
// the windowed fallback is the user's own choice.
int setupFailureExitCode() {
    return windowSetupDeclined ? 0 : 1;
}

}  // namespace

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        resizeViewport(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        windowActive = HIWORD(wParam) == 0;
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // Only another program can post codes past the table.
        if (wParam < 256) {
            keys[wParam] = true;
        }
        return 0;
    case WM_KEYUP:
        if (wParam < 256) {
            keys[wParam] = false;
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool drawFrame() {
    renderFrame();
    return true;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MSG msg;
    std::memset(&msg, 0, sizeof msg);
    bool done = false;

    fullscreen = false;
    if (!createAppWindow(windowCaption, windowWidth, windowHeight, colourDepth, false)) {
        return setupFailureExitCode();
    }

    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }

        if (windowActive) {
            if (keys[VK_ESCAPE]) {
                done = true;
            } else {
                drawFrame();
                SwapBuffers(deviceContext);
            }
        }

        // A switch is honoured even while minimised, and before an Escape
        // seen in the same pass ends the loop.
        if (keys[VK_F8]) {
            keys[VK_F8] = false;
            destroyAppWindow();
            fullscreen = !fullscreen;
            if (!createAppWindow(windowCaption, windowWidth, windowHeight, colourDepth,
                                 fullscreen)) {
                return setupFailureExitCode();
            }
        }

        if (done) {
            break;
        }
    }

    destroyAppWindow();
    return static_cast<int>(msg.wParam);
}
