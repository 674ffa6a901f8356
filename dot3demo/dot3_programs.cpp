// dot3demo's program file: one vertex program, no fragment program.
#include "framework/shell/hooks.h"

const char* const vertexProgramPath = "./programs/envdot3.vp";
