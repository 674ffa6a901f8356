// The millisecond tick count, wrapping like Windows' at 2^32.
#pragma once

#include <cstdint>

namespace sdl_layer {

uint32_t ticksFromMonotonic(uint64_t seconds, uint64_t nanoseconds);

}  // namespace sdl_layer
