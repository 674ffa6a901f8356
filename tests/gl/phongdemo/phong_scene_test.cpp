// phongdemo's set-up and lighting pass on a real context: the state each
// leaves, the parameters the programs receive, and the highlight they draw.
#include <cmath>

#include "framework/resources/gpu_program.h"
#include "framework/scene/scene_setup.h"
#include "phongdemo/phong_programs.h"
#include "support/scene_frame.h"

using namespace scene_test;

namespace {

using PhongScene = SceneTest;

}  // namespace

TEST_F(PhongScene, SetUpLeavesItsFixedStateMapsAndPrograms) {
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);

    struct Map {
        const char* what;
        Texture* texture;
        GLint filter;
        int width;  // set by a successful load only
    };
    const Map maps[] = {{"bump", bumpMap, GL_LINEAR_MIPMAP_LINEAR, 512},
                        {"gloss", glossMap, GL_LINEAR_MIPMAP_LINEAR, 512},
                        {"base", baseMap, GL_LINEAR_MIPMAP_LINEAR, 512},
                        {"overlay", overlayTexture, GL_LINEAR_MIPMAP_NEAREST, 256}};
    for (const Map& m : maps) {
        ASSERT_NE(m.texture, nullptr) << m.what;
        EXPECT_TRUE(glIsTexture(glTextureName(*m.texture))) << m.what;
        EXPECT_EQ(minFilterOf(*m.texture), m.filter) << m.what;
        EXPECT_EQ(m.texture->width, m.width) << m.what;
    }

    ProgramQueries q = programQueries();
    ASSERT_NE(q.getProgramiv, nullptr);
    GLint bound = 0;
    q.getProgramiv(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_NE(vertexProgramId, 0u);
    EXPECT_EQ(static_cast<uint32_t>(bound), vertexProgramId);
    q.getProgramiv(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_NE(fragmentProgramId, 0u);
    EXPECT_EQ(static_cast<uint32_t>(bound), fragmentProgramId);
}

TEST_F(PhongScene, PassSetsItsParametersAndLeavesBlendingAndDepthAsFound) {
    ProgramQueries q = programQueries();
    ASSERT_NE(q.getEnvParameter, nullptr);
    struct Case {
        bool blend, depthTest;
        Vector3 light, eye;
    };
    const Case cases[] = {
        {false, true, {3.0f, 1.0f, 0.0f}, {4.0f, 2.0f, 0.0f}},
        {true, true, {-1.5f, 0.25f, 2.5f}, {0.0f, 2.0f, -4.0f}},
        {true, false, {0.1f, 1.9f, -3.0f}, {-2.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        for (GLenum unit : {GL_TEXTURE2_ARB, GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
            glExtensions.glActiveTextureARB(unit);
            glDisable(GL_TEXTURE_2D);
        }
        c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        lightPosition = c.light;
        eyePosition = c.eye;

        drawLitScene();

        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.depthTest);
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
        EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        EXPECT_EQ(active, GL_TEXTURE2_ARB);

        float p[4];
        const float fragment[4][4] = {
            {0.1f, 0.1f, 0.1f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f, 1.0f},
            {24.0f, 0.0f, 0.0f, 0.0f}};
        for (int i = 0; i < 4; ++i) {
            q.getEnvParameter(GL_FRAGMENT_PROGRAM_ARB, i, p);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(p[k], fragment[i][k]) << "fragment env " << i << "[" << k << "]";
            }
        }
        expectEnvPoint(q, GL_VERTEX_PROGRAM_ARB, 1, c.light);
        expectEnvPoint(q, GL_VERTEX_PROGRAM_ARB, 2, c.eye);

        // The maps stay bound, and no unit's 2D texturing was switched on.
        EXPECT_EQ(textureBinding(GL_TEXTURE0_ARB), static_cast<GLint>(glTextureName(*baseMap)));
        EXPECT_EQ(textureBinding(GL_TEXTURE1_ARB), static_cast<GLint>(glTextureName(*bumpMap)));
        EXPECT_EQ(textureBinding(GL_TEXTURE2_ARB), static_cast<GLint>(glTextureName(*glossMap)));
        for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
            glExtensions.glActiveTextureARB(unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        }
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
}

// The floor mirrors the eye to (x, -8.4 - y, z); the line from the light to
// that image meets the floor where the light's reflection reaches the eye.
// Seen from there the spot is brighter than from another place on the
// camera's path: the light and so the diffuse part are the same, only the
// highlight has moved away.
TEST_F(PhongScene, HighlightOnTheFloorWhereTheLightIsMirroredToTheEye) {
    struct Case {
        Vector3 eye, light, otherEye;  // on the camera's and the first light's paths
    };
    const Case cases[] = {
        {{0.0f, 2.0f, 4.0f}, {2.598f, 1.0f, -1.5f}, {-4.0f, 2.0f, 0.0f}},
        {{4.0f, 2.0f, 0.0f}, {-1.5f, 1.0f, 2.598f}, {0.0f, 2.0f, -4.0f}},
        {{0.0f, 2.0f, -4.0f}, {-2.598f, 1.0f, 1.5f}, {4.0f, 2.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Vector3& eye = c.eye;
        const Vector3& light = c.light;
        float imageY = -8.4f - eye.y;
        float f = (light.y + 4.2f) / (light.y - imageY);
        Vector3 mirror{light.x + f * (eye.x - light.x), -4.2f, light.z + f * (eye.z - light.z)};

        double brightness[2] = {0.0, 0.0};
        const Vector3 eyes[2] = {eye, c.otherEye};
        for (int i = 0; i < 2; ++i) {
            Frame frame = renderSinglePass(eyes[i], light);
            Camera camera = frameCamera(eyes[i]);
            WindowPoint spot = project(camera, mirror);
            ASSERT_TRUE(spot.inside(640, 480, 8)) << "eye " << eyes[i].x << ", " << eyes[i].z;
            // Neither the mesh nor a wall may stand in front of the spot.
            Vector3 seen =
                worldAt(frame, camera, static_cast<int>(spot.x), static_cast<int>(spot.y));
            ASSERT_NEAR(seen.y, -4.2f, 0.05f) << "eye " << eyes[i].x << ", " << eyes[i].z;
            brightness[i] =
                meanBrightness(frame, static_cast<int>(spot.x), static_cast<int>(spot.y), 4);
        }
        EXPECT_GT(brightness[0], brightness[1] + 30.0)
            << "eye " << eye.x << ", " << eye.z << ": spot at " << mirror.x << ", " << mirror.z;
    }
}
