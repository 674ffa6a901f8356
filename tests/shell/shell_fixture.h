// Every shell test starts from a fresh fake and fresh shell state, and ends
// by checking that the shell never touched a dead handle, released one
// twice or left the loop running.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakes/fake_win32.h"
#include "framework/shell/app_window.h"
#include "framework/shell/main_loop.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakewin::reset();
        std::memset(keys, 0, sizeof keys);
        windowActive = true;
        instanceHandle = nullptr;
        windowHandle = nullptr;
        deviceContext = nullptr;
        renderingContext = nullptr;
        fullscreen = false;
        viewWidth = 0;
        viewHeight = 0;
        windowSetupDeclined = false;
    }

    void TearDown() override { expectCleanRun(); }

    // Also for tests that run several cases, before the next one resets.
    static void expectCleanRun() {
        EXPECT_EQ(fakewin::misuse(), std::vector<std::string>());
        EXPECT_EQ(fakewin::releasedTwice(), std::vector<uintptr_t>());
        EXPECT_FALSE(fakewin::ranAway()) << "the loop did not end by itself";
    }

    static int runWinMain() {
        return WinMain(nullptr, nullptr, nullptr, 0);
    }

    static bool createWindow(bool full = false, int colourBits = 32) {
        return createAppWindow(windowCaption, 640, 480, colourBits, full);
    }

    static std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const fakewin::Box& box : fakewin::boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // The window procedure's calls for one message, in order.
    static std::vector<fakewin::Call> procCalls(UINT message) {
        std::vector<fakewin::Call> found;
        for (const fakewin::Call& call : fakewin::callsNamed("windowProc")) {
            if (call.args[1] == message) {
                found.push_back(call);
            }
        }
        return found;
    }
};

// The shell's messages, as the user sees them (Windows-1252).
namespace shelltext {
const char* const classFailed = "Fensterklasse konnte nicht registriert werden";
const char* const fullscreenQuestion =
    "Vollbild Modus wird nicht unterst\xFCtzt. Weiter im Fenster ?";
const char* const noDeviceContext = "OpenGL Device Context konnte nicht erzeugt werden";
const char* const noPixelFormat = "Es wurde kein passendes Pixelformat gefunden";
const char* const pixelFormatNotSet = "Pixelformat konnnte nicht gesetzt werden";
const char* const noContext = "Es konnte kein OpenGL Rendering Context erzeugt werden";
const char* const notCurrent = "OpenGl Rendering Context konnte nicht aktiviert werden";
const char* const releaseCurrentFailed = "DC/RC konnte nicht freigegeben werden";
const char* const deleteContextFailed = "Rendering Context konnte nicht freigegeben werden";
const char* const releaseDCFailed = "Device Context konnte nicht freigegeben werden";
const char* const destroyWindowFailed = "HWND konnte nicht freigegeben werden";
const char* const unregisterFailed =
    "Regsitrierung der Fensterklasse konnte nicht r\xFC"
    "ckg\xE4ngig gemacht werden";
}  // namespace shelltext
