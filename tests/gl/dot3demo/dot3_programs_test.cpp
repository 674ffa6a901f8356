// dot3demo's one program loader, with the message it ships.
#include "framework/gl/gl_api.h"
#define SCENE_PROGRAMS \
    { {"envdot3.vp", loadVertexProgram, "vertex", GL_VERTEX_PROGRAM_ARB}, }
#include "support/program_refusal_tests.inc"
