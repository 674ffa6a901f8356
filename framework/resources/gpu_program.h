// ARB vertex and fragment programs read from text files and handed to the
// driver; a program the driver refuses ends the process with its position.
#pragma once

#include <cstdint>

extern uint32_t vertexProgramId;

// The shared steps of both loaders: nothing at all unless supported;
// otherwise generate, bind, read, hand over, and end the process with
// errorFormat (one %d for the position) if the driver refuses the text.
void loadGpuProgram(bool supported, uint32_t target, const char* path, uint32_t& programId,
                    const char* errorFormat);

// Reads vertexProgramPath, which each program names (shell/hooks.h).
void loadVertexProgram();
