// What the fake's files share: its state and the helpers every fake call
// uses. Only for the fake's own sources; tests use fake_win32.h.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_win32.h"

namespace fakewin {
namespace detail {

enum class Kind { Module, Icon, Cursor, Window, DC, Context };

struct Window {
    WNDPROC proc;
    std::string className;
    DWORD style;
    bool visible;
    uintptr_t dc;
};

struct DeviceContext {
    uintptr_t window;
    int pixelFormat;
};

struct QueuedMessage {
    MSG msg;
    bool input;  // taken by the focus window of the moment
};

struct State {
    uintptr_t nextHandle = 0x10000;
    uintptr_t module = 0;
    std::map<uintptr_t, Kind> live;
    std::map<uintptr_t, Window> windows;
    std::map<uintptr_t, DeviceContext> dcs;
    struct RegisteredClass {
        HINSTANCE instance;
        WNDPROC proc;
    };
    std::map<std::string, RegisteredClass> classes;
    std::map<uintptr_t, int> releases;
    uintptr_t focus = 0;
    uintptr_t currentDC = 0;
    uintptr_t currentContext = 0;

    std::map<Step, int> stepCalls;
    std::map<Step, std::set<int>> failures;
    LONG displayFailure = DISP_CHANGE_BADMODE;
    int chosenFormat = 7;
    bool creationSizeSet = false;
    int creationWidth = 0;
    int creationHeight = 0;
    std::deque<int> answers;
    DWORD ticks = 0;
    int passLimit = 200;

    std::deque<QueuedMessage> queue;
    bool quitPosted = false;
    int quitCode = 0;
    int passes = 0;
    bool ranAway = false;
    bool displayChanged = false;
    int cursorCount = 0;
    int sceneInits = 0;
    int frames = 0;

    std::multimap<int, std::function<void()>> passHooks;
    std::multimap<int, std::function<void()>> frameHooks;
    std::multimap<int, std::function<void()>> sceneHooks;

    std::vector<Call> calls;
    std::vector<Box> boxes;
    std::vector<ClassRecord> classRecords;
    std::vector<WindowRecord> windowRecords;
    std::vector<DisplayChange> displayChanges;
    std::vector<PixelFormatCall> pixelFormatCalls;
    std::vector<std::string> misuse;
};

extern State state;

uintptr_t key(const void* handle);

template <typename H>
H handle(uintptr_t value) {
    return reinterpret_cast<H>(value);
}

uintptr_t newHandle(Kind kind);
bool isLive(uintptr_t h, Kind kind);
void record(const char* name, std::vector<uintptr_t> args, std::string text = std::string());
void noteMisuse(const char* function, const char* what, uintptr_t h);
// Whether h is a live handle of the kind; if not, the use is noted as misuse.
bool requireLive(const char* function, uintptr_t h, Kind kind, const char* what);
// Counts the call of a step and says whether the script makes it fail.
bool stepFails(Step step);
void countRelease(uintptr_t h);
// The start of a release call: recorded and counted; false when the script
// makes the step fail or the handle is not alive (noted as misuse).
bool beginRelease(const char* function, uintptr_t h, Step step, Kind kind, const char* what);
void runHooks(std::multimap<int, std::function<void()>>& hooks, int n);
LRESULT sendToWindow(uintptr_t window, UINT message, WPARAM wParam, LPARAM lParam);
void queueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input);
bool hasFrame(DWORD style);

}  // namespace detail
}  // namespace fakewin
