// What the shared scene tests (tests/gl/scene/) know of the program they are
// linked with, written down from what it ships. Each program's test folder
// defines these once (tests/gl/<program>/*_facts.cpp).
#pragma once

#include <vector>

#include "framework/gl/gl_api.h"

namespace scene_test {

// A program loader the scene's set-up calls, its file under programs/, the
// kind its message names and the target it loads.
struct ShippedLoader {
    const char* file;
    void (*load)();
    const char* kind;
    GLenum target;
};

extern const std::vector<ShippedLoader> shippedLoaders;

// The key picture the scene loads.
extern const char* const sceneKeyPicture;

}  // namespace scene_test
