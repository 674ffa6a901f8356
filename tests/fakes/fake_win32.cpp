// The Win32 subset for shell tests, plus the two scene hooks the shell calls.
#include "fakes/fake_win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "framework/scene/scene_hooks.h"

namespace fakewin {
namespace {

// Stands in for Win32 while shell code runs under test, keeping windows, device contexts,
// rendering contexts and the message queue as plain data in one global state. A test calls reset,
// scripts failures, answers and hooks, runs the shell, then reads the records back. Calls that can
// fail by script ask stepFails before they check handles, so a scripted failure is not noted as
// misuse. Handles are numbers looked up in the live map together with their kind. Polling an empty
// queue drives the pass hooks and the limit that ends an endless loop.
enum class Kind { Module, Icon, Cursor, Window, DC, Context };

// An entry stays in the windows map after DestroyWindow, so finding one does not mean the window
// still exists; the live map tells that.
struct Window {
    WNDPROC proc;
    std::string className;
    DWORD style;
    bool visible;
    // 0 until the first GetDC, then the handle that GetDC hands out again as long as it is live.
    uintptr_t dc;
};

struct DeviceContext {
    uintptr_t window;
    // 0 means no format has been set; wglCreateContext refuses such a device context.
    int pixelFormat;
};

struct QueuedMessage {
    MSG msg;
    bool input;  // taken by the focus window of the moment
};

struct State {
    uintptr_t nextHandle = 0x10000;
    uintptr_t module = 0;
    // Holds a handle from newHandle until its release, with its kind, so a window handle passed as
    // a device context is found out.
    std::map<uintptr_t, Kind> live;
    std::map<uintptr_t, Window> windows;
    std::map<uintptr_t, DeviceContext> dcs;
    struct RegisteredClass {
        HINSTANCE instance;
        WNDPROC proc;
    };
    std::map<std::string, RegisteredClass> classes;
    // Counts attempts by handle value and outlives the handle, so that a second release shows.
    std::map<uintptr_t, int> releases;
    uintptr_t focus = 0;
    uintptr_t currentDC = 0;
    uintptr_t currentContext = 0;

    std::map<Step, int> stepCalls;
    std::map<Step, std::set<int>> failures;
    LONG displayFailure = DISP_CHANGE_BADMODE;
    int chosenFormat = 7;
    // A flag of its own, so that a scripted size of 0 by 0 can be told from no script.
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

    // Multimaps let several hooks share one number; they run in the order they were added.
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

// Until reset has run, module is 0 and GetModuleHandleA(nullptr) gives null.
State state;

uintptr_t key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

template <typename H>
H handle(uintptr_t value) {
    return reinterpret_cast<H>(value);
}

// The counter only grows, so between resets a dead handle cannot pass for a newer one. After reset
// the module takes 0x10000 and the next handle is 0x10010.
uintptr_t newHandle(Kind kind) {
    uintptr_t h = state.nextHandle;
    state.nextHandle += 0x10;
    state.live[h] = kind;
    return h;
}

// A handle of the wrong kind counts as not live. The lookup uses find because operator[] would add
// an entry for an unknown handle.
bool isLive(uintptr_t h, Kind kind) {
    auto it = state.live.find(h);
    return it != state.live.end() && it->second == kind;
}

void record(const char* name, std::vector<uintptr_t> args, std::string text = std::string()) {
    state.calls.push_back(Call{name, std::move(args), std::move(text)});
}

void noteMisuse(const char* function, const char* what, uintptr_t h) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: %s 0x%llx", function, what,
                  static_cast<unsigned long long>(h));
    state.misuse.push_back(line);
}

// Counts the call of a step and says whether the script makes it fail.
bool stepFails(Step step) {
    // The count goes up whether or not the call fails, so each fake call must ask exactly once.
    // With failStep(Step::GetDC, 2) the first call has n = 1 and passes, the second has n = 2 and
    // fails, and the third passes again.
    int n = ++state.stepCalls[step];
    auto it = state.failures.find(step);
    if (it == state.failures.end()) {
        return false;
    }
    return it->second.count(0) != 0 || it->second.count(n) != 0;
}

void countRelease(uintptr_t h) {
    ++state.releases[h];
}

void runHooks(std::multimap<int, std::function<void()>>& hooks, int n) {
    // Copied out first: a hook may add hooks.
    std::vector<std::function<void()>> due;
    // Only hooks for exactly n are due. One added during the run for the same n is not in the
    // copy, and since the counters only rise until reset, it does not run later either.
    auto range = hooks.equal_range(n);
    for (auto it = range.first; it != range.second; ++it) {
        due.push_back(it->second);
    }
    for (auto& action : due) {
        action();
    }
}

LRESULT sendToWindow(uintptr_t window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = state.windows.find(window);
    // Both tests are needed, because a destroyed window keeps its entry. A message for null or a
    // dead window is dropped with result 0.
    if (it == state.windows.end() || !isLive(window, Kind::Window)) {
        return 0;
    }
    // Recorded before the procedure runs, so the calls it makes follow it in the record.
    record("windowProc", {window, message, wParam, static_cast<uintptr_t>(lParam)});
    return it->second.proc(handle<HWND>(window), message, wParam, lParam);
}

void queueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input) {
    QueuedMessage q;
    // Clears the MSG fields that are not set below; PeekMessageA fills in the time on delivery.
    std::memset(&q, 0, sizeof q);
    q.msg.hwnd = window;
    q.msg.message = message;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.input = input;
    state.queue.push_back(q);
}

bool hasFrame(DWORD style) {
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so both must be set; a test for
    // non-zero would give a window with only WS_BORDER a frame.
    return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) != 0;
}

}  // namespace

void reset() {
    state = State();
    // Must follow the assignment, which would otherwise wipe the module handle.
    state.module = newHandle(Kind::Module);
}

void failStep(Step step, int occurrence) {
    // Occurrences add up: calls with 1 and 3 make the first and the third call fail.
    state.failures[step].insert(occurrence);
}

void setDisplayChangeFailure(LONG result) {
    state.displayFailure = result;
}

void setChosenPixelFormat(int format) {
    state.chosenFormat = format;
}

void setCreationClientSize(int width, int height) {
    state.creationSizeSet = true;
    state.creationWidth = width;
    state.creationHeight = height;
}

void answerBoxes(std::vector<int> answers) {
    // Replaces answers left over from an earlier script instead of adding to them.
    state.answers.assign(answers.begin(), answers.end());
}

void setTickCount(DWORD ticks) {
    state.ticks = ticks;
}

void setPassLimit(int passes) {
    state.passLimit = passes;
}

void queueInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // The window stays null here and is filled in by PeekMessageA, so a focus change between
    // queueing and polling redirects the key.
    queueMessage(nullptr, message, wParam, lParam, true);
}

void keyDown(WPARAM key) {
    queueInput(WM_KEYDOWN, key);
}

void keyUp(WPARAM key) {
    queueInput(WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void sysKeyDown(WPARAM key) {
    queueInput(WM_SYSKEYDOWN, key, static_cast<LPARAM>(0x20000001u));
}

void minimize() {
    // The high word 1 marks the window as minimized, which sets this apart from activateOther. The
    // focus is left as it is, so restore reaches the same window.
    sendToWindow(state.focus, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    sendToWindow(state.focus, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
}

void restore(int clientWidth, int clientHeight) {
    // The size goes first, so the window procedure knows the new client area by the time it is
    // activated.
    sendToWindow(state.focus, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    sendToWindow(state.focus, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
}

void activateOther() {
    sendToWindow(state.focus, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
}

void closeBox() {
    // What the default handling of the close command sends.
    sendToWindow(state.focus, WM_CLOSE, 0, 0);
}

void atPass(int n, std::function<void()> action) {
    // Numbers start at 1, because the counter is raised before the hooks run; a hook for a pass
    // already over does not run.
    state.passHooks.emplace(n, std::move(action));
}

void atRenderFrame(int k, std::function<void()> action) {
    state.frameHooks.emplace(k, std::move(action));
}

void atInitScene(int k, std::function<void()> action) {
    state.sceneHooks.emplace(k, std::move(action));
}

const std::vector<Call>& calls() {
    // A later recorded call may move the elements, so a test should copy an entry it wants to keep
    // rather than hold a reference to it.
    return state.calls;
}

std::vector<std::string> callNames(const std::vector<std::string>& only) {
    std::vector<std::string> names;
    for (const Call& call : state.calls) {
        if (only.empty() || std::find(only.begin(), only.end(), call.name) != only.end()) {
            names.push_back(call.name);
        }
    }
    return names;
}

std::vector<Call> callsNamed(const std::string& name) {
    std::vector<Call> found;
    for (const Call& call : state.calls) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

const std::vector<Box>& boxes() {
    return state.boxes;
}

const std::vector<ClassRecord>& classesRegistered() {
    return state.classRecords;
}

const std::vector<WindowRecord>& windowsCreated() {
    return state.windowRecords;
}

const std::vector<DisplayChange>& displayChanges() {
    return state.displayChanges;
}

const std::vector<PixelFormatCall>& pixelFormatCalls() {
    return state.pixelFormatCalls;
}

const std::vector<std::string>& misuse() {
    return state.misuse;
}

int passes() {
    return state.passes;
}

bool ranAway() {
    return state.ranAway;
}

int cursorCount() {
    return state.cursorCount;
}

bool displayModeChanged() {
    return state.displayChanged;
}

bool classRegistered(const std::string& name) {
    return state.classes.count(name) != 0;
}

int liveWindowCount() {
    int n = 0;
    // Goes through live rather than windows, which still lists destroyed windows.
    for (const auto& entry : state.live) {
        n += entry.second == Kind::Window ? 1 : 0;
    }
    return n;
}

HWND focusWindow() {
    return handle<HWND>(state.focus);
}

int releaseAttempts(const void* h) {
    auto it = state.releases.find(key(h));
    return it == state.releases.end() ? 0 : it->second;
}

std::vector<uintptr_t> releasedTwice() {
    std::vector<uintptr_t> found;
    // The result is in rising handle order, which is the order of creation and not of release.
    // Null is counted like a handle if it was released twice.
    for (const auto& entry : state.releases) {
        if (entry.second > 1) {
            found.push_back(entry.first);
        }
    }
    return found;
}

int sceneInits() {
    return state.sceneInits;
}

int framesRendered() {
    return state.frames;
}

}  // namespace fakewin

using namespace fakewin;

// Module, icon and cursor.

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    record("GetModuleHandleA", {key(moduleName)});
    return moduleName ? nullptr : handle<HMODULE>(state.module);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    // A resource name may be an integer id in pointer form, so it is recorded as a number and not
    // read as text.
    record("LoadIconA", {key(instance), key(iconName)});
    return handle<HICON>(newHandle(Kind::Icon));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    record("LoadCursorA", {key(instance), key(cursorName)});
    return handle<HCURSOR>(newHandle(Kind::Cursor));
}

int WINAPI ShowCursor(BOOL show) {
    record("ShowCursor", {static_cast<uintptr_t>(show)});
    // The counter has no floor, as on Windows: hiding twice gives -2, and it takes two shows to
    // come back to 0.
    state.cursorCount += show ? 1 : -1;
    return state.cursorCount;
}

// Window classes: a name can be registered once, and unregistered only
// while no window of the class exists.

WORD WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    std::string name = windowClass->lpszClassName ? windowClass->lpszClassName : "";
    record("RegisterClassA", {key(windowClass->hInstance)}, name);
    ClassRecord rec;
    rec.fields = *windowClass;
    rec.name = name;
    rec.hadMenuName = windowClass->lpszMenuName != nullptr;
    // Recorded ahead of the checks, so refused registrations can be read back too. The name is
    // kept as its own string, since the copied fields hold only the caller's pointers.
    state.classRecords.push_back(rec);
    // stepFails comes first so that the attempt is counted even when the name is already taken.
    if (stepFails(Step::RegisterClass) || state.classes.count(name) != 0) {
        return 0;
    }
    state.classes[name] = State::RegisteredClass{windowClass->hInstance, windowClass->lpfnWndProc};
    // Non-zero, as 0 means failure. Refused attempts count as well: after one refusal, the next
    // success gives 0xC000 + 2 = 0xC002.
    return static_cast<WORD>(0xC000 + state.classRecords.size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    std::string name = className ? className : "";
    record("UnregisterClassA", {key(instance)}, name);
    if (stepFails(Step::UnregisterClass)) {
        return FALSE;
    }
    auto it = state.classes.find(name);
    // The instance must be the one given at registration, not just the name.
    if (it == state.classes.end() || it->second.instance != instance) {
        return FALSE;
    }
    for (const auto& entry : state.windows) {
        if (entry.second.className == name && isLive(entry.first, Kind::Window)) {
            return FALSE;
        }
    }
    state.classes.erase(it);
    return TRUE;
}

// Display mode.

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    DisplayChange change;
    std::memset(&change, 0, sizeof change);
    change.hasMode = mode != nullptr;
    change.flags = flags;
    if (mode) {
        // The smaller size limits the copy both ways: a short dmSize is not read past its end, and
        // a large one does not overrun change.mode.
        size_t size = std::min<size_t>(mode->dmSize, sizeof(DEVMODEA));
        std::memcpy(&change.mode, mode, size);
    }
    LONG result = DISP_CHANGE_SUCCESSFUL;
    if (mode) {
        // Asked only for a real mode, so restores do not use up occurrences. A failed change
        // leaves displayChanged as it was.
        if (stepFails(Step::ChangeDisplaySettings)) {
            result = state.displayFailure;
        } else {
            state.displayChanged = true;
        }
    } else {
        state.displayChanged = false;
    }
    change.result = result;
    state.displayChanges.push_back(change);
    record("ChangeDisplaySettingsA", {key(mode), flags});
    return result;
}

// Windows.

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    record("AdjustWindowRectEx", {style, static_cast<uintptr_t>(menu), exStyle});
    if (hasFrame(style)) {
        // A client area of (0, 0, 640, 480) becomes (-8, -31, 648, 488), which is 656 by 519
        // outside. CreateWindowExA takes the same amounts off again.
        rect->left -= frameSide;
        rect->right += frameSide;
        rect->top -= frameTop;
        rect->bottom += frameBottom;
    }
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, void* param) {
    std::string name = className ? className : "";
    // Negative coordinates wrap when cast, so a test must cast its expected value to uintptr_t in
    // the same way.
    record("CreateWindowExA", {exStyle, style, static_cast<uintptr_t>(x),
                               static_cast<uintptr_t>(y), static_cast<uintptr_t>(width),
                               static_cast<uintptr_t>(height)},
           name);
    WindowRecord rec{nullptr, exStyle, name, windowName ? windowName : "", style, x, y, width,
                     height, parent, menu, instance, param};
    if (stepFails(Step::CreateWindow) || state.classes.count(name) == 0) {
        // A failed creation is recorded too, with a null handle.
        state.windowRecords.push_back(rec);
        return nullptr;
    }
    uintptr_t window = newHandle(Kind::Window);
    rec.handle = handle<HWND>(window);
    state.windowRecords.push_back(rec);
    // Must be stored before the messages below, because sendToWindow looks the procedure up here.
    state.windows[window] = Window{state.classes[name].proc, name, style, false, 0};

    int clientWidth = width;
    int clientHeight = height;
    if (hasFrame(style)) {
        // For an outer size of 656 by 519 this gives 656 - 16 = 640 and 519 - 39 = 480.
        clientWidth -= 2 * frameSide;
        clientHeight -= frameTop + frameBottom;
    }
    if (state.creationSizeSet) {
        clientWidth = state.creationWidth;
        clientHeight = state.creationHeight;
    }
    // The result is not looked at, so the handle is returned whatever the procedure answers. The
    // window is neither visible nor in focus until ShowWindow.
    sendToWindow(window, WM_CREATE, 0, 0);
    sendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
    return handle<HWND>(window);
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    uintptr_t w = key(window);
    record("ShowWindow", {w, static_cast<uintptr_t>(command)});
    if (!isLive(w, Kind::Window)) {
        noteMisuse("ShowWindow", "window not alive", w);
        return FALSE;
    }
    // The reference stays valid if the procedure creates more windows, since inserting into a
    // std::map does not move its entries.
    Window& win = state.windows[w];
    BOOL wasVisible = win.visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (win.visible) {
            sendToWindow(w, WM_SHOWWINDOW, FALSE, 0);
        }
        win.visible = false;
        return wasVisible;
    }
    if (!win.visible) {
        sendToWindow(w, WM_SHOWWINDOW, TRUE, 0);
        win.visible = true;
    }
    // The focus is set before WM_ACTIVATE goes out, so GetFocus inside the procedure already names
    // this window. Showing the focus window again sends no second activation.
    if (state.focus != w) {
        state.focus = w;
        sendToWindow(w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    }
    return wasVisible;
}

BOOL WINAPI DestroyWindow(HWND window) {
    uintptr_t w = key(window);
    record("DestroyWindow", {w});
    // Counted before anything can fail, so that failed and repeated attempts show in
    // releaseAttempts.
    countRelease(w);
    if (stepFails(Step::DestroyWindow)) {
        return FALSE;
    }
    if (!isLive(w, Kind::Window)) {
        noteMisuse("DestroyWindow", "window not alive", w);
        return FALSE;
    }
    // Sent while the window is still live, or sendToWindow would drop it.
    sendToWindow(w, WM_DESTROY, 0, 0);
    state.live.erase(w);
    // Read after WM_DESTROY, because the procedure may have called GetDC while handling it.
    uintptr_t dc = state.windows[w].dc;
    if (dc != 0) {
        // The class's own device context goes with its window.
        state.live.erase(dc);
    }
    if (state.focus == w) {
        // No other window takes over; input polled from now on gets a null window, which
        // DispatchMessageA drops.
        state.focus = 0;
    }
    // Messages posted to the window go with it.
    state.queue.erase(std::remove_if(state.queue.begin(), state.queue.end(),
                                     [w](const QueuedMessage& q) {
                                         return !q.input && key(q.msg.hwnd) == w;
                                     }),
                      state.queue.end());
    return TRUE;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    record("SetForegroundWindow", {key(window)});
    // Only answers whether the window lives; the focus does not move and no message is sent.
    return isLive(key(window), Kind::Window) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND window) {
    record("SetFocus", {key(window)});
    HWND previous = handle<HWND>(state.focus);
    // A dead or null window leaves the focus where it was, and no activation message is sent.
    if (isLive(key(window), Kind::Window)) {
        state.focus = key(window);
    }
    return previous;
}

HWND WINAPI GetFocus() {
    return handle<HWND>(state.focus);
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    uintptr_t w = key(window);
    if (!isLive(w, Kind::Window)) {
        noteMisuse("GetClientRect", "window not alive", w);
        return FALSE;
    }
    rect->left = 0;
    rect->top = 0;
    // Reports the scripted size only; without setCreationClientSize the rectangle is empty.
    rect->right = state.creationSizeSet ? state.creationWidth : 0;
    rect->bottom = state.creationSizeSet ? state.creationHeight : 0;
    return TRUE;
}

// Device contexts and pixel formats.

HDC WINAPI GetDC(HWND window) {
    uintptr_t w = key(window);
    record("GetDC", {w});
    if (stepFails(Step::GetDC)) {
        return nullptr;
    }
    if (!isLive(w, Kind::Window)) {
        noteMisuse("GetDC", "window not alive", w);
        return nullptr;
    }
    Window& win = state.windows[w];
    // Repeated calls return the same handle. After ReleaseDC a new one is made, which starts
    // without a pixel format.
    if (win.dc == 0 || !isLive(win.dc, Kind::DC)) {
        win.dc = newHandle(Kind::DC);
        state.dcs[win.dc] = DeviceContext{w, 0};
    }
    return handle<HDC>(win.dc);
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    uintptr_t w = key(window);
    uintptr_t d = key(dc);
    record("ReleaseDC", {w, d});
    countRelease(d);
    if (stepFails(Step::ReleaseDC)) {
        return 0;
    }
    // isLive must come first: operator[] would otherwise add an entry for an unknown handle.
    if (!isLive(d, Kind::DC) || state.dcs[d].window != w) {
        noteMisuse("ReleaseDC", "device context not alive or not the window's", d);
        return 0;
    }
    // A class's own DC stays usable on Windows; here it counts as given up,
    // so that any later use of it shows.
    state.live.erase(d);
    return 1;
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    uintptr_t d = key(dc);
    record("ChoosePixelFormat", {d});
    PixelFormatCall rec{"ChoosePixelFormat", dc, 0, PIXELFORMATDESCRIPTOR()};
    std::memcpy(&rec.request, descriptor, sizeof rec.request);
    state.pixelFormatCalls.push_back(rec);
    if (stepFails(Step::ChoosePixelFormat)) {
        return 0;
    }
    if (!isLive(d, Kind::DC)) {
        noteMisuse("ChoosePixelFormat", "device context not alive", d);
        return 0;
    }
    return state.chosenFormat;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    uintptr_t d = key(dc);
    record("SetPixelFormat", {d, static_cast<uintptr_t>(format)});
    PixelFormatCall rec{"SetPixelFormat", dc, format, PIXELFORMATDESCRIPTOR()};
    std::memcpy(&rec.request, descriptor, sizeof rec.request);
    state.pixelFormatCalls.push_back(rec);
    if (stepFails(Step::SetPixelFormat)) {
        return FALSE;
    }
    if (!isLive(d, Kind::DC)) {
        noteMisuse("SetPixelFormat", "device context not alive", d);
        return FALSE;
    }
    // A window's pixel format can be set once.
    DeviceContext& context = state.dcs[d];
    // Setting the same format again succeeds; going from 7 to 8 fails.
    if (context.pixelFormat != 0 && context.pixelFormat != format) {
        return FALSE;
    }
    context.pixelFormat = format;
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC dc) {
    uintptr_t d = key(dc);
    record("SwapBuffers", {d});
    if (!isLive(d, Kind::DC)) {
        noteMisuse("SwapBuffers", "device context not alive", d);
        return FALSE;
    }
    // Noted as misuse, yet the call still succeeds, so the shell carries on and the test finds it
    // in the record.
    if (state.currentDC != d || state.currentContext == 0) {
        noteMisuse("SwapBuffers", "no context current on", d);
    }
    return TRUE;
}

// Rendering contexts.

HGLRC WINAPI wglCreateContext(HDC dc) {
    uintptr_t d = key(dc);
    record("wglCreateContext", {d});
    if (stepFails(Step::CreateContext)) {
        return nullptr;
    }
    if (!isLive(d, Kind::DC) || state.dcs[d].pixelFormat == 0) {
        noteMisuse("wglCreateContext", "device context not alive or without pixel format", d);
        return nullptr;
    }
    return handle<HGLRC>(newHandle(Kind::Context));
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context) {
    uintptr_t d = key(dc);
    uintptr_t c = key(context);
    record("wglMakeCurrent", {d, c});
    // Two nulls release the current context and have their own step and count. A single null goes
    // on to MakeCurrent, where the liveness check rejects it.
    if (d == 0 && c == 0) {
        if (stepFails(Step::ReleaseCurrent)) {
            return FALSE;
        }
        state.currentDC = 0;
        state.currentContext = 0;
        return TRUE;
    }
    if (stepFails(Step::MakeCurrent)) {
        return FALSE;
    }
    // On failure the earlier context stays current. The noted handle is the rendering context,
    // even if the device context is the dead one.
    if (!isLive(d, Kind::DC) || !isLive(c, Kind::Context)) {
        noteMisuse("wglMakeCurrent", "device or rendering context not alive", c);
        return FALSE;
    }
    state.currentDC = d;
    state.currentContext = c;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    uintptr_t c = key(context);
    record("wglDeleteContext", {c});
    countRelease(c);
    if (stepFails(Step::DeleteContext)) {
        return FALSE;
    }
    if (!isLive(c, Kind::Context)) {
        noteMisuse("wglDeleteContext", "rendering context not alive", c);
        return FALSE;
    }
    // Without this, SwapBuffers would go on accepting a context that no longer exists.
    if (state.currentContext == c) {
        state.currentDC = 0;
        state.currentContext = 0;
    }
    state.live.erase(c);
    return TRUE;
}

HDC WINAPI wglGetCurrentDC() {
    return handle<HDC>(state.currentDC);
}

HGLRC WINAPI wglGetCurrentContext() {
    return handle<HGLRC>(state.currentContext);
}

PROC WINAPI wglGetProcAddress(LPCSTR name) {
    record("wglGetProcAddress", {}, name ? name : "");
    // Each lookup fails, so the shell sees no extension functions, but the names asked for can be
    // read back.
    return nullptr;
}

// The message queue. A quit is a flag, seen once the queue is empty.

BOOL WINAPI PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    if (state.queue.empty() && state.quitPosted) {
        std::memset(msg, 0, sizeof *msg);
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(state.quitCode);
        msg->time = state.ticks;
        // Without PM_REMOVE the quit stays pending and the next poll reports it again.
        if (removeFlags & PM_REMOVE) {
            state.quitPosted = false;
        }
        return TRUE;
    }
    if (state.queue.empty()) {
        ++state.passes;
        // Messages a hook queues wait for the next poll, as this one returns FALSE in any case.
        runHooks(state.passHooks, state.passes);
        // With the default limit of 200, the 200th empty poll posts the quit and the next poll on
        // an empty queue delivers WM_QUIT. ranAway keeps it from being posted twice.
        if (state.passes >= state.passLimit && !state.ranAway) {
            state.ranAway = true;
            PostQuitMessage(runawayExitCode);
        }
        return FALSE;
    }
    QueuedMessage q = state.queue.front();
    if (removeFlags & PM_REMOVE) {
        state.queue.pop_front();
    }
    if (q.input) {
        // Only the copy gets the window, so a message that was peeked at without removal follows
        // the focus again next time.
        q.msg.hwnd = handle<HWND>(state.focus);
    }
    *msg = q.msg;
    msg->time = state.ticks;
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    // No character messages: the shell reads only key codes.
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    return sendToWindow(key(msg->hwnd), msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    record("PostMessageA", {key(window), message, wParam, static_cast<uintptr_t>(lParam)});
    // A null window is let through and queued, though DispatchMessageA then drops the message. A
    // dead window fails without a misuse entry.
    if (window && !isLive(key(window), Kind::Window)) {
        return FALSE;
    }
    queueMessage(window, message, wParam, lParam, false);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendToWindow(key(window), message, wParam, lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    record("PostQuitMessage", {static_cast<uintptr_t>(exitCode)});
    state.quitPosted = true;
    state.quitCode = exitCode;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    record("DefWindowProcA", {key(window), message, wParam, static_cast<uintptr_t>(lParam)});
    // Does nothing beyond the record: a WM_CLOSE passed on to it does not destroy the window.
    return 0;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    record("MessageBoxA", {key(owner), type}, text ? text : "");
    state.boxes.push_back(Box{owner, text ? text : "", caption ? caption : "", type});
    // Scripted answers go to boxes of each type, plain MB_OK ones included, so a script must allow
    // for those in its order.
    if (!state.answers.empty()) {
        int answer = state.answers.front();
        state.answers.pop_front();
        return answer;
    }
    // The mask strips icon and other flags, so MB_OK | MB_ICONERROR still counts as an OK box.
    if ((type & MB_TYPEMASK) == MB_OK) {
        return IDOK;
    }
    state.misuse.push_back(std::string("MessageBoxA: unanswered question \"") +
                           (text ? text : "") + "\"");
    return IDNO;
}

DWORD WINAPI GetTickCount() {
    return state.ticks;
}

// The scene hooks the shell calls.

void initScene() {
    record("initScene", {});
    // The counter rises before the hooks run, so inside the first call sceneInits() already gives
    // 1.
    runHooks(state.sceneHooks, ++state.sceneInits);
}

void renderFrame() {
    record("renderFrame", {});
    runHooks(state.frameHooks, ++state.frames);
}
