// Makes a window and an OpenGL context through the real Win32 and WGL, runs
// extension detection in it (writing extension.txt in the working folder)
// and prints what it found, one "name=value" a line, for the e2e tier.
#include <cstdio>
#include <cstring>

#include "framework/gl/gl_extensions.h"

namespace {

LRESULT CALLBACK checkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

int fail(const char* step) {
    std::printf("failed=%s\n", step);
    return 2;
}

const char* orEmpty(const GLubyte* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

int main() {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = checkWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ExtensionCheckClass";
    if (!RegisterClassA(&windowClass)) {
        return fail("RegisterClass");
    }
    HWND window = CreateWindowExA(0, "ExtensionCheckClass", "extension check", WS_POPUP, 0, 0, 64,
                                  64, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        return fail("CreateWindowEx");
    }
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (!format || !SetPixelFormat(dc, format, &pfd)) {
        return fail("pixel format");
    }
    HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) {
        return fail("context");
    }

    initExtensions();

    std::printf("GL_VENDOR=%s\n", orEmpty(glGetString(GL_VENDOR)));
    std::printf("GL_VERSION=%s\n", orEmpty(glGetString(GL_VERSION)));
    std::printf("GL_RENDERER=%s\n", orEmpty(glGetString(GL_RENDERER)));
    std::printf("GL_EXTENSIONS=%s\n", orEmpty(glGetString(GL_EXTENSIONS)));
    // Asked directly, not through the record, so the check does not lean on
    // what it checks.
    typedef const char*(WINAPI * GetString)(HDC);
    GetString getWglString = reinterpret_cast<GetString>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglGetExtensionsStringARB")));
    const char* wgl = getWglString ? getWglString(wglGetCurrentDC()) : nullptr;
    std::printf("WGL_EXTENSIONS=%s\n", wgl ? wgl : "");
    std::printf("hasWGLString=%d\n", wgl ? 1 : 0);

    const GLExtensions& e = glExtensions;
#define PRINT_FLAG(name) std::printf(#name "=%d\n", e.name ? 1 : 0);
    VELMORA_EXTENSION_FLAGS(PRINT_FLAG)
#undef PRINT_FLAG
    // The tests themselves, one "test=string text [secondText] flag" a line,
    // for the check of every flag against the driver's strings.
#define PRINT_TEST(string, text, secondText, flag, entries) \
    std::printf("test=%s %s %s %s\n", #string, text, secondText ? secondText : "-", #flag);
#define SKIP_UNIT_TEST(string, text, secondText, entries)
#define NO_ENTRY(type, name)
    VELMORA_EXTENSION_TESTS(PRINT_TEST, SKIP_UNIT_TEST, NO_ENTRY)
#undef NO_ENTRY
#undef SKIP_UNIT_TEST
#undef PRINT_TEST
    std::printf("maxTextureUnits=%d\n", static_cast<int>(e.maxTextureUnits));
    std::printf("wglChoosePixelFormatARB=%d\n", e.wglChoosePixelFormatARB ? 1 : 0);
    std::printf("glProgramStringARB=%d\n", e.glProgramStringARB ? 1 : 0);
    std::fflush(stdout);

    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    UnregisterClassA("ExtensionCheckClass", windowClass.hInstance);
    return 0;
}
