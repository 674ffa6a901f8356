/*
 * Stops start-up with a message unless all four multitexture entry points were found.
 */
#include "framework/scene/scene_checks.h"

#include "framework/resources/fatal_error.h"

bool hasMultitextureEntryPoints(const GLExtensions& extensions) {
    return extensions.glActiveTextureARB != nullptr &&
           extensions.glClientActiveTextureARB != nullptr &&
           extensions.glMultiTexCoord2fARB != nullptr &&
           extensions.glMultiTexCoord3fvARB != nullptr;
}

// Call it after initExtensions, as initScene does, since it tests the pointers in glExtensions.
void requireMultitexture() {
    if (!hasMultitextureEntryPoints(glExtensions)) {
        fatalError("GL_ARB_multitexture Extension wird nicht unterst\xFC" "tzt !", "[ERROR]");
    }
}
