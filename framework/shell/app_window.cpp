/*
 * Builds the window, its device context and its rendering context in that order, then loads the
 * scene; destroyAppWindow undoes the steps in reverse. The main loop's F8 switch runs a full
 * teardown and a new creation, so everything held by the old context is loaded again. Handles are
 * globals that are null while nothing is held, which lets the same teardown serve a half-built
 * window. The view size kept here feeds the frame's projection and the overlay's pixel
 * coordinates.
 */
#include "framework/shell/app_window.h"

#include <cstring>

#include "framework/gl/gl_api.h"
#include "framework/shell/main_loop.h"
#include "framework/shell/hooks.h"
#include "platform/app_icon.h"

HINSTANCE instanceHandle = nullptr;
HWND windowHandle = nullptr;
HDC deviceContext = nullptr;
HGLRC renderingContext = nullptr;
// Holds the mode in effect once a creation succeeds, not the one asked for: falling back to a
// window clears it. The teardown reads it to decide whether to restore the display.
bool fullscreen = false;
int32_t viewWidth = 0;
int32_t viewHeight = 0;
bool windowSetupDeclined = false;
PIXELFORMATDESCRIPTOR pixelFormatRequest;

namespace {

const char* const windowClassName = "VelmoraWindowClass";
// The first creation's colour depth stays in the request; a later creation's colourBits reaches
// only the display mode.
bool pixelFormatBuilt = false;

void showSetupError(const char* text) {
    MessageBoxA(nullptr, text, "Velmora: Error", MB_OK | MB_ICONERROR);
}

void showTeardownError(const char* text) {
    MessageBoxA(nullptr, text, "Velmora: OGL Error", MB_OK | MB_ICONERROR);
}

void buildPixelFormatRequest(int colourBits) {
    std::memset(&pixelFormatRequest, 0, sizeof pixelFormatRequest);
    pixelFormatRequest.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pixelFormatRequest.nVersion = 1;
    pixelFormatRequest.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
    pixelFormatRequest.iPixelType = PFD_TYPE_RGBA;
    pixelFormatRequest.cColorBits = static_cast<BYTE>(colourBits);
    pixelFormatRequest.cAlphaBits = 4;
    pixelFormatRequest.cDepthBits = 16;
    pixelFormatRequest.cStencilBits = 4;
    pixelFormatRequest.iLayerType = PFD_MAIN_PLANE;
}

}  // namespace

DEVMODEA displayModeRequest(int width, int height, int colourBits) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    // The record as it was before the panning fields were added.
    mode.dmSize = offsetof(DEVMODEA, dmPanningWidth);
    // Only the members flagged here count, so the zeroed rest, such as the refresh rate, is not
    // requested.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = static_cast<DWORD>(colourBits);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    return mode;
}

// Any earlier window must be destroyed first, because registering the same class name twice fails.
bool createAppWindow(const char* caption, int width, int height, int colourBits,
                     bool fullscreenRequest) {
    viewHeight = height;
    viewWidth = width;
    fullscreen = fullscreenRequest;
    windowSetupDeclined = false;
    RECT rect;
    rect.left = 0;
    rect.top = 0;
    rect.right = width;
    rect.bottom = height;

    instanceHandle = GetModuleHandleA(nullptr);

    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    // With CS_OWNDC the window keeps one device context for life, so the rendering context can
    // stay current on it between frames.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instanceHandle;
    windowClass.hIcon = LoadIconA(instanceHandle, MAKEINTRESOURCEA(VELMORA_APP_ICON_ID));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Without a brush Windows does not erase the client area, which would flicker between frames.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = windowClassName;
    if (!RegisterClassA(&windowClass)) {
        MessageBoxA(nullptr, "Fensterklasse konnte nicht registriert werden", "Velmora: Win Error",
                    MB_OK | MB_ICONERROR);
        return false;
    }

    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    if (fullscreen) {
        DEVMODEA mode = displayModeRequest(width, height, colourBits);
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
            int answer = MessageBoxA(nullptr,
                                     "Vollbild Modus wird nicht unterst\xFCtzt. Weiter im Fenster ?",
                                     "Velmora: OpenGL", MB_YESNO | MB_ICONEXCLAMATION);
            if (answer != IDYES) {
                // The class stays registered and the mode was never changed.
                windowSetupDeclined = true;
                return false;
            }
            fullscreen = false;
        }
        if (fullscreen) {
            // ShowCursor counts calls, so this runs only once the mode is granted, and the
            // teardown matches it with one ShowCursor(TRUE).
            ShowCursor(FALSE);
            style = WS_POPUP;
            exStyle = WS_EX_APPWINDOW;
        }
    }

    // Grows the rectangle so that the client area, not the outer frame, gets the requested size.
    // Left and top can turn negative, hence the differences below; a WS_POPUP window has no frame
    // and stays at 640 x 480.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);

    windowHandle = CreateWindowExA(exStyle, windowClassName, caption,
                                   style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                   rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                   nullptr, instanceHandle, nullptr);
    if (!windowHandle) {
        destroyAppWindow();
        return false;
    }

    if (!pixelFormatBuilt) {
        buildPixelFormatRequest(colourBits);
        pixelFormatBuilt = true;
    }

    // From here on the teardown comes before the message, so the box does
    // not sit over a half-built window.
    deviceContext = GetDC(windowHandle);
    if (!deviceContext) {
        destroyAppWindow();
        showSetupError("OpenGL Device Context konnte nicht erzeugt werden");
        return false;
    }

    // Returns the closest format, not necessarily an exact one: the depth buffer may have 24 bits
    // where 16 were asked for, so renderFrame queries the real number.
    int pixelFormat = ChoosePixelFormat(deviceContext, &pixelFormatRequest);
    if (pixelFormat == 0) {
        destroyAppWindow();
        showSetupError("Es wurde kein passendes Pixelformat gefunden");
        return false;
    }

    // Must precede wglCreateContext, and a window's format can be set only once.
    if (!SetPixelFormat(deviceContext, pixelFormat, &pixelFormatRequest)) {
        destroyAppWindow();
        showSetupError("Pixelformat konnnte nicht gesetzt werden");
        return false;
    }

    renderingContext = wglCreateContext(deviceContext);
    if (!renderingContext) {
        destroyAppWindow();
        showSetupError("Es konnte kein OpenGL Rendering Context erzeugt werden");
        return false;
    }

    if (!wglMakeCurrent(deviceContext, renderingContext)) {
        destroyAppWindow();
        showSetupError("OpenGl Rendering Context konnte nicht aktiviert werden");
        return false;
    }

    // Shown only now because the WM_SIZE this causes ends in resizeViewport, whose GL calls need a
    // current context.
    ShowWindow(windowHandle, SW_SHOW);
    resizeViewport(width, height);

    if (!initRendering()) {
        destroyAppWindow();
        showSetupError("Initialisierung fehlgeschlagen");
        return false;
    }
    return true;
}

// Keeps going after a failed step, with a message for each. It leaves fullscreen as it was,
// because the main loop negates it afterwards to choose the next mode.
void destroyAppWindow() {
    releaseScene();

    if (fullscreen) {
        // A null mode returns the display to the settings stored in the registry.
        ChangeDisplaySettingsA(nullptr, 0);
        ShowCursor(TRUE);
    }

    if (renderingContext) {
        if (!wglMakeCurrent(nullptr, nullptr)) {
            showTeardownError("DC/RC konnte nicht freigegeben werden");
        }
        if (!wglDeleteContext(renderingContext)) {
            showTeardownError("Rendering Context konnte nicht freigegeben werden");
        }
        renderingContext = nullptr;
    }

    if (deviceContext) {
        // Needs the window handle, so it comes before DestroyWindow.
        if (!ReleaseDC(windowHandle, deviceContext)) {
            showTeardownError("Device Context konnte nicht freigegeben werden");
        }
        deviceContext = nullptr;
    }

    if (windowHandle) {
        if (!DestroyWindow(windowHandle)) {
            showTeardownError("HWND konnte nicht freigegeben werden");
        }
        windowHandle = nullptr;
    }

    // Works only once the class has no windows left, and lets the next creation register the name
    // again.
    if (!UnregisterClassA(windowClassName, instanceHandle)) {
        // The literal is split because a hex escape swallows every hex digit after it, and the c
        // of the next piece is one.
        showTeardownError(
            "Regsitrierung der Fensterklasse konnte nicht r\xFC"
            "ckg\xE4ngig gemacht werden");
    }
}

// A height of 0 becomes 1, since renderFrame divides by it for the aspect ratio: 640 x 0 is stored
// as 640 x 1. The projection stays at identity here because renderFrame loads its own.
void resizeViewport(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    viewWidth = width;
    viewHeight = height;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Needs the new context to be current, as GL state starts from its defaults there.
bool initRendering() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0.2f, 0.2f, 0.3f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    initScene();
    return true;
}

// Textures go with the context deleted next, and loadTextureAnew frees their old records at the
// following creation.
void releaseScene() {}
