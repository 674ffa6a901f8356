#include "framework/resources/gpu_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/gl/gl_extensions.h"
#include "framework/resources/fatal_error.h"
#include "framework/resources/regular_file.h"

uint32_t vertexProgramId = 0;

namespace {

char* failRead(std::FILE* file, TextFileError* error, TextFileError reason) {
    if (file) {
        std::fclose(file);
    }
    if (error) {
        *error = reason;
    }
    return nullptr;
}

}  // namespace

std::size_t collapseLineEnds(char* text, std::size_t length) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') {
            continue;
        }
        text[kept++] = text[i];
    }
    return kept;
}

char* readTextFile(const char* path) {
    return readTextFile(path, nullptr);
}

char* readTextFile(const char* path, TextFileError* error) {
    // A FIFO would hold the open until a writer came; a folder measures as
    // anything at all.
    const FileKind kind = fileKind(path);
    if (kind != FileKind::regular) {
        return failRead(nullptr, error,
                        kind == FileKind::missing ? TextFileError::cannotOpen : TextFileError::cannotRead);
    }
    std::FILE* file = std::fopen(path, "rt");
    if (!file) {
        return failRead(nullptr, error, TextFileError::cannotOpen);
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return failRead(file, error, TextFileError::cannotMeasure);
    }
    const long size = std::ftell(file);
    if (size < 0) {
        return failRead(file, error, TextFileError::cannotMeasure);
    }
    if (size > maxTextFileBytes) {
        return failRead(file, error, TextFileError::tooLarge);
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return failRead(file, error, TextFileError::cannotMeasure);
    }
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (!text) {
        return failRead(file, error, TextFileError::noMemory);
    }
    std::size_t count = std::fread(text, 1, static_cast<std::size_t>(size), file);
    if (std::ferror(file)) {
        std::free(text);
        return failRead(file, error, TextFileError::cannotRead);
    }
#ifndef _WIN32
    // The Windows C library translates in text mode; match it so that the
    // driver sees, and counts error positions in, the same text everywhere.
    count = collapseLineEnds(text, count);
#endif
    text[count] = '\0';
    std::fclose(file);
    if (error) {
        *error = TextFileError::none;
    }
    return text;
}

void formatTextFileError(char* message, std::size_t size, const char* path, TextFileError error) {
    switch (error) {
    case TextFileError::tooLarge:
        std::snprintf(message, size,
                      "program file %s is larger than %ld bytes.\nprogram will exit...", path,
                      maxTextFileBytes);
        break;
    case TextFileError::noMemory:
        std::snprintf(message, size, "not enough memory to read program file %s.\nprogram will exit...",
                      path);
        break;
    default:
        std::snprintf(message, size, "cannot read program file %s.\nprogram will exit...", path);
        break;
    }
}

void loadGpuProgram(bool supported, uint32_t target, const char* path, uint32_t& programId,
                    const char* errorFormat) {
    if (!supported) {
        return;
    }
    // The flag follows the extension string alone; a driver that lists the
    // extension but withholds its functions cannot load a program either.
    if (!glExtensions.glGenProgramsARB || !glExtensions.glBindProgramARB ||
        !glExtensions.glProgramStringARB) {
        fatalError("ARB_vertex_program Extension wird nicht unterst\xFCtzt !", "[ERROR]");
    }

    glExtensions.glGenProgramsARB(1, &programId);
    glExtensions.glBindProgramARB(target, programId);

    TextFileError readError = TextFileError::none;
    char* text = readTextFile(path, &readError);
    if (!text) {
        char message[1024];
        formatTextFileError(message, sizeof message, path, readError);
        fatalError(message, "[error]");
    }

    glExtensions.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB,
                                    static_cast<GLsizei>(std::strlen(text)), text);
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
