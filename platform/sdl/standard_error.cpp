#include "platform/sdl/standard_error.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>

#include <pthread.h>
#include <time.h>

namespace sdl_layer {

void tellStandardError(const char* format, ...) {
    // SIGPIPE held back on this thread for the write alone, and the one it
    // raised taken: the disposition, which a child would inherit, stays.
    sigset_t pipeSignal;
    sigset_t previousMask;
    sigset_t pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);

    sigpending(&pending);
    if (!pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
        const timespec noWait = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace sdl_layer
