// dot3demo as the shared scene tests see it: its key picture and its one
// program loader, with the message it ships.
#include "framework/resources/gpu_program.h"
#include "support/scene_program.h"

namespace scene_test {

const std::vector<ShippedLoader> shippedLoaders = {
    {"envdot3.vp", loadVertexProgram, "vertex", GL_VERTEX_PROGRAM_ARB},
};

const char* const sceneKeyPicture = "./data/keys1.bmp";

}  // namespace scene_test
