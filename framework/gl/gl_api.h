// OpenGL and GLU as the system provides them, after the Win32 subset that
// the Windows headers of OpenGL need in front of them.
#pragma once

#include "platform/win32.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
