// What a test scripts: failures, answers, the clock, input and hooks; and
// the scene's two functions the shell calls, initScene and renderFrame,
// which run what was scripted for them.
#include "fakes/fake_state.h"

#include <utility>

#include "framework/shell/main_loop.h"
#include "framework/shell/hooks.h"

namespace fakewin {

using namespace detail;

// Fills the shared state that the fake calls consult later, and drives the window under test. Key
// input is queued until the program takes it, while minimising, restoring, switching away and
// closing call the window procedure at once. A reset replaces the whole state, so scripts set
// before it are lost and only the module handle is made anew.
void reset() {
    state = State();
    state.module = newHandle(Kind::Module);
}

void failStep(Step step, int occurrence) {
    // Occurrences count from 1, and 0 fails every call of the step. Repeated calls add up: 1 and 3
    // fail the first and third.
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
    // Replaces any answers still left from an earlier script.
    state.answers.assign(answers.begin(), answers.end());
}

void setTickCount(DWORD ticks) {
    state.ticks = ticks;
}

void setPassLimit(int passes) {
    state.passLimit = passes;
}

void queueInput(UINT message, WPARAM wParam, LPARAM lParam) {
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
    // Deactivation comes before the size here; restore() sends the size first and then the
    // activation.
    sendToWindow(state.focus, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    sendToWindow(state.focus, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
}

void restore(int clientWidth, int clientHeight) {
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
    // Several actions may share one number; they run in the order they were added.
    state.passHooks.emplace(n, std::move(action));
}

void atRenderFrame(int k, std::function<void()> action) {
    state.frameHooks.emplace(k, std::move(action));
}

void atInitScene(int k, std::function<void()> action) {
    state.sceneHooks.emplace(k, std::move(action));
}

}  // namespace fakewin

void initScene() {
    using namespace fakewin::detail;
    record("initScene", {});
    // Counted before the hooks run, so the first call runs those set for 1, and a hook reading the
    // count sees its own call included.
    runHooks(state.sceneHooks, ++state.sceneInits);
}

void renderFrame() {
    using namespace fakewin::detail;
    record("renderFrame", {});
    runHooks(state.frameHooks, ++state.frames);
}
