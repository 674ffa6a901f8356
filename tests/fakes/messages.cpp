// The fake message queue. A quit is a flag, seen once the queue is empty.
#include "fakes/fake_state.h"

#include <cstring>

using namespace fakewin;
using namespace fakewin::detail;

// Hands out queued messages first in, first out, whatever window or message range is asked for. An
// empty queue without a quit counts as a pass, which runs the hooks. PostMessageA adds to the
// queue, while DispatchMessageA and SendMessageA call sendToWindow at once.
BOOL WINAPI PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    if (state.queue.empty() && state.quitPosted) {
        std::memset(msg, 0, sizeof *msg);
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(state.quitCode);
        msg->time = state.ticks;
        if (removeFlags & PM_REMOVE) {
            state.quitPosted = false;
        }
        return TRUE;
    }
    if (state.queue.empty()) {
        ++state.passes;
        runHooks(state.passHooks, state.passes);
        // Stops a loop that would never quit. With a limit of 3, the empty peek that brings passes
        // to 3 posts the quit, and a later peek at an empty queue returns it. The ranAway flag
        // keeps this from happening twice.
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
    // Input goes to the window that has the focus when it is read, not when it was queued.
    if (q.input) {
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
    // A null window is accepted; a dead one is refused, though the call is already recorded.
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
