// ARB vertex and fragment programs read from text files and handed to the
// driver; a program the driver refuses ends the process with its position.
#pragma once

#include <cstddef>
#include <cstdint>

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

extern uint32_t vertexProgramId;
extern uint32_t fragmentProgramId;

// Each deliverable names its own vertex program file.
extern const char* const vertexProgramPath;

// The shared steps of both loaders: nothing at all unless supported;
// otherwise generate, bind, read, hand over, and end the process with
// errorFormat (one %d for the position) if the driver refuses the text.
void loadGpuProgram(bool supported, uint32_t target, const char* path, uint32_t& programId,
                    const char* errorFormat);

void loadVertexProgram();
// phongdemo only.
void loadFragmentProgram();
