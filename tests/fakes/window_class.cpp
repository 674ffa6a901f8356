// The fake module, the class's icon and cursor, and window classes: a name
// can be registered once, and unregistered only while no window of the
// class exists.
#include "fakes/fake_state.h"

using namespace fakewin;
using namespace fakewin::detail;

// Keeps registered classes by name in state.classes, where CreateWindowExA finds the window
// procedure. Registration attempts also go into state.classRecords, refused ones included, and
// stay there after the class is unregistered. Only a null module name yields the program's module,
// while icons and cursors get a new handle on every load.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    record("GetModuleHandleA", {key(moduleName)});
    return moduleName ? nullptr : handle<HMODULE>(state.module);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    record("LoadIconA", {key(instance), key(iconName)});
    return handle<HICON>(newHandle(Kind::Icon));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    record("LoadCursorA", {key(instance), key(cursorName)});
    return handle<HCURSOR>(newHandle(Kind::Cursor));
}

WORD WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    std::string name = windowClass->lpszClassName ? windowClass->lpszClassName : "";
    record("RegisterClassA", {key(windowClass->hInstance)}, name);
    ClassRecord rec;
    rec.fields = *windowClass;
    // A string of its own, because the copied fields hold only the caller's pointer.
    rec.name = name;
    rec.hadMenuName = windowClass->lpszMenuName != nullptr;
    state.classRecords.push_back(rec);
    if (stepFails(Step::RegisterClass) || state.classes.count(name) != 0) {
        return 0;
    }
    state.classes[name] = State::RegisteredClass{windowClass->hInstance, windowClass->lpfnWndProc};
    // Nonzero, as zero means failure. Refused attempts count too: if the second is refused, the
    // third returns 0xC003.
    return static_cast<WORD>(0xC000 + state.classRecords.size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    std::string name = className ? className : "";
    record("UnregisterClassA", {key(instance)}, name);
    if (stepFails(Step::UnregisterClass)) {
        return FALSE;
    }
    auto it = state.classes.find(name);
    if (it == state.classes.end() || it->second.instance != instance) {
        return FALSE;
    }
    for (const auto& entry : state.windows) {
        // Destroyed windows keep their entries, so a matching name blocks the class only while the
        // handle is live.
        if (entry.second.className == name && isLive(entry.first, Kind::Window)) {
            return FALSE;
        }
    }
    state.classes.erase(it);
    return TRUE;
}
