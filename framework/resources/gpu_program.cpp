/*
 * Loads an ARB program from a text file into a new GL program object and ends the process on
 * failure. The object is generated and bound first, because the driver stores the text in whatever
 * program is bound to the target. The error position is read back straight after the hand-over,
 * and the text is freed once the driver has it.
 */
#include "framework/resources/gpu_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/gl/gl_extensions.h"
#include "framework/gl/scene_steps.h"
#include "framework/resources/fatal_error.h"
#include "framework/resources/required_extensions.h"
#include "framework/resources/text_file.h"
#include "framework/shell/hooks.h"

// Keeps its 0 when the extension is not supported, since loadGpuProgram then returns before
// generating a name.
uint32_t vertexProgramId = 0;

void loadGpuProgram(bool supported, uint32_t target, const char* path, uint32_t& programId,
                    const char* errorFormat) {
    const WatchedStep watched(SceneStep::gpuProgram);
    if (!supported) {
        return;
    }
    // The flag follows the extension string alone; a driver that lists the
    // extension but withholds its functions cannot load a program either.
    requireExtension(glExtensions.glGenProgramsARB && glExtensions.glBindProgramARB &&
                         glExtensions.glProgramStringARB,
                     "ARB_vertex_program");

    glExtensions.glGenProgramsARB(1, &programId);
    glExtensions.glBindProgramARB(target, programId);

    TextFileError readError = TextFileError::none;
    char* text = readTextFile(path, &readError);
    if (!text) {
        char message[1024];
        formatTextFileError(message, sizeof message, path, readError);
        // Does not return, so text is non-null from here on.
        fatalError(message, "[error]");
    }

    glExtensions.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB,
                                    static_cast<GLsizei>(std::strlen(text)), text);
    // GL reports -1 when it accepted the text; otherwise the value is the offset that errorFormat
    // prints.
    GLint errorPosition = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    std::free(text);
    if (errorPosition == -1) {
        return;
    }

    char message[256];
    std::snprintf(message, sizeof message, errorFormat, static_cast<int>(errorPosition));
    fatalError(message, "[error]");
}

void loadVertexProgram() {
    loadGpuProgram(glExtensions.hasARBVertexProgram, GL_VERTEX_PROGRAM_ARB, vertexProgramPath,
                   vertexProgramId, "error in vertex program at offset %d.\nprogram will exit...");
}
