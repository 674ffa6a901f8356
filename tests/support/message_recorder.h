// A window procedure for tests that records every message it is sent, in
// order, and leaves the rest to DefWindowProcA.
#pragma once

#include <vector>

#include "platform/win32.h"

struct SeenMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<SeenMessage> seen;

inline LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}
