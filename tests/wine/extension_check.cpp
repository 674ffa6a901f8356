// Makes a window and an OpenGL context through the real Win32 and WGL, runs
// extension detection in it (writing extension.txt in the working folder)
// and prints what it found, one "name=value" a line, for the e2e tier.
#include <cstdio>
#include <cstring>

#include "framework/gl/gl_extensions.h"
#include "support/test_window.h"

namespace {

int fail(const char* step) {
    std::printf("failed=%s\n", step);
    return 2;
}

const char* orEmpty(const GLubyte* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

int main() {
    TestGLContext made;
    if (const char* failed = makeTestGLContext("ExtensionCheckClass", 64, 64, made)) {
        return fail(failed);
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

    endTestGLContext("ExtensionCheckClass", made);
    return 0;
}
