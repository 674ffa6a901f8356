// The Linux layer's input from a real X server, pressed with xdotool: a held
// key repeats its key-down, Alt combinations arrive as system keys, and a
// minimised window says so in WM_ACTIVATE's high word. Each test runs on an
// X display of its own: without a window manager every shown window takes
// the input focus, so windows of tests running beside it would take it away.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/win32.h"
#include "support/keep_gl_driver.h"
#include "support/message_recorder.h"
#include "support/test_window.h"

namespace {

const char* const className = "SdlInputTestClass";
const char* const title = "velmora input test";

// Runs an X tool on the test's display; returns its first line of output.
std::string run(const std::string& command) {
    std::string line;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, out)) line = buffer;
        pclose(out);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

// Takes every message for a while, as the main loop does, so the window
// procedure sees the posted ones too.
void pump(Uint32 milliseconds) {
    const Uint32 end = SDL_GetTicks() + milliseconds;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        SDL_Delay(5);
    } while (SDL_GetTicks() < end);
}

std::vector<SeenMessage> seenOf(UINT message) {
    std::vector<SeenMessage> found;
    for (const SeenMessage& s : seen)
        if (s.message == message) found.push_back(s);
    return found;
}

class SdlInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registerTestWindowClass(className, recordingProc));
        window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        // The OpenGL window has the driver loaded; see keep_gl_driver.h.
        gl_driver_pin::keepGLDriverLoaded();
        pump(200);
        xWindow = run("xdotool search --name '^" + std::string(title) + "$'");
        ASSERT_FALSE(xWindow.empty()) << "the window is not on the display";
        run("xdotool windowfocus --sync " + xWindow);
        pump(200);
        seen.clear();
    }
    // A window in place of the test's own, as the full-screen switch makes
    // one: the old one goes first. Between the two, run is called.
    void replaceWindow(const std::string& between) {
        DestroyWindow(window);
        window = nullptr;
        if (!between.empty()) run(between);
        window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
    }
    void TearDown() override {
        if (window) DestroyWindow(window);
        UnregisterClassA(className, GetModuleHandleA(nullptr));
    }
    HWND window = nullptr;
    std::string xWindow;
};

const LPARAM previouslyDown = LPARAM(1) << 30;
const LPARAM altHeld = LPARAM(1) << 29;

TEST_F(SdlInput, AHeldKeyRepeatsItsKeyDownUntilTheKeyUp) {
    run("xdotool keydown l");
    pump(1500);  // well past the server's repeat delay
    run("xdotool keyup l");
    pump(300);
    const std::vector<SeenMessage> downs = seenOf(WM_KEYDOWN);
    ASSERT_GE(downs.size(), 3u) << "no auto-repeat";
    for (size_t i = 0; i < downs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(downs[i].wParam, WPARAM('L'));
        EXPECT_EQ((downs[i].lParam & previouslyDown) != 0, i > 0);
    }
    const std::vector<SeenMessage> ups = seenOf(WM_KEYUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].wParam, WPARAM('L'));
}

// What the new window hears of L across its making, by when L goes down
// and up: (pressed in the old window, released after how long in the new
// one, its key-downs there, their previous-state bit).
struct HeldAcrossCase {
    const char* name;
    bool downBeforeTheSwitch;
    Uint32 heldInTheNewWindow;
    bool keyDownsInTheNewWindow;
    bool previouslyDownBit;
};

TEST_F(SdlInput, AKeyHeldAcrossANewWindowIsStillDownThere) {
    const HeldAcrossCase cases[] = {
        // Pressed while no window had the keyboard: the new one hears it.
        {"pressed between the windows", false, 300, true, false},
        // Held on past the server's repeat delay: it repeats into the new
        // window as a key that was down.
        {"held from the old window, long", true, 1500, true, true},
        // Let go before any repeat: its one key-up still comes.
        {"held from the old window, short", true, 200, false, false},
    };
    for (const HeldAcrossCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.downBeforeTheSwitch) {
            run("xdotool keydown l");
            pump(200);
            ASSERT_FALSE(seenOf(WM_KEYDOWN).empty()) << "the old window heard nothing";
        }
        seen.clear();
        replaceWindow(c.downBeforeTheSwitch ? "" : "xdotool keydown l");
        pump(c.heldInTheNewWindow);
        run("xdotool keyup l");
        pump(300);
        std::vector<SeenMessage> downs;
        for (const SeenMessage& s : seenOf(WM_KEYDOWN))
            if (s.wParam == WPARAM('L')) downs.push_back(s);
        EXPECT_EQ(!downs.empty(), c.keyDownsInTheNewWindow);
        for (const SeenMessage& s : downs) {
            EXPECT_EQ((s.lParam & previouslyDown) != 0, c.previouslyDownBit);
        }
        size_t ups = 0;
        for (const SeenMessage& s : seenOf(WM_KEYUP)) ups += s.wParam == WPARAM('L');
        EXPECT_EQ(ups, 1u);
        seen.clear();
    }
}

TEST_F(SdlInput, AltCombinationsArriveAsSystemKeys) {
    run("xdotool keydown alt");
    pump(100);
    run("xdotool keydown l");
    pump(300);
    run("xdotool keyup l");
    pump(100);
    run("xdotool keyup alt");
    pump(200);
    bool altL = false;
    for (const SeenMessage& s : seenOf(WM_SYSKEYDOWN))
        if (s.wParam == WPARAM('L')) altL = (s.lParam & altHeld) != 0;
    EXPECT_TRUE(altL) << "Alt+L is no WM_SYSKEYDOWN with the Alt bit";
    for (const SeenMessage& s : seenOf(WM_KEYDOWN)) EXPECT_NE(s.wParam, WPARAM('L'));
    EXPECT_FALSE(seenOf(WM_SYSKEYUP).empty());
}

TEST_F(SdlInput, MinimisingSetsWmActivatesHighWordAndRestoringClearsIt) {
    run("xdotool windowunmap --sync " + xWindow);
    pump(300);
    std::vector<SeenMessage> activations = seenOf(WM_ACTIVATE);
    ASSERT_FALSE(activations.empty()) << "no WM_ACTIVATE on minimising";
    EXPECT_NE(HIWORD(activations.back().wParam), 0);
    bool minimisedSize = false;
    for (const SeenMessage& s : seenOf(WM_SIZE)) minimisedSize |= s.wParam == SIZE_MINIMIZED;
    EXPECT_TRUE(minimisedSize);

    seen.clear();
    run("xdotool windowmap --sync " + xWindow);
    pump(300);
    activations = seenOf(WM_ACTIVATE);
    ASSERT_FALSE(activations.empty()) << "no WM_ACTIVATE on restoring";
    EXPECT_EQ(HIWORD(activations.back().wParam), 0);
}

}  // namespace
