// dot3demo's set-up and lighting pass on a real context: the combiner state
// and its restore, the light parameter, and the black of surfaces turned
// away from the light.
#include <cmath>

#include "framework/resources/gpu_program.h"
#include "framework/scene/scene_setup.h"
#include "support/scene_frame.h"

using namespace scene_test;

namespace {

using Dot3Scene = SceneTest;

GLint envOf(GLenum name) {
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

}  // namespace

TEST_F(Dot3Scene, SetUpLoadsTheMapsAndTheVertexProgramOnly) {
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    for (Texture* map : {bumpMap, glossMap, baseMap}) {
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(minFilterOf(*map), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(map->width, 512);
    }
    EXPECT_EQ(minFilterOf(*overlayTexture), GL_LINEAR_MIPMAP_NEAREST);
    ProgramQueries q = programQueries();
    GLint bound = -1;
    q.getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_NE(vertexProgramId, 0u);
    EXPECT_EQ(static_cast<uint32_t>(bound), vertexProgramId);
    q.getProgramiv(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(Dot3Scene, PassLeavesTheCombinerRestoredForTheOverlay) {
    ProgramQueries q = programQueries();
    ASSERT_NE(q.getEnvParameter, nullptr);
    struct Case {
        bool blend, fragmentProgramBefore;
        Vector3 light;
    };
    const Case cases[] = {
        {false, false, {3.0f, 1.0f, 0.0f}},
        {true, true, {-0.75f, 1.5f, 2.0f}},
    };
    for (const Case& c : cases) {
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        c.fragmentProgramBefore ? glEnable(GL_FRAGMENT_PROGRAM_ARB)
                                : glDisable(GL_FRAGMENT_PROGRAM_ARB);
        lightPosition = c.light;
        eyePosition = Vector3{9.0f, 9.0f, 9.0f};

        drawLitScene();

        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
        EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        EXPECT_EQ(active, GL_TEXTURE0_ARB);

        // Unit 0 back in GL_MODULATE; the rest of its combiner as the pass set it.
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(textureBinding(GL_TEXTURE0_ARB), static_cast<GLint>(glTextureName(*bumpMap)));
        EXPECT_EQ(envOf(GL_TEXTURE_ENV_MODE), GL_MODULATE);
        EXPECT_EQ(envOf(GL_COMBINE_RGB_EXT), GL_DOT3_RGBA_EXT);
        EXPECT_EQ(envOf(GL_SOURCE0_RGB_EXT), GL_PREVIOUS_EXT);
        EXPECT_EQ(envOf(GL_OPERAND0_RGB_EXT), GL_SRC_COLOR);
        EXPECT_EQ(envOf(GL_SOURCE1_RGB_EXT), GL_TEXTURE);
        EXPECT_EQ(envOf(GL_OPERAND1_RGB_EXT), GL_SRC_COLOR);

        EXPECT_EQ(textureBinding(GL_TEXTURE1_ARB), static_cast<GLint>(glTextureName(*baseMap)));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(envOf(GL_TEXTURE_ENV_MODE), GL_MODULATE);
        glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);

        expectEnvPoint(q, GL_VERTEX_PROGRAM_ARB, 1, c.light);
        // The eye is not handed over.
        float p[4];
        q.getEnvParameter(GL_VERTEX_PROGRAM_ARB, 2, p);
        EXPECT_NE(p[0], 9.0f);
    }
    glDisable(GL_BLEND);
}

// A light far below the floor leaves the floor black and lights the
// ceiling fully, and the other way round: there is no ambient term.
TEST_F(Dot3Scene, SurfacesTurnedAwayFromTheLightAreBlack) {
    struct Case {
        const char* what;
        Vector3 light;
        float darkPlane, litPlane;  // y of the room face turned away, lit
    };
    const Case cases[] = {
        {"light below the floor", {0.0f, -40.0f, 0.0f}, -4.2f, 4.2f},
        {"light above the ceiling", {0.0f, 40.0f, 0.0f}, 4.2f, -4.2f},
    };
    // Looking across the room, so that floor and ceiling are both in view.
    Vector3 eye{4.0f, 0.0f, 0.1f};
    for (const Case& c : cases) {
        Frame frame = renderSinglePass(eye, c.light);
        Camera camera = frameCamera(eye);
        int dark = 0, notBlack = 0, lit = 0, litBright = 0;
        for (int y = 0; y < 480; y += 3) {
            for (int x = 0; x < 640; x += 3) {
                Vector3 p = worldAt(frame, camera, x, y);
                Rgb colour = frame.at(x, y);
                // Away from the walls, which meet these faces at right angles.
                if (std::fabs(p.x) > 4.0f || std::fabs(p.z) > 4.0f) {
                    continue;
                }
                if (std::fabs(p.y - c.darkPlane) < 0.02f) {
                    ++dark;
                    notBlack += colour.r + colour.g + colour.b > 0;
                } else if (std::fabs(p.y - c.litPlane) < 0.02f) {
                    ++lit;
                    litBright += colour.r + colour.g + colour.b > 60;
                }
            }
        }
        EXPECT_GT(dark, 1000) << c.what;
        EXPECT_EQ(notBlack, 0) << c.what;
        EXPECT_GT(lit, 1000) << c.what;
        EXPECT_GT(litBright, lit * 9 / 10) << c.what;
    }
}
