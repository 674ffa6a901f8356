// The module, window classes and what a class names: its icon and cursor.
#include <cstddef>
#include <strings.h>
#include <vector>

#include "platform/app_icon.h"
#include "platform/sdl/ico_decoder.h"
#include "platform/sdl/sdl_layer.h"

// The same .ico file the Windows build compiles as the program's icon
// resource, embedded into the executable by the build; the id is the
// resource script's.
extern const unsigned char appIconData[];
extern const std::size_t appIconData_size;

namespace sdl_layer {

namespace {

HINSTANCE__ thisModule;

const int iconSize = 32;

HICON__ programIcon = {nullptr};
IconImage programIconImage;
bool iconDecoded = false;

HCURSOR__ arrowCursor;

struct WindowClassRecord {
    std::string name;
    HINSTANCE instance;
    WNDPROC windowProc;
    HICON icon;
};

std::vector<WindowClassRecord> windowClasses;

WindowClassRecord* findClass(const char* name) {
    for (WindowClassRecord& record : windowClasses) {
        // Class names are case-insensitive on Windows.
        if (strcasecmp(record.name.c_str(), name) == 0) {
            return &record;
        }
    }
    return nullptr;
}

bool classHasWindows(const std::string& className) {
    for (HWND live : liveWindowList()) {
        if (strcasecmp(live->className.c_str(), className.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

WNDPROC classWindowProc(const std::string& className, HICON* icon) {
    WindowClassRecord* record = findClass(className.c_str());
    if (!record) {
        return nullptr;
    }
    if (icon) {
        *icon = record->icon;
    }
    return record->windowProc;
}

}  // namespace sdl_layer

using namespace sdl_layer;

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    // Only the program's own module is known here.
    return moduleName ? nullptr : &thisModule;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (instance != &thisModule || iconName != MAKEINTRESOURCEA(VELMORA_APP_ICON_ID)) {
        return nullptr;
    }
    if (!iconDecoded) {
        if (!decodeIcon(appIconData, appIconData_size, iconSize, &programIconImage)) {
            return nullptr;
        }
        iconDecoded = true;
        // The surface borrows the decoded pixels, which live as long as the process.
        programIcon.surface = SDL_CreateRGBSurfaceWithFormatFrom(
            programIconImage.rgba.data(), programIconImage.width, programIconImage.height, 32,
            programIconImage.width * 4, SDL_PIXELFORMAT_RGBA32);
    }
    return &programIcon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    // Only the system arrow, which is SDL's default cursor.
    if (!instance && cursorName == IDC_ARROW) {
        return &arrowCursor;
    }
    return nullptr;
}

WORD WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        findClass(windowClass->lpszClassName)) {
        return 0;
    }
    windowClasses.push_back({windowClass->lpszClassName, windowClass->hInstance,
                             windowClass->lpfnWndProc, windowClass->hIcon});
    // An atom: any non-zero value unique among the live classes.
    static unsigned registrations = 0;
    return static_cast<WORD>(0xC000 + registrations++ % 0x3FFF);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (!className) {
        return FALSE;
    }
    for (size_t i = 0; i < windowClasses.size(); ++i) {
        WindowClassRecord& record = windowClasses[i];
        if (strcasecmp(record.name.c_str(), className) == 0 && record.instance == instance) {
            // Windows refuses while windows of the class still exist.
            if (classHasWindows(record.name)) {
                return FALSE;
            }
            windowClasses.erase(windowClasses.begin() + static_cast<long>(i));
            return TRUE;
        }
    }
    return FALSE;
}
