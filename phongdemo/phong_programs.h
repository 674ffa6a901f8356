// What phongdemo alone has beside the shared vertex program loader.
#pragma once

#include <cstdint>

extern uint32_t fragmentProgramId;

// Loads ./programs/phong.fp; a text that cannot be read or that the driver
// refuses ends the process.
void loadFragmentProgram();
