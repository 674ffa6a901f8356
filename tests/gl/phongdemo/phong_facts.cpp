// phongdemo as the shared scene tests see it: its key picture and its two
// program loaders, with the messages they ship.
#include "framework/resources/gpu_program.h"
#include "phongdemo/phong_programs.h"
#include "support/scene_program.h"

namespace scene_test {

const std::vector<ShippedLoader> shippedLoaders = {
    {"phong.vp", loadVertexProgram, "vertex", GL_VERTEX_PROGRAM_ARB},
    {"phong.fp", loadFragmentProgram, "fragment", GL_FRAGMENT_PROGRAM_ARB},
};

const char* const sceneKeyPicture = "./data/keys2.bmp";

}  // namespace scene_test
