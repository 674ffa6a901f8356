#include "framework/resources/text_file.h"

#include <cstdio>
#include <cstdlib>

#include "framework/resources/regular_file.h"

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
