// The fake display mode and cursor.
#include "fakes/fake_state.h"

#include <algorithm>
#include <cstring>

using namespace fakewin;
using namespace fakewin::detail;

// Keeps the display-changed flag and the cursor count in the shared state, logging each call; a
// null mode clears the flag without consulting the failure script.
LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    DisplayChange change;
    std::memset(&change, 0, sizeof change);
    change.hasMode = mode != nullptr;
    change.flags = flags;
    if (mode) {
        // dmSize bounds the copy, so a shorter record is not read past its end and the remaining
        // fields stay zero.
        size_t size = std::min<size_t>(mode->dmSize, sizeof(DEVMODEA));
        std::memcpy(&change.mode, mode, size);
    }
    LONG result = DISP_CHANGE_SUCCESSFUL;
    if (mode) {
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

int WINAPI ShowCursor(BOOL show) {
    record("ShowCursor", {static_cast<uintptr_t>(show)});
    // From 0, a hide gives -1 and the next show 0.
    state.cursorCount += show ? 1 : -1;
    return state.cursorCount;
}
