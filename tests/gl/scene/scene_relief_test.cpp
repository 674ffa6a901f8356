// Relief tests that hold for both programs' scenes: raised tiles are bright
// on the side that faces the light, on every face of the room and on the
// mesh's upper side, so the bump map, the tangent frames and the programs
// agree on which way is up. Linked into each program's scene tests.
#include <cmath>

#include "framework/geometry/room.h"
#include "support/scene_frame.h"

using namespace scene_test;

using SceneRelief = SceneTest;

// Raised tiles lit at a grazing angle from one side are brighter on the side
// that faces the light, on every face of the room and along both tile axes:
// the bump map, the room's tangent frames and the vertex program agree on
// which way is up.
TEST_F(SceneRelief, RoomTilesRiseTowardsTheLightOnEveryFace) {
    struct Side {
        const char* what;
        bool alongX;  // else along z (the binormal on the floor)
        float sign;   // which side of the tile the light stands on
    };
    const Side sides[] = {{"lit from +x", true, 1.0f},
                          {"lit from -x", true, -1.0f},
                          {"lit from +z", false, 1.0f},
                          {"lit from -z", false, -1.0f}};
    // Floor space: the tile spans 2.75 to 3.25 on x and z; the eye looks past
    // the mesh at it.
    const float centre = 3.0f;
    for (int face = 0; face < 6; ++face) {
        Vector3 eye = mapToFace(Vector3{-3.0f, 3.0f, 3.0f}, face);
        Camera camera = frameCamera(eye);
        for (const Side& side : sides) {
            Vector3 lightFloor{centre, -3.9f, centre};
            (side.alongX ? lightFloor.x : lightFloor.z) += 3.0f * side.sign;
            Frame frame = renderSinglePass(eye, mapToFace(lightFloor, face));
            double half[2] = {0.0, 0.0};  // the half away from, towards the light
            int seen[2] = {0, 0};
            for (int i = 0; i < 12; ++i) {
                for (int k = -3; k <= 3; ++k) {
                    for (int h = 0; h < 2; ++h) {
                        float along = centre + (h ? side.sign : -side.sign) * 0.02f * (i + 1);
                        float across = centre + 0.05f * k;
                        Vector3 floor = side.alongX ? Vector3{along, -4.2f, across}
                                                    : Vector3{across, -4.2f, along};
                        Vector3 p = mapToFace(floor, face);
                        WindowPoint w = project(camera, p);
                        ASSERT_TRUE(w.inside(640, 480, 2)) << "face " << face;
                        int x = static_cast<int>(w.x), y = static_cast<int>(w.y);
                        Vector3 q = worldAt(frame, camera, x, y);
                        if (std::fabs(q.x - p.x) + std::fabs(q.y - p.y) + std::fabs(q.z - p.z) >
                            0.1f) {
                            continue;  // hidden by the mesh
                        }
                        Rgb c = frame.at(x, y);
                        half[h] += c.r + c.g + c.b;
                        ++seen[h];
                    }
                }
            }
            ASSERT_GT(seen[0], 20) << "face " << face << ", " << side.what;
            ASSERT_GT(seen[1], 20) << "face " << face << ", " << side.what;
            EXPECT_GT(half[1] / seen[1], 1.2 * half[0] / seen[0])
                << "face " << face << ", " << side.what;
        }
    }
}

// The mesh's upper side, around its waist (x near 0), where the tangent is
// the floor's decreasing s and the binormal increasing t. Each pixel there
// is placed in its tile by its texture coordinates (s = x, t = atan2(y, z));
// a light moved from the low side of s (or t) to the high side must brighten
// the bevels that lean towards high s (t) more than those that lean away.
// Comparing the same pixels under both lights cancels the surface's shape.
TEST_F(SceneRelief, MeshTilesOnTheUpperSideRiseTowardsTheLight) {
    struct Axis {
        const char* what;
        Vector3 lowLight, highLight;  // on the side of decreasing, increasing s or t
        bool alongS;
    };
    // Increasing t runs towards -z on top of the mesh.
    const Axis axes[] = {{"along s", {-3.5f, 1.2f, 0.0f}, {3.5f, 1.2f, 0.0f}, true},
                         {"along t", {0.0f, 1.2f, 3.5f}, {0.0f, 1.2f, -3.5f}, false}};
    const Vector3 eye{0.0f, 1.6f, 0.6f};
    const Camera camera = frameCamera(eye);
    const float pi = 3.14159265f;
    for (const Axis& axis : axes) {
        const Frame lit[2] = {renderSinglePass(eye, axis.lowLight),
                              renderSinglePass(eye, axis.highLight)};
        // [light][bevel]: summed brightness, bevel 0 leaning to low, 1 to high.
        double sum[2][2] = {{0, 0}, {0, 0}};
        int count[2] = {0, 0};
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const Vector3 q = worldAt(lit[0], camera, x, y);
                const float t = std::atan2(q.y, q.z);
                const float rho = std::sqrt(q.y * q.y + q.z * q.z);
                if (std::fabs(q.x) > 0.4f || std::fabs(t - pi / 2) > 0.6f || rho > 1.5f) continue;
                // Place within the tile, from its low grout line, in texture units.
                const float c = axis.alongS ? q.x : t;
                const float inTile = (c - 0.05f) - 0.1f * std::floor((c - 0.05f) / 0.1f);
                int bevel = -1;
                if (inTile > 0.004f && inTile < 0.018f) bevel = 0;
                if (inTile > 0.082f && inTile < 0.096f) bevel = 1;
                if (bevel < 0) continue;
                ++count[bevel];
                for (int l = 0; l < 2; ++l) {
                    const Rgb colour = lit[l].at(x, y);
                    sum[l][bevel] += colour.r + colour.g + colour.b;
                }
            }
        }
        ASSERT_GT(count[0], 300) << axis.what;
        ASSERT_GT(count[1], 300) << axis.what;
        auto mean = [&](int l, int bevel) { return sum[l][bevel] / count[bevel]; };
        // How much more the high-leaning bevels gain than the low-leaning ones
        // when the light moves to the high side.
        const double gain = (mean(1, 1) - mean(0, 1)) - (mean(1, 0) - mean(0, 0));
        EXPECT_GT(gain, 60.0) << axis.what << ": low-leaning " << mean(0, 0) << " -> " << mean(1, 0)
                              << ", high-leaning " << mean(0, 1) << " -> " << mean(1, 1);
    }
}
