// The fake message box: answers come from the script.
#include "fakes/fake_state.h"

using namespace fakewin;
using namespace fakewin::detail;

// Records the call and keeps the box before choosing an answer, so unanswered boxes can be read
// back too; scripted answers are used up front first, whatever the box's type.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    record("MessageBoxA", {key(owner), type}, text ? text : "");
    state.boxes.push_back(Box{owner, text ? text : "", caption ? caption : "", type});
    if (!state.answers.empty()) {
        int answer = state.answers.front();
        state.answers.pop_front();
        return answer;
    }
    if ((type & MB_TYPEMASK) == MB_OK) {
        return IDOK;
    }
    // Noted for the test to find, while IDNO still lets the caller go on.
    state.misuse.push_back(std::string("MessageBoxA: unanswered question \"") +
                           (text ? text : "") + "\"");
    return IDNO;
}
