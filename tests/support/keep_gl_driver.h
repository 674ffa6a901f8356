// Keeps Mesa's DRI driver mapped until the process ends. The GLX side
// unloads it when the X connection closes at exit, and LeakSanitizer, which
// looks for leaks after that, then reports every block the driver still held
// through its globals as lost, from a module it can no longer name or
// suppress. Pinning changes nothing for the code under test.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace gl_driver_pin {

inline int pinIfDriver(struct dl_phdr_info* info, size_t, void* pinned) {
    const char* name = info->dlpi_name;
    if (name && std::strstr(name, "_dri.so")) {
        // Only takes a reference to an object already loaded.
        if (dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ++*static_cast<int*>(pinned);
    }
    return 0;
}

// Call with a context current (the driver is loaded by then); returns how
// many driver objects were pinned.
inline int keepGLDriverLoaded() {
    int pinned = 0;
    dl_iterate_phdr(pinIfDriver, &pinned);
    return pinned;
}

}  // namespace gl_driver_pin
