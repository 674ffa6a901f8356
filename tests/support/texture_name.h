// A Texture's OpenGL name: the record holds the name plus one, 0 for none.
#pragma once

#include "framework/gl/gl_api.h"
#include "framework/resources/texture.h"

inline GLuint glTextureName(const Texture& texture) {
    return static_cast<GLuint>(texture.id - 1);
}
