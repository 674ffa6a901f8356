// The extensions a program cannot start without. Kept with the resources
// because the program loader checks one too, below the scenes that check
// the rest.
#pragma once

#include "framework/gl/gl_extensions.h"

// Ends the process with "<name> Extension wird nicht unterst\xFCtzt !" under
// "[ERROR]" unless supported.
void requireExtension(bool supported, const char* name);

// The multitexture entry points are fetched only when the driver lists both
// GL_ARB_multitexture and GL_EXT_texture_env_combine (the vector forms with
// the first alone), yet the passes, the room, the mesh and the markers call
// them every frame.
bool hasMultitextureEntryPoints(const GLExtensions& extensions);

// Ends the process with the extension message when they are missing, so that
// no frame calls through a null pointer.
void requireMultitexture();
