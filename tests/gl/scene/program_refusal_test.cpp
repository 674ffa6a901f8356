// What a program's own loaders show when the driver refuses a text: the
// message they ship, with the driver's position. The loaders read fixed
// paths, so the test works in a folder whose programs/ holds a bad text.
// The loaders are the linked program's (support/scene_program.h).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"
#include "framework/resources/gpu_program.h"
#include "support/driver_error_position.h"
#include "support/scene_program.h"

using scene_test::ShippedLoader;
using scene_test::shippedLoaders;

namespace {

TEST(ShippedPrograms, ARefusedTextEndsWithTheLoadersOwnMessage) {
    // A fresh process per death test: a forked child would share the X
    // connection. It runs this test again and must find the same folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    initExtensions();
    const char* const folderVariable = "VELMORA_SHIPPED_PROGRAMS_FOLDER";
    std::string folder;
    const bool child = std::getenv(folderVariable) != nullptr;
    if (child) {
        folder = std::getenv(folderVariable);
    } else {
        char pattern[] = "/tmp/velmora-programs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv(folderVariable, pattern, 1);
    }
    std::filesystem::create_directories(folder + "/programs");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);

    for (const ShippedLoader& loader : shippedLoaders) {
        SCOPED_TRACE(loader.file);
        const std::string header = loader.target == GL_VERTEX_PROGRAM_ARB ? "!!ARBvp1.0\n" : "!!ARBfp1.0\n";
        const std::string text = header + "# a refused line follows\nBOGUS;\nEND\n";
        std::ofstream(std::string("programs/") + loader.file, std::ios::binary) << text;
        const GLint position = driverErrorPosition(loader.target, text);
        ASSERT_GT(position, 0);
        const std::string expected = std::string("\\[\\[error\\]\\] error in ") + loader.kind +
                                     " program at offset " + std::to_string(position) +
                                     "\\.\nprogram will exit\\.\\.\\.";
        EXPECT_EXIT(loader.load(), testing::ExitedWithCode(1), expected);
    }

    ASSERT_EQ(chdir(previous), 0);
    unsetenv(folderVariable);
    std::filesystem::remove_all(folder);
}

}  // namespace
