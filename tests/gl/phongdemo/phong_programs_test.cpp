// phongdemo's two program loaders, with the messages they ship.
#include "framework/gl/gl_api.h"
// Lists each program file with its loader, stage word and target; it must be defined before the
// include, whose shared tests are built from it.
#define SCENE_PROGRAMS                                                                      \
    {                                                                                       \
        {"phong.vp", loadVertexProgram, "vertex", GL_VERTEX_PROGRAM_ARB},                   \
            {"phong.fp", loadFragmentProgram, "fragment", GL_FRAGMENT_PROGRAM_ARB},         \
    }
#include "support/program_refusal_tests.inc"
