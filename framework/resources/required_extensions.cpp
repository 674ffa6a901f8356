/*
 * Ends the process through fatalError when the driver lacks something the program needs, so code
 * after a check can rely on it.
 */
#include "framework/resources/required_extensions.h"

#include <cstdio>

#include "framework/resources/fatal_error.h"

void requireExtension(bool supported, const char* name) {
    if (supported) return;
    char message[128];
    // The escape stops at t, which is no hex digit, leaving the single byte 0xFC, the u umlaut in
    // Windows-1252.
    std::snprintf(message, sizeof message, "%s Extension wird nicht unterst\xFCtzt !", name);
    fatalError(message, "[ERROR]");
}

bool hasMultitextureEntryPoints(const GLExtensions& extensions) {
    return extensions.glActiveTextureARB != nullptr &&
           extensions.glClientActiveTextureARB != nullptr &&
           extensions.glMultiTexCoord2fARB != nullptr &&
           extensions.glMultiTexCoord3fvARB != nullptr;
}

void requireMultitexture() {
    requireExtension(hasMultitextureEntryPoints(glExtensions), "GL_ARB_multitexture");
}
