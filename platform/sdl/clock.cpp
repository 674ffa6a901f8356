#include "platform/sdl/clock.h"

#include <time.h>

#include "platform/win32.h"

namespace sdl_layer {

uint32_t ticksFromMonotonic(uint64_t seconds, uint64_t nanoseconds) {
    // Unsigned arithmetic wraps modulo 2^64, and 2^32 divides it, so the low
    // 32 bits are right for any uptime.
    uint64_t milliseconds = seconds * 1000u + nanoseconds / 1000000u;
    return static_cast<uint32_t>(milliseconds);
}

}  // namespace sdl_layer

DWORD WINAPI GetTickCount() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return sdl_layer::ticksFromMonotonic(static_cast<uint64_t>(now.tv_sec),
                                         static_cast<uint64_t>(now.tv_nsec));
}
