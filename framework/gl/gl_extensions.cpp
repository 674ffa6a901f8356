/*
 * Connects the detection to the current context. Small callbacks wrap the WGL and GL queries, and
 * initExtensions hands them over with the program-wide record to fill. They keep no state of their
 * own, so the user pointer is null.
 */
#include "framework/gl/gl_extensions.h"

#include <cstdint>

#include "framework/gl/extension_detection.h"
#include "framework/gl/scene_steps.h"

GLExtensions glExtensions;
DriverStrings driverStrings = glGetString;

namespace {

ExtensionProc driverProcAddress(const char* name, void*) {
    PROC entry = wglGetProcAddress(name);
#ifdef _WIN32
    // Some Windows drivers answer an unknown name with 1, 2, 3 or -1
    // instead of null; none of those can be called.
    const intptr_t value = reinterpret_cast<intptr_t>(entry);
    if (value == 1 || value == 2 || value == 3 || value == -1) {
        return nullptr;
    }
#endif
    return reinterpret_cast<ExtensionProc>(reinterpret_cast<void (*)()>(entry));
}

// Reads driverStrings at each call, so a replacement must be set before initExtensions runs.
const char* driverString(GLenum name, void*) {
    return reinterpret_cast<const char*>(driverStrings(name));
}

void driverInteger(GLenum name, GLint* value, void*) {
    glGetIntegerv(name, value);
}

HDC driverCurrentDC(void*) {
    return wglGetCurrentDC();
}

}  // namespace

void initExtensions() {
    // Reports the step's end on leaving the scope, after detection has returned.
    const WatchedStep watched(SceneStep::extensions);
    const ExtensionDriver driver = {driverProcAddress, driverString, driverInteger,
                                    driverCurrentDC, nullptr};
    runExtensionDetection(glExtensions, driver, "extension.txt");
}
