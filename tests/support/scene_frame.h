// Deterministic frames of a program's real scene for the scene GL tests: the
// clock is set by the test, the frame is read back with its depth, and the
// frame's camera is rebuilt to find where a world point lands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"
#include "framework/scene/animation.h"
#include "framework/scene/frame.h"
#include "framework/scene/key_overlay.h"
#include "framework/shell/hooks.h"
#include "framework/shell/app_window.h"
#include "support/texture_name.h"
#include "framework/shell/main_loop.h"
#include "support/gl_context.h"
#include "support/scratch_folder.h"

namespace scene_test {

inline uint32_t& clockValue() {
    static uint32_t value = 0;
    return value;
}

inline DWORD WINAPI testClock() {
    return clockValue();
}

struct Rgb {
    int r, g, b;
};

struct Frame {
    int width = 640;
    int height = 480;
    std::vector<unsigned char> rgb;
    std::vector<float> depth;

    Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[3 * (y * width + x)];
        return Rgb{p[0], p[1], p[2]};
    }
    float depthAt(int x, int y) const { return depth[y * width + x]; }
};

inline Frame readFrame() {
    Frame frame;
    frame.rgb.resize(3 * frame.width * frame.height);
    frame.depth.resize(frame.width * frame.height);
    readFramePixels(frame.rgb.data(), frame.width, frame.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_DEPTH_COMPONENT, GL_FLOAT, frame.depth.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return frame;
}

// Where the scene starts: the run folder, or a test's own folder that links
// to its data where the test reads the report, which every other scene test
// process rewrites in the run folder.
inline std::string& sceneFolder() {
    static std::string folder = VELMORA_RUN_DIR;
    return folder;
}

// The scene as a program starts it: run folder, a 640 x 480 view, the shell's
// base state and the program's initScene. Boxes go to stderr only.
inline void startScene() {
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    ASSERT_EQ(chdir(sceneFolder().c_str()), 0);
    resizeViewport(640, 480);
    ASSERT_TRUE(initRendering());
    frameClock = testClock;
}

// The one fixture of the scene tests: the scene started once per suite, and
// each test from a 640 x 480 view with both lights on and L not held.
class SceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startScene(); }
    void SetUp() override {
        resizeViewport(640, 480);
        secondLightOn = 1;
        keys[0x4C] = false;
    }
};

inline Frame renderAt(uint32_t tick) {
    clockValue() = tick;
    renderFrame();
    return readFrame();
}

// The camera the frame promises: 90 degrees vertical, the view's aspect,
// from eyePosition towards the origin with y up.
struct Camera {
    double projection[16];
    double modelview[16];
    GLint viewport[4];
};

inline Camera frameCamera(const Vector3& eye) {
    Camera camera;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(90.0, static_cast<double>(viewWidth) / viewHeight, 0.1, 500.0);
    glGetDoublev(GL_PROJECTION_MATRIX, camera.projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glGetDoublev(GL_MODELVIEW_MATRIX, camera.modelview);
    glPopMatrix();
    camera.viewport[0] = 0;
    camera.viewport[1] = 0;
    camera.viewport[2] = viewWidth;
    camera.viewport[3] = viewHeight;
    return camera;
}

struct WindowPoint {
    double x, y, z;
    bool inside(int width, int height, int margin) const {
        return x >= margin && y >= margin && x < width - margin && y < height - margin && z > 0.0 &&
               z < 1.0;
    }
};

inline WindowPoint project(const Camera& camera, const Vector3& p) {
    WindowPoint w{0, 0, 0};
    gluProject(p.x, p.y, p.z, camera.modelview, camera.projection, camera.viewport, &w.x, &w.y,
               &w.z);
    return w;
}

// One lighting pass alone, without markers or overlay, with the frame's
// camera and the state renderFrame gives the first pass.
inline Frame renderSinglePass(const Vector3& eye, const Vector3& light) {
    Camera camera = frameCamera(eye);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(camera.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(camera.modelview);
    eyePosition = eye;
    lightPosition = light;
    drawLitScene();
    return readFrame();
}

// A file of a folder of this process's own: the tests of both programs, each
// in a process of its own, write pictures of the same names at the same time.
inline std::string sceneScratchFile(const char* name) {
    static ScratchFolder folder;
    return folder.file(name);
}

// A 24-bit BMP, bottom row first, of pixel(x, y) -> 0xRRGGBB.
template <typename Pixel>
inline std::string writeBmp(const char* name, int width, int height, Pixel pixel) {
    std::string path = sceneScratchFile(name);
    int rowBytes = (3 * width + 3) & ~3;
    uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
    std::vector<unsigned char> file(54 + dataSize, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            unsigned char* p = &file[54 + y * rowBytes + 3 * x];
            p[0] = static_cast<unsigned char>(c);
            p[1] = static_cast<unsigned char>(c >> 8);
            p[2] = static_cast<unsigned char>(c >> 16);
        }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

inline bool isMarkerColour(const Rgb& c) {
    return c.r == 255 && c.g == 255 && c.b == 155;
}

}  // namespace scene_test

namespace scene_test {

// Entry points that only the tests read, fetched the way the programs fetch
// theirs.
struct ProgramQueries {
    PFNGLGETPROGRAMENVPARAMETERFVARBPROC getEnvParameter;
    PFNGLGETPROGRAMIVARBPROC getProgramiv;
};

inline ProgramQueries programQueries() {
    return ProgramQueries{
        reinterpret_cast<PFNGLGETPROGRAMENVPARAMETERFVARBPROC>(
            wglGetProcAddress("glGetProgramEnvParameterfvARB")),
        reinterpret_cast<PFNGLGETPROGRAMIVARBPROC>(wglGetProcAddress("glGetProgramivARB"))};
}

// Expects program.env[index] of the target to hold the point (x, y, z, 1).
inline void expectEnvPoint(const ProgramQueries& q, GLenum target, GLuint index,
                           const Vector3& point) {
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    q.getEnvParameter(target, index, p);
    EXPECT_EQ(p[0], point.x) << "env " << index;
    EXPECT_EQ(p[1], point.y) << "env " << index;
    EXPECT_EQ(p[2], point.z) << "env " << index;
    EXPECT_EQ(p[3], 1.0f) << "env " << index;
}

inline GLint textureBinding(GLenum unit) {
    glExtensions.glActiveTextureARB(unit);
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

inline GLint minFilterOf(const Texture& texture) {
    glBindTexture(GL_TEXTURE_2D, glTextureName(texture));
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

// The world point seen at a pixel of a frame drawn with camera.
inline Vector3 worldAt(const Frame& frame, const Camera& camera, int x, int y) {
    double wx = 0, wy = 0, wz = 0;
    gluUnProject(x + 0.5, y + 0.5, frame.depthAt(x, y), camera.modelview, camera.projection,
                 camera.viewport, &wx, &wy, &wz);
    return Vector3{static_cast<float>(wx), static_cast<float>(wy), static_cast<float>(wz)};
}

inline double meanBrightness(const Frame& frame, int cx, int cy, int radius) {
    double sum = 0;
    int n = 0;
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            Rgb c = frame.at(x, y);
            sum += (c.r + c.g + c.b) / 3.0;
            ++n;
        }
    }
    return sum / n;
}

}  // namespace scene_test
