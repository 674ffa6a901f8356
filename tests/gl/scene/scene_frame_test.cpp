// Frame tests that hold for both programs' scenes, linked into each
// program's scene test executable.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "framework/geometry/room.h"
#include "support/extension_filter.h"
#include "support/read_all.h"
#include "support/scene_frame.h"
#include "support/scene_program.h"
#include "support/scratch_folder.h"

using namespace scene_test;

namespace {

const int lightKey = 0x4C;

// The bottom-right 256 x 256 of a view, clipped to it.
bool inOverlay(int x, int y, int width) {
    return x >= width - 256 && y < 256;
}

// Where the picture's outermost texels land: with GL_LINEAR and GL_REPEAT a
// sample there may blend in the opposite edge's texels, by up to a half.
bool onOverlayBorder(int x, int y, int width) {
    return x == width - 256 || x == width - 1 || y == 0 || y == 255;
}

struct MarkerSpot {
    WindowPoint point;
    bool inView;
    bool hidden;
};

// Where a light's marker must show in a frame, and whether the depth buffer
// says something lies in front of it.
MarkerSpot markerSpot(const Frame& frame, const Camera& camera, const Vector3& light) {
    MarkerSpot spot{project(camera, light), false, false};
    spot.inView = spot.point.inside(frame.width, frame.height, 6) &&
                  !inOverlay(static_cast<int>(spot.point.x) + 6, static_cast<int>(spot.point.y) - 6,
                             frame.width);
    if (spot.inView) {
        int x = static_cast<int>(spot.point.x), y = static_cast<int>(spot.point.y);
        spot.hidden = frame.depthAt(x, y) < spot.point.z - 1e-4;
    }
    return spot;
}

bool markerShown(const Frame& frame, const MarkerSpot& spot) {
    int cx = static_cast<int>(std::floor(spot.point.x));
    int cy = static_cast<int>(std::floor(spot.point.y));
    for (int y = cy - 2; y <= cy + 2; ++y) {
        for (int x = cx - 2; x <= cx + 2; ++x) {
            if (!isMarkerColour(frame.at(x, y))) {
                return false;
            }
        }
    }
    return true;
}

const uint32_t markerTicks[] = {0u, 700u, 2356u, 5000u, 9425u, 13000u, 17777u, 86400000u};

// A tick at which both markers are in view, unhidden and apart (at 0 both
// lights stand on the +x axis).
uint32_t tickWithBothMarkers() {
    for (uint32_t t = 250; t < 20000u; t += 250u) {
        Frame frame = renderAt(t);
        Camera camera = frameCamera(eyePositionAt(t));
        float a = firstLightAngle(t);
        MarkerSpot first = markerSpot(frame, camera, firstLightPositionAt(a));
        MarkerSpot second = markerSpot(frame, camera, secondLightPositionAt(a));
        bool apart = std::fabs(first.point.x - second.point.x) > 16 ||
                     std::fabs(first.point.y - second.point.y) > 16;
        if (first.inView && !first.hidden && second.inView && !second.hidden && apart) {
            return t;
        }
    }
    ADD_FAILURE() << "no tick shows both markers";
    return 0;
}

// Pixels near the lines where two room faces meet. Each face reaches 0.05
// past its neighbours' planes, and seen at a grazing angle through a 16-bit
// depth buffer the two lie within one depth step of each other over several
// pixels; which one wins there can change from frame to frame with the
// driver's batching of the same vertices. Every other pixel of a frame is,
// within changedPixels' few levels, a function of the clock alone.
std::vector<bool> roomEdges(const Frame& frame, uint32_t tick) {
    Camera camera = frameCamera(eyePositionAt(tick));
    std::vector<bool> edge(frame.width * frame.height, false);
    for (int y = 0; y < camera.viewport[3]; ++y) {
        for (int x = 0; x < camera.viewport[2]; ++x) {
            Vector3 p = worldAt(frame, camera, x, y);
            int far = (std::fabs(p.x) > 3.6f) + (std::fabs(p.y) > 3.6f) + (std::fabs(p.z) > 3.6f);
            edge[y * frame.width + x] = far >= 2;
        }
    }
    // Where a face is seen at a grazing angle, a few pixels span far more
    // than that distance: widen the band on the screen too.
    const int reach = 6;
    std::vector<bool> wide(edge.size(), false);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (!edge[y * frame.width + x]) {
                continue;
            }
            for (int v = std::max(0, y - reach); v <= std::min(frame.height - 1, y + reach); ++v) {
                for (int u = std::max(0, x - reach); u <= std::min(frame.width - 1, x + reach); ++u) {
                    wide[v * frame.width + u] = true;
                }
            }
        }
    }
    return wide;
}

// Pixels (outside skip) where a channel differs by more than a few levels:
// the same frame drawn after a different history may differ by a level or
// two where the driver rounds along another path.
int changedPixels(const Frame& a, const Frame& b, const std::vector<bool>& skip) {
    int changed = 0;
    for (size_t i = 0; i < skip.size(); ++i) {
        if (skip[i]) {
            continue;
        }
        bool differs = false;
        for (int k = 0; k < 3; ++k) {
            differs |= std::abs(static_cast<int>(a.rgb[3 * i + k]) -
                                static_cast<int>(b.rgb[3 * i + k])) > 4;
        }
        changed += differs;
    }
    return changed;
}

int64_t differenceSum(const Frame& a, const Frame& b, const std::vector<bool>& skip) {
    int64_t sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        if (!skip[i / 3]) {
            sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
        }
    }
    return sum;
}

}  // namespace

using SceneFrame = SceneTest;

TEST_F(SceneFrame, MarkersArePaleYellowWhereTheFrameProjectsTheLights) {
    int shown[2] = {0, 0};
    for (uint32_t t : markerTicks) {
        Frame frame = renderAt(t);
        EXPECT_EQ(eyePosition.x, eyePositionAt(t).x) << "tick " << t;
        EXPECT_EQ(eyePosition.z, eyePositionAt(t).z) << "tick " << t;
        Camera camera = frameCamera(eyePositionAt(t));
        float a = firstLightAngle(t);
        const Vector3 lights[2] = {firstLightPositionAt(a), secondLightPositionAt(a)};
        for (int i = 0; i < 2; ++i) {
            MarkerSpot spot = markerSpot(frame, camera, lights[i]);
            if (!spot.inView || spot.hidden) {
                continue;
            }
            EXPECT_TRUE(markerShown(frame, spot))
                << "light " << i + 1 << " at tick " << t << ", window (" << spot.point.x << ", "
                << spot.point.y << ")";
            ++shown[i];
        }
    }
    // At tick 9425 the first light stands between the camera and the mesh.
    EXPECT_GT(shown[0], 0);
    EXPECT_GT(shown[1], 0);
}

TEST_F(SceneFrame, LTogglesTheSecondLightAndItsMarkerOncePerFrame) {
    uint32_t t = tickWithBothMarkers();
    Frame both = renderAt(t);
    std::vector<bool> edges = roomEdges(both, t);
    Camera camera = frameCamera(eyePositionAt(t));
    MarkerSpot second = markerSpot(both, camera, secondLightPositionAt(firstLightAngle(t)));
    ASSERT_TRUE(markerShown(both, second));

    keys[lightKey] = true;
    Frame one = renderAt(t);
    EXPECT_EQ(secondLightOn, 0);
    EXPECT_FALSE(keys[lightKey]);
    EXPECT_FALSE(markerShown(one, second));
    EXPECT_GT(differenceSum(both, one, edges), 640 * 480) << "the second light's pass is still drawn";
    EXPECT_EQ(lightPosition.x, firstLightPositionAt(firstLightAngle(t)).x);

    // No key: no toggle.
    Frame still = renderAt(t);
    EXPECT_EQ(secondLightOn, 0);
    EXPECT_EQ(changedPixels(one, still, edges), 0);

    keys[lightKey] = true;
    Frame again = renderAt(t);
    EXPECT_EQ(secondLightOn, 1);
    EXPECT_EQ(changedPixels(both, again, edges), 0);
}

TEST_F(SceneFrame, BothLightsAddUpToTheClampedSumOfTheirPasses) {
    uint32_t t = tickWithBothMarkers();
    Frame full = renderAt(t);
    Vector3 eye = eyePositionAt(t);
    float a = firstLightAngle(t);
    Vector3 lights[2] = {firstLightPositionAt(a), secondLightPositionAt(a)};
    Frame first = renderSinglePass(eye, lights[0]);
    Frame second = renderSinglePass(eye, lights[1]);
    Camera camera = frameCamera(eye);
    WindowPoint markers[2] = {project(camera, lights[0]), project(camera, lights[1])};
    std::vector<bool> edges = roomEdges(full, t);

    int64_t secondLight = 0;
    int compared = 0, mismatched = 0;
    for (int y = 0; y < full.height; ++y) {
        for (int x = 0; x < full.width; ++x) {
            if (inOverlay(x, y, full.width)) {
                continue;
            }
            bool nearMarker = false;
            for (const WindowPoint& m : markers) {
                nearMarker |= std::fabs(x - m.x) < 8 && std::fabs(y - m.y) < 8;
            }
            if (nearMarker || edges[y * full.width + x]) {
                continue;
            }
            Rgb f = full.at(x, y), p = first.at(x, y), q = second.at(x, y);
            secondLight += q.r + q.g + q.b;
            ++compared;
            if (std::abs(f.r - std::min(255, p.r + q.r)) > 2 ||
                std::abs(f.g - std::min(255, p.g + q.g)) > 2 ||
                std::abs(f.b - std::min(255, p.b + q.b)) > 2) {
                ++mismatched;
            }
        }
    }
    EXPECT_EQ(mismatched, 0) << "of " << compared << " pixels";
    EXPECT_GT(secondLight, 20 * compared) << "the second light adds too little to show the sum";
}

TEST_F(SceneFrame, OverlayIsAddedOverTheBottomRight256Pixels) {
    // 256 x 256 pictures, so that one texel lands on one pixel.
    std::string black = writeBmp("overlay_black.bmp", 256, 256, [](int, int) { return 0u; });
    std::string white =
        writeBmp("overlay_white.bmp", 256, 256, [](int, int) { return 0xFFFFFFu; });
    std::string quadrant = writeBmp("overlay_quadrant.bmp", 256, 256, [](int x, int y) {
        return x >= 128 && y >= 128 ? 0xFFFFFFu : 0u;
    });
    struct Case {
        const char* what;
        int width, height;
        const std::string* picture;
        int left, bottom;  // the white part, up to the view's top-right corner
    };
    const Case cases[] = {
        {"full view", 640, 480, &white, 640 - 256, 0},
        {"full view, top-right quadrant", 640, 480, &quadrant, 640 - 128, 128},
        {"resized", 500, 400, &white, 500 - 256, 0},
        {"resized, top-right quadrant", 500, 400, &quadrant, 500 - 128, 128},
        {"narrow: the left part is cut off", 200, 480, &quadrant, 200 - 128, 128},
        {"narrower than the picture", 100, 480, &white, 0, 0},
        {"low: the top part is cut off", 640, 200, &quadrant, 640 - 128, 128},
    };
    for (const Case& c : cases) {
        resizeViewport(c.width, c.height);
        loadKeyOverlay(black.c_str());
        Frame plain = renderAt(4000);
        std::vector<bool> edges = roomEdges(plain, 4000);
        loadKeyOverlay(c.picture->c_str());
        Frame covered = renderAt(4000);
        int wrongInside = 0, changedOutside = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                int top = std::min(256, c.height);
                bool inWhite = x >= c.left && y >= c.bottom && y < top;
                Rgb a = covered.at(x, y), b = plain.at(x, y);
                if (onOverlayBorder(x, y, c.width)) {
                    continue;
                }
                if (inWhite) {
                    wrongInside += !(a.r == 255 && a.g == 255 && a.b == 255);
                } else if (!edges[y * covered.width + x]) {
                    changedOutside += std::abs(a.r - b.r) > 4 || std::abs(a.g - b.g) > 4 ||
                                      std::abs(a.b - b.b) > 4;
                }
            }
        }
        EXPECT_EQ(wrongInside, 0) << c.what;
        EXPECT_EQ(changedOutside, 0) << c.what;
    }
    resizeViewport(640, 480);
    loadKeyOverlay(sceneKeyPicture);
}

TEST_F(SceneFrame, KeyPictureLightensTheCorner) {
    std::string black = writeBmp("overlay_black.bmp", 256, 256, [](int, int) { return 0u; });
    loadKeyOverlay(black.c_str());
    Frame plain = renderAt(3000);
    loadKeyOverlay(sceneKeyPicture);
    Frame shown = renderAt(3000);
    // Light text on black, added: the text lightens the corner, nothing in it
    // darkens the scene.
    int lightened = 0, darkened = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 640 - 256; x < 640; ++x) {
            Rgb a = shown.at(x, y), b = plain.at(x, y);
            int gain = (a.r - b.r) + (a.g - b.g) + (a.b - b.b);
            lightened += gain > 60;
            darkened += gain < 0;
        }
    }
    EXPECT_GT(lightened, 500);
    EXPECT_EQ(darkened, 0);
}

TEST_F(SceneFrame, LeavesTheStateTheNextFrameResets) {
    Frame clean = renderAt(6000);
    std::vector<bool> edges = roomEdges(clean, 6000);
    renderAt(6000);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0, active = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
        glExtensions.glActiveTextureARB(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << unit - GL_TEXTURE0_ARB;
    }
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);

    double modelview[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    }
    // Pixels: (0, 0) to the bottom-left corner, (640, 480) to the top-right.
    EXPECT_NEAR(projection[0], 2.0 / 640, 1e-7);
    EXPECT_NEAR(projection[5], 2.0 / 480, 1e-7);
    EXPECT_NEAR(projection[12], -1.0, 1e-7);
    EXPECT_NEAR(projection[13], -1.0, 1e-7);

    // The same clock after a drawn frame, and after a scrambled state, gives
    // the same picture.
    EXPECT_EQ(changedPixels(clean, renderAt(6000), edges), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(changedPixels(clean, renderAt(6000), edges), 0);
}

TEST_F(SceneFrame, AMinimumFrameRateChangesNothingButTheClock) {
    // Frames drawn in between do not move anything: only the clock does.
    Frame direct = renderAt(12345);
    std::vector<bool> edges = roomEdges(direct, 12345);
    for (uint32_t t = 0; t < 12345u; t += 4000u) {
        renderAt(t);
    }
    EXPECT_EQ(changedPixels(direct, renderAt(12345), edges), 0);
    EXPECT_GT(differenceSum(direct, renderAt(12345 + 500), edges), 640 * 480);
}

TEST_F(SceneFrame, SameClockGivesTheSameFrameInANewContext) {
    Frame before = renderAt(7000);
    std::vector<bool> edges = roomEdges(before, 7000);
    const TestGLContext& test = testGLContext();
    HGLRC second = wglCreateContext(test.dc);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(wglMakeCurrent(test.dc, second));
    startScene();
    EXPECT_TRUE(glIsTexture(glTextureName(*overlayTexture)));
    Frame after = renderAt(7000);
    EXPECT_EQ(changedPixels(before, after, edges), 0);

    // Back to the suite's context, with a scene set up in it again.
    ASSERT_TRUE(wglMakeCurrent(test.dc, test.context));
    wglDeleteContext(second);
    startScene();
    EXPECT_EQ(changedPixels(before, renderAt(7000), edges), 0);
}

namespace {

// Frames that must match to the bit are each drawn in a new context, after the
// same frames at the same tick. afterSetUp runs in the new context once its
// scene is set up.
Frame renderInNewContext(uint32_t tick, int framesBefore,
                         const std::function<void()>& afterSetUp = nullptr) {
    const TestGLContext& test = testGLContext();
    HGLRC context = wglCreateContext(test.dc);
    EXPECT_NE(context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(test.dc, context));
    startScene();
    if (afterSetUp) afterSetUp();
    for (int i = 0; i < framesBefore; ++i) renderAt(tick);
    Frame frame = renderAt(tick);
    EXPECT_TRUE(wglMakeCurrent(test.dc, test.context));
    wglDeleteContext(context);
    return frame;
}

}  // namespace

TEST_F(SceneFrame, TheFlushAfterEachRoomChangesNoDepthAndNoColourBeyondRounding) {
    ASSERT_EQ(secondLightOn, 1);
    struct Case {
        uint32_t tick;
        int framesBefore;
    };
    const Case cases[] = {{0, 0}, {2356, 0}, {9425, 3}, {17777, 3}};
    for (const Case& c : cases) {
        flushAfterRoom = false;
        const Frame plain = renderInNewContext(c.tick, c.framesBefore);
        flushAfterRoom = true;
        const Frame flushed = renderInNewContext(c.tick, c.framesBefore);
        // Depths to the bit; a driver may shade a flushed batch along another
        // path and round a colour a level apart (softpipe does).
        int colours = 0, depths = 0;
        for (size_t i = 0; i < plain.depth.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                colours += std::abs(static_cast<int>(plain.rgb[3 * i + k]) -
                                    static_cast<int>(flushed.rgb[3 * i + k])) > 2;
            }
            depths += plain.depth[i] != flushed.depth[i];
        }
        EXPECT_EQ(colours, 0) << "tick " << c.tick << " after " << c.framesBefore << " frames";
        EXPECT_EQ(depths, 0) << "tick " << c.tick << " after " << c.framesBefore << " frames";
    }
    // The suite's own context, with its scene set up again.
    startScene();
}

namespace {

// The largest difference of one channel between two frames, and how many
// pixels differ by more than a given number of levels.
struct FrameDifference {
    int levels = 0;
    int pixelsBeyond = 0;
};

FrameDifference frameDifference(const Frame& a, const Frame& b, int tolerance) {
    FrameDifference d;
    for (size_t i = 0; i < a.depth.size(); ++i) {
        int most = 0;
        for (int k = 0; k < 3; ++k) {
            most = std::max(most, std::abs(static_cast<int>(a.rgb[3 * i + k]) -
                                           static_cast<int>(b.rgb[3 * i + k])));
        }
        d.levels = std::max(d.levels, most);
        d.pixelsBeyond += most > tolerance;
    }
    return d;
}

}  // namespace

// With the clock frozen, every frame of a context draws the same picture to
// the bit, whatever the frames before it left in the driver's buffers, with
// one light and with two. Each moment starts in a new context, so its first
// frame has no frames before it. Nothing is let through: the room is the same
// list in every pass and the mesh the same arrays. Sent as an immediate
// stream, cut into batches where a vertex buffer happened to fill, the room
// differed here by a level or two at a few dozen pixels, a pixel where two
// faces meet went between the floor's colour and the wall's grout (up to 128
// levels: ticks 1000003 and 250000000), and the second light lost room
// triangles (ticks 1500, 17777, 1194, 1697400 and 4242424 on later Mesa).
TEST_F(SceneFrame, BothLightsDrawAMomentTheSameAfterAnyEarlierFrames) {
    const uint32_t moments[] = {0u,     1500u,    2356u,    4000u,    17777u,
                                1194u,  1697400u, 4242424u, 1000003u, 250000000u};
    const int framesBefore = 5;
    const TestGLContext& test = testGLContext();
    for (int lights = 2; lights >= 1; --lights) {
        for (uint32_t tick : moments) {
            HGLRC context = wglCreateContext(test.dc);
            ASSERT_NE(context, nullptr);
            ASSERT_TRUE(wglMakeCurrent(test.dc, context));
            startScene();
            secondLightOn = lights - 1;
            const Frame first = renderAt(tick);
            for (int n = 1; n <= framesBefore; ++n) {
                const Frame again = renderAt(tick);
                FrameDifference d = frameDifference(first, again, 0);
                int depths = 0;
                for (size_t i = 0; i < first.depth.size(); ++i) depths += first.depth[i] != again.depth[i];
                EXPECT_EQ(d.pixelsBeyond, 0) << lights << " lights, tick " << tick << " after " << n
                                             << " frames: up to " << d.levels << " levels apart";
                EXPECT_EQ(depths, 0) << lights << " lights, tick " << tick << " after " << n << " frames";
            }
            ASSERT_TRUE(wglMakeCurrent(test.dc, test.context));
            wglDeleteContext(context);
        }
    }
    // The suite's own context, with its scene set up again.
    secondLightOn = 1;
    startScene();
}

namespace {

// The frame as renderFrame draws it, but with the second pass drawn only where
// its depth equals what the first pass left.
Frame renderWithSecondPassAtEqualDepth(uint32_t tick) {
    clockValue() = tick;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, static_cast<double>(viewWidth) / viewHeight, static_cast<double>(0.1f),
                   500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    eyePosition = eyePositionAt(tick);
    gluLookAt(eyePosition.x, 2.0, eyePosition.z, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glDepthFunc(GL_LEQUAL);
    const float angle = firstLightAngle(tick);
    lightPosition = firstLightPositionAt(angle);
    drawLitScene();
    drawLightMarker(lightPosition);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    lightPosition = secondLightPositionAt(angle);
    glDepthFunc(GL_EQUAL);
    drawLitScene();
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    drawLightMarker(lightPosition);
    glEnable(GL_TEXTURE_2D);
    drawKeyOverlay();
    return readFrame();
}

// The frame against the one whose second pass passes only at equal depths, at
// a table of moments: pixels whose colour or depth differs, at each.
void expectSecondPassAtTheFirstPassDepths() {
    const uint32_t moments[] = {1194u, 4000u, 9425u, 17777u, 1697400u, 1000003u};
    for (uint32_t tick : moments) {
        const Frame equal = renderWithSecondPassAtEqualDepth(tick);
        const Frame frame = renderAt(tick);
        FrameDifference d = frameDifference(equal, frame, 0);
        int depths = 0;
        for (size_t i = 0; i < frame.depth.size(); ++i) depths += equal.depth[i] != frame.depth[i];
        EXPECT_EQ(d.pixelsBeyond, 0) << "tick " << tick << ": up to " << d.levels << " levels";
        EXPECT_EQ(depths, 0) << "tick " << tick;
    }
}

}  // namespace

// The second pass lands every room and mesh fragment at the very depth the
// first pass gave it, so GL_LEQUAL adds the second light to every pixel of the
// first and no pull in depth is needed: the frame is the one whose second pass
// passes only where the depths are equal. A room sent in immediate mode failed
// this on llvmpipe, whose batches cut the stream at other places in each pass.
// (The window's 24-bit buffer: on a 16-bit one softpipe lets almost no
// fragment of the second pass through GL_EQUAL, the mesh's included, so there
// it measures how the driver converts depths, not the two passes.)
TEST_F(SceneFrame, TheSecondPassDrawsTheRoomAtTheFirstPassDepths) {
    ASSERT_EQ(secondLightOn, 1);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    ASSERT_GE(depthBits, 24);
    expectSecondPassAtTheFirstPassDepths();
}

namespace {

// The words of a report file, in order; with one name taken out where given.
std::vector<std::string> reportWords(const std::string& text, const char* without = nullptr) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        if (!without || word != without) words.push_back(word);
    }
    return words;
}

}  // namespace

// A driver that does not list compiled vertex arrays: the report says so, the
// scene runs, the mesh's arrays are never locked, and the picture is the one
// drawn with them locked.
TEST_F(SceneFrame, WithoutCompiledVertexArraysTheSceneDrawsTheSamePictureUnlocked) {
    const char* const name = "GL_EXT_compiled_vertex_array";
    ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    for (const char* data : {"data", "programs"}) {
        ASSERT_EQ(symlink((std::string(VELMORA_RUN_DIR) + "/" + data).c_str(), folder.file(data).c_str()), 0);
    }
    sceneFolder() = folder.path();
    startScene();
    const std::optional<std::string> fullReport = readFileText("extension.txt");
    ASSERT_TRUE(fullReport.has_value());
    ASSERT_NE(fullReport->find(name), std::string::npos);
    for (uint32_t tick : {2356u, 9425u}) {
        SCOPED_TRACE(tick);
        const Frame locked = renderInNewContext(tick, 0);
        GLint lockedCount = -1;
        std::optional<std::string> report;
        auto checkUnlocked = [&] {
            report = readFileText("extension.txt");
            EXPECT_FALSE(glExtensions.hasEXTCompiledVertexArray);
            EXPECT_EQ(glExtensions.glLockArraysEXT, nullptr);
            EXPECT_EQ(glExtensions.glUnlockArraysEXT, nullptr);
            // The driver still has the extension, so it can say whether
            // anything locked the arrays of this context.
            glGetIntegerv(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT, &lockedCount);
        };
        // A process on such a driver starts with an empty record; no
        // detection clears a flag an earlier one set.
        glExtensions = GLExtensions{};
        hideExtension(name);
        const Frame unlocked = renderInNewContext(tick, 0, checkUnlocked);
        hideExtension(nullptr);

        EXPECT_EQ(lockedCount, 0);
        ASSERT_TRUE(report.has_value());
        // Only the one name is missing from the report.
        EXPECT_EQ(reportWords(*report), reportWords(*fullReport, name));
        int colours = 0, depths = 0;
        for (size_t i = 0; i < locked.depth.size(); ++i) {
            colours += std::memcmp(&locked.rgb[3 * i], &unlocked.rgb[3 * i], 3) != 0;
            depths += locked.depth[i] != unlocked.depth[i];
        }
        EXPECT_EQ(colours, 0);
        EXPECT_EQ(depths, 0);
    }
    // The report and the scene of the suite's own context again.
    sceneFolder() = VELMORA_RUN_DIR;
    startScene();
}
