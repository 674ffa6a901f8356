// Whole text files read as the Windows C library reads them in text mode,
// for the GPU program loader.
#pragma once

#include <cstddef>

// Why readTextFile gave no text.
enum class TextFileError {
    none,
    cannotOpen,
    cannotMeasure,
    tooLarge,
    noMemory,
    cannotRead,
};

// Larger than any program a driver takes; keeps the buffer from being sized
// by whatever the file system claims.
constexpr long maxTextFileBytes = 16L * 1024 * 1024;

// The whole file as a NUL-terminated heap block (free it with std::free),
// read in text mode, or null. CR LF pairs arrive as LF on every platform.
char* readTextFile(const char* path);
char* readTextFile(const char* path, TextFileError* error);

// Collapses CR LF pairs into LF in place, as a Windows text-mode read does;
// returns the new length.
std::size_t collapseLineEnds(char* text, std::size_t length);

// The message shown when readTextFile gives no text for a program file.
void formatTextFileError(char* message, std::size_t size, const char* path, TextFileError error);
