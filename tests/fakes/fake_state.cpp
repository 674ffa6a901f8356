// The fake's state and the helpers its calls share.
#include "fakes/fake_state.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace fakewin {
namespace detail {

// Holds the one state that scripts write, fake calls update and tests read back. A handle is a
// number listed in the live map with its kind, and the checks here compare both, so a handle of
// the wrong kind counts as not alive.
State state;

uintptr_t key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

uintptr_t newHandle(Kind kind) {
    uintptr_t h = state.nextHandle;
    // Numbers only go up until a reset, 0x10000 and then 0x10010, so a stale handle does not match
    // a newer one.
    state.nextHandle += 0x10;
    state.live[h] = kind;
    return h;
}

bool isLive(uintptr_t h, Kind kind) {
    auto it = state.live.find(h);
    return it != state.live.end() && it->second == kind;
}

void record(const char* name, std::vector<uintptr_t> args, std::string text) {
    state.calls.push_back(Call{name, std::move(args), std::move(text)});
}

void noteMisuse(const char* function, const char* what, uintptr_t h) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: %s 0x%llx", function, what,
                  static_cast<unsigned long long>(h));
    state.misuse.push_back(line);
}

bool requireLive(const char* function, uintptr_t h, Kind kind, const char* what) {
    if (isLive(h, kind)) {
        return true;
    }
    noteMisuse(function, what, h);
    return false;
}

bool stepFails(Step step) {
    // Counted even when no failure is scripted, so occurrence numbers refer to calls since the
    // reset.
    int n = ++state.stepCalls[step];
    auto it = state.failures.find(step);
    if (it == state.failures.end()) {
        return false;
    }
    // With only 2 scripted, the first call passes, the second fails and the third passes.
    return it->second.count(0) != 0 || it->second.count(n) != 0;
}

void countRelease(uintptr_t h) {
    ++state.releases[h];
}

bool beginRelease(const char* function, uintptr_t h, Step step, Kind kind, const char* what) {
    record(function, {h});
    countRelease(h);
    // A scripted failure returns before the handle is checked, so it is not noted as misuse.
    // Nothing here takes the handle off the live map; that is left to the caller.
    if (stepFails(step)) {
        return false;
    }
    return requireLive(function, h, kind, what);
}

void runHooks(std::multimap<int, std::function<void()>>& hooks, int n) {
    // Copied out first: a hook may add hooks.
    std::vector<std::function<void()>> due;
    auto range = hooks.equal_range(n);
    for (auto it = range.first; it != range.second; ++it) {
        due.push_back(it->second);
    }
    // An action added for this same number by a running hook is not part of this round.
    for (auto& action : due) {
        action();
    }
}

LRESULT sendToWindow(uintptr_t window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = state.windows.find(window);
    if (it == state.windows.end() || !isLive(window, Kind::Window)) {
        return 0;
    }
    // Recorded before the procedure runs, so calls it makes follow it in the list. A message to a
    // dead window leaves no record.
    record("windowProc", {window, message, wParam, static_cast<uintptr_t>(lParam)});
    return it->second.proc(handle<HWND>(window), message, wParam, lParam);
}

void queueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input) {
    QueuedMessage q;
    std::memset(&q, 0, sizeof q);
    q.msg.hwnd = window;
    q.msg.message = message;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.input = input;
    state.queue.push_back(q);
}

bool hasFrame(DWORD style) {
    // WS_CAPTION is two bits, so both must be set: 0x00800000 alone is not a caption.
    return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) != 0;
}

}  // namespace detail
}  // namespace fakewin
