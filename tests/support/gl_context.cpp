/*
 * Runs the GL tests around one shared OpenGL context, made before the first test and ended after
 * the last.
 */
#include "support/gl_context.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "framework/gl/gl_api.h"
#include "support/keep_gl_driver.h"

namespace {

TestGLContext context;
const char* const className = "GLTestWindowClass";

}  // namespace

const TestGLContext& testGLContext() {
    return context;
}

void readFramePixels(unsigned char* rgb, int width, int height) {
    // Rows are packed without padding, so rgb needs width * height * 3 bytes; at width 637 the
    // default alignment of 4 would write 1912 bytes a row, not 1911.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (const char* failed = makeTestGLContext(className, 640, 480, context)) {
        std::fprintf(stderr, "gl tests: no OpenGL context, %s failed (is DISPLAY an X server?)\n",
                     failed);
        return 1;
    }
    // Comes after the context is made, because only drivers already loaded get pinned.
    gl_driver_pin::keepGLDriverLoaded();
    int result = RUN_ALL_TESTS();
    endTestGLContext(className, context);
    return result;
}
