// ARB vertex and fragment programs read from text files and handed to the
// driver; a program the driver refuses ends the process with its position.
#pragma once

#include <cstdint>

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
