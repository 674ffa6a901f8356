// The position the driver itself reports for a program text, asked directly
// through a scratch program: -1 if it accepts the text.
#pragma once

#include <string>

#include "framework/gl/gl_extensions.h"

inline GLint driverErrorPosition(GLenum target, const std::string& text) {
    GLuint scratch = 0;
    glExtensions.glGenProgramsARB(1, &scratch);
    glExtensions.glBindProgramARB(target, scratch);
    glExtensions.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB,
                                    static_cast<GLsizei>(text.size()), text.c_str());
    GLint position = -2;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    glExtensions.glDeleteProgramsARB(1, &scratch);
    return position;
}
