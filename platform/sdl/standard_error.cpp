/*
 * Writes printf-style messages to stderr with SIGPIPE held throughout.
 */
#include "platform/sdl/standard_error.h"

#include <cstdarg>
#include <cstdio>

#include "platform/held_signal.h"

namespace sdl_layer {

void tellStandardError(const char* format, ...) {
    const HeldSignal pipeHeld(SIGPIPE);
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    // Flushes while pipeHeld still exists, so buffered text goes out under it.
    std::fflush(stderr);
}

}  // namespace sdl_layer
