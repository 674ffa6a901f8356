// What a test reads back: the calls, boxes and records, in order.
#include "fakes/fake_state.h"

#include <algorithm>

namespace fakewin {

using namespace detail;

// Lets a test look at what the fake calls left in the shared state, without changing it. The whole
// lists are returned by reference, so they grow with later calls and are emptied by reset(); the
// filtered ones are copies taken at the time of the call.
const std::vector<Call>& calls() {
    return state.calls;
}

std::vector<std::string> callNames(const std::vector<std::string>& only) {
    std::vector<std::string> names;
    for (const Call& call : state.calls) {
        // An empty filter lets every call through. Names come out in call order with repeats kept,
        // whatever the order of the filter.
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
    for (const auto& entry : state.live) {
        // The live map holds handles of all kinds, so windows are picked out by kind.
        n += entry.second == Kind::Window ? 1 : 0;
    }
    return n;
}

HWND focusWindow() {
    return handle<HWND>(state.focus);
}

int releaseAttempts(const void* h) {
    auto it = state.releases.find(key(h));
    // Attempts scripted to fail or made on a dead handle count too, as beginRelease counts before
    // it checks either.
    return it == state.releases.end() ? 0 : it->second;
}

std::vector<uintptr_t> releasedTwice() {
    std::vector<uintptr_t> found;
    for (const auto& entry : state.releases) {
        // A release that was scripted to fail and then retried makes two attempts, so its handle
        // is listed as well.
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
