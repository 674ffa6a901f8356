// dot3demo's program file: one vertex program, no fragment program.
#include "framework/resources/gpu_program.h"

const char* const vertexProgramPath = "./programs/envdot3.vp";
