// A scriptable, recording stand-in for the Win32 subset, for shell tests.
//
// A test scripts what arrives (queued messages, hooks at a given loop pass,
// frame or scene set-up), which step fails and how message boxes are
// answered, then reads back the calls made and the boxes shown, in order.
// Handles are distinct non-null values; every release is counted, and any
// use of a handle that is not alive is recorded as misuse instead of
// crashing, so a test can assert that the shell never did it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace fakewin {

// The steps a test can make fail.
enum class Step {
    RegisterClass,
    ChangeDisplaySettings,  // a mode change; the restore (no mode) always works
    CreateWindow,
    GetDC,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,   // wglCreateContext
    MakeCurrent,     // wglMakeCurrent with a device and a rendering context
    ReleaseCurrent,  // wglMakeCurrent with two nulls
    DeleteContext,   // wglDeleteContext
    ReleaseDC,
    DestroyWindow,
    UnregisterClass,
};

// One call into the fake, with its key arguments (handles and numbers as
// integers, in the function's argument order) and its text argument, if any.
struct Call {
    std::string name;
    std::vector<uintptr_t> args;
    std::string text;
};

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

struct ClassRecord {
    WNDCLASSA fields;  // lpszClassName and lpszMenuName point at nothing lasting
    std::string name;
    bool hadMenuName;
};

struct WindowRecord {
    HWND handle;
    DWORD exStyle;
    std::string className;
    std::string caption;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    void* param;
};

struct DisplayChange {
    bool hasMode;
    DEVMODEA mode;  // the first dmSize bytes as passed, the rest zero
    DWORD flags;
    LONG result;
};

struct PixelFormatCall {
    std::string name;  // "ChoosePixelFormat" or "SetPixelFormat"
    HDC dc;
    int format;        // SetPixelFormat's argument; 0 for ChoosePixelFormat
    PIXELFORMATDESCRIPTOR request;
};

// The frame AdjustWindowRectEx puts around a client area with a caption
// and a sizing border; WS_POPUP windows get none.
const int frameSide = 8;
const int frameTop = 31;
const int frameBottom = 8;

// Forgets everything: no windows, classes, queued messages, hooks, failures
// or records; the clock at 0 and the cursor counter at 0.
void reset();

// Makes the occurrence-th call of a step fail (counted from 1 since reset);
// occurrence 0 makes every call fail.
void failStep(Step step, int occurrence = 0);
// What a failing mode change returns.
void setDisplayChangeFailure(LONG result);
// The format ChoosePixelFormat picks.
void setChosenPixelFormat(int format);
// The client size the WM_SIZE during CreateWindowExA reports; by default the
// outer size less the frame.
void setCreationClientSize(int width, int height);
// Message box answers, in order; once used up, MB_OK boxes answer IDOK and
// an unscripted question answers IDNO and is recorded as misuse.
void answerBoxes(std::vector<int> answers);
void setTickCount(DWORD ticks);
// After this many empty polls the fake posts a quit with runawayExitCode and
// records the run as a runaway, so a test of a loop that never ends fails
// instead of hanging.
void setPassLimit(int passes);
const int runawayExitCode = 0x7E57;

// Keyboard input as the system queues it: the message goes to the window
// that has the focus when it is taken from the queue.
void queueInput(UINT message, WPARAM wParam, LPARAM lParam = 0);
void keyDown(WPARAM key);
void keyUp(WPARAM key);
void sysKeyDown(WPARAM key);

// The user acting on the focus window; the messages are sent at once, as
// Windows does for these.
void minimize();
void restore(int clientWidth, int clientHeight);
void activateOther();  // another window takes the focus; this one stays open
void closeBox();

// Hooks. atPass(n) runs when the loop finds the queue empty for the n-th
// time, before that poll reports it empty: what the hook queues is taken
// before pass n + 1. atRenderFrame(k) and atInitScene(k) run inside the
// k-th call of renderFrame or initScene.
void atPass(int n, std::function<void()> action);
void atRenderFrame(int k, std::function<void()> action);
void atInitScene(int k, std::function<void()> action);

// Read-back.
const std::vector<Call>& calls();
// The names of the recorded calls, optionally only those in `only`.
std::vector<std::string> callNames(const std::vector<std::string>& only = {});
// The recorded calls of one name, in order.
std::vector<Call> callsNamed(const std::string& name);
const std::vector<Box>& boxes();
const std::vector<ClassRecord>& classesRegistered();
const std::vector<WindowRecord>& windowsCreated();
const std::vector<DisplayChange>& displayChanges();
const std::vector<PixelFormatCall>& pixelFormatCalls();
const std::vector<std::string>& misuse();
int passes();
bool ranAway();
// ShowCursor's counter: 0 at reset, below 0 while the cursor is hidden.
int cursorCount();
bool displayModeChanged();
bool classRegistered(const std::string& name);
int liveWindowCount();
HWND focusWindow();
// How many times a handle was handed to its release function (a failed
// attempt counts: the shell gives the handle up either way).
int releaseAttempts(const void* handle);
// Handles handed to a release function more than once.
std::vector<uintptr_t> releasedTwice();
int sceneInits();
int framesRendered();

}  // namespace fakewin
