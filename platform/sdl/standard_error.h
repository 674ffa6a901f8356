// The layer's lines on standard error.
#pragma once

namespace sdl_layer {

// Formatted output to standard error that fails quietly: a reader gone from
// its pipe must not end the program.
void tellStandardError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sdl_layer
