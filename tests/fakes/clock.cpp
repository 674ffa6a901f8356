// The fake clock: it moves only when a test sets it.
#include "fakes/fake_state.h"

using namespace fakewin::detail;

DWORD WINAPI GetTickCount() {
    return state.ticks;
}
