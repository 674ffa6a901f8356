/*
 * Reads a whole text file into one heap block and words the message for a read that fails. The
 * size is checked before anything is allocated, then the bytes are read, line ends are made
 * uniform and the terminator is added. Each failure passes through failRead, which records the
 * reason if the caller asked for one and yields the null result.
 */
#include "framework/resources/text_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "framework/files/regular_file.h"

namespace {

char* failRead(TextFileError* error, TextFileError reason) {
    if (error) {
        *error = reason;
    }
    return nullptr;
}

}  // namespace

// Works in place because kept never overtakes i. Only a CR directly before an LF is dropped: the 4
// characters a, CR, LF, b become a, LF, b and 3 is returned, while a lone CR stays. No terminator
// is written, so the caller must add it at the returned length.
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
    OpenedFile opened = openRegularFile(path, "rt");
    if (!opened.file) {
        return failRead(error, opened.result == FileOpening::missing ? TextFileError::cannotOpen
                                                                     : TextFileError::cannotRead);
    }
    // The opened file's own size first: ftell's long cannot hold a size past
    // 2 GiB where long has 32 bits (32-bit Linux, all of Windows).
    if (opened.size > std::uint64_t(maxTextFileBytes)) {
        return failRead(error, TextFileError::tooLarge);
    }
    std::FILE* file = opened.file.get();
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return failRead(error, TextFileError::cannotMeasure);
    }
    const long size = std::ftell(file);
    if (size < 0) {
        return failRead(error, TextFileError::cannotMeasure);
    }
    // The file may have grown since its size was taken at opening. This bound also keeps size + 1
    // below from overflowing.
    if (size > maxTextFileBytes) {
        return failRead(error, TextFileError::tooLarge);
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return failRead(error, TextFileError::cannotMeasure);
    }
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (!text) {
        return failRead(error, TextFileError::noMemory);
    }
    // Text mode on Windows drops the CR of a CR LF pair, so count may be smaller than size without
    // any error; the terminator therefore goes at count.
    std::size_t count = std::fread(text, 1, static_cast<std::size_t>(size), file);
    if (std::ferror(file)) {
        std::free(text);
        return failRead(error, TextFileError::cannotRead);
    }
#ifndef _WIN32
    // The Windows C library translates in text mode; match it so that the
    // driver sees, and counts error positions in, the same text everywhere.
    count = collapseLineEnds(text, count);
#endif
    text[count] = '\0';
    if (error) {
        *error = TextFileError::none;
    }
    return text;
}

void formatTextFileError(char* message, std::size_t size, const char* path, TextFileError error) {
    int written = 0;
    switch (error) {
    case TextFileError::tooLarge:
        written = std::snprintf(message, size, "program file %s is larger than %ld bytes", path,
                                maxTextFileBytes);
        break;
    case TextFileError::noMemory:
        written = std::snprintf(message, size, "not enough memory to read program file %s", path);
        break;
    // A missing file, an unmeasurable one and a failed read share this wording.
    default:
        written = std::snprintf(message, size, "cannot read program file %s", path);
        break;
    }
    // Every reason ends as the other loaders' fatal messages do.
    if (written >= 0 && static_cast<std::size_t>(written) < size) {
        // Appended only if the first part fitted; a cut-short message has no room left, and size -
        // written would wrap round.
        std::snprintf(message + written, size - static_cast<std::size_t>(written), "%s",
                      ".\nprogram will exit...");
    }
}
