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

// Far more than any real program (the shipped ones are under 2 KB): longer
// texts of dependent instructions crash or exhaust the driver's compiler,
// which reports limits of a million instructions and cannot be asked.
constexpr long maxTextFileBytes = 64L * 1024;

// The whole file as a NUL-terminated heap block (free it with std::free),
// read in text mode, or null. CR LF pairs arrive as LF on every platform.
char* readTextFile(const char* path);
char* readTextFile(const char* path, TextFileError* error);

// Collapses CR LF pairs into LF in place, as a Windows text-mode read does;
// returns the new length.
std::size_t collapseLineEnds(char* text, std::size_t length);

// The message shown when readTextFile gives no text for a program file.
void formatTextFileError(char* message, std::size_t size, const char* path, TextFileError error);
