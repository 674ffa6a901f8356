#include "framework/resources/fatal_error.h"

#include <cstdlib>

#include "platform/win32.h"

void fatalError(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK);
    // The C library's normal exit: handlers run and streams are flushed.
    std::exit(1);
}
